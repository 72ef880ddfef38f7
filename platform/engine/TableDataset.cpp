/*
 * Runs a cursor over one catalog table that holds a single row at a time. Each move builds one
 * SELECT … ORDER BY … LIMIT 1 from the cached select head, the filter, the master key and a
 * condition placed relative to the current row. The constructor maps catalog columns to fields,
 * and buildStatements caches the select head and both order clauses, so setOrder must rebuild
 * them. Every successful fetchOne sets m_rowid and m_key, and next/prior moves, locking, updates,
 * deletes and position save/restore all rely on them. After writeRecord, fetchWritten decides
 * whether to reread the row or keep the bound values.
 */
#include "engine/TableDataset.h"

#include "engine/DateTimeNumber.h"

#include <QSqlError>
#include <QSqlRecord>

namespace engine {
namespace {
// Any value the switch does not list gives FieldType::Unknown.
FieldType fieldTypeOf(ColumnType t) {
    switch (t) {
    case ColumnType::Identity:
    case ColumnType::Integer:
    case ColumnType::SmallInt:
        return FieldType::Integer;
    case ColumnType::VarChar:
    case ColumnType::Char:
        return FieldType::Text;
    case ColumnType::TextBlob:
    case ColumnType::Clob:
        return FieldType::Memo;
    case ColumnType::Blob:
        return FieldType::Blob;
    case ColumnType::Date:
        return FieldType::Date;
    case ColumnType::Timestamp:
        return FieldType::DateTime;
    }
    return FieldType::Unknown;
}
} // namespace

QString TableDataset::quoted(const QString& name) const {
    return m_db.dialect().quoted(name);
}

QString TableDataset::rowId() const {
    return m_db.dialect().rowIdColumn();
}

TableDataset::TableDataset(Database& db, const QString& name, const QString& table)
    : Dataset(db, name), m_table(table), m_def(db.catalog().table(table)) {
    // The catalog returns null for a table it does not know, so construction fails before any
    // field exists.
    if (!m_def)
        throw EngineError(ErrNoSuchTable, QStringLiteral("Table %1 is not part of the database").arg(table));
    // Statements use the catalog's spelling of the name, not the caller's.
    m_table = m_def->name;
    for (const ColumnDef& c : m_def->columns) {
        Field& f = addField(c.name, fieldTypeOf(c.type), c.size);
        // A NOT NULL column with a default, or the identity column, gets its value from the
        // engine, so the field may stay empty.
        f.setRequired(c.notNull && c.defaultValue.isEmpty() && c.type != ColumnType::Identity);
        // Index i here matches index i of m_def->columns, and fetchOne, fetchWritten,
        // initNewRecord and writeRecord all index both lists together.
        m_columnFields.push_back(&f);
        if (c.type == ColumnType::Identity)
            m_identity = &f;
    }
    buildStatements();
}

void TableDataset::buildStatements() {
    // The row id is result column 0, so table column i is read as query value i + 1.
    QStringList cols{rowId()};
    for (const ColumnDef& c : m_def->columns)
        cols << quoted(c.name);
    m_selectHead = QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QLatin1Char(',')), quoted(m_table));
    QStringList ascending, descending;
    m_orderColumns.clear();
    for (const QString& o : m_order) {
        ascending << quoted(o);
        descending << quoted(o) + QStringLiteral(" DESC");
        // Names match catalog columns without regard to case, and m_orderColumns keeps their table
        // indexes in m_order sequence.
        for (int i = 0; i < m_def->columns.size(); ++i)
            if (m_def->columns.at(i).name.compare(o, Qt::CaseInsensitive) == 0)
                m_orderColumns << i;
    }
    // The row id ends both orders as a tie-breaker, so rows with equal keys still have a strict
    // order. Order ["Name"] gives quoted(Name),rowid and quoted(Name) DESC,rowid DESC.
    ascending << rowId();
    descending << rowId() + QStringLiteral(" DESC");
    m_orderAscending = ascending.join(QLatin1Char(','));
    m_orderDescending = descending.join(QLatin1Char(','));
}

void TableDataset::setFilter(const QString& condition) {
    m_filter = condition;
    // conditions() reads m_filter at each fetch, so only the position needs renewing.
    if (active())
        first();
}

void TableDataset::setOrder(const QStringList& columns) {
    m_order = columns;
    // The position is not renewed, and the new order applies from the next move.
    buildStatements();
}

void TableDataset::setMaster(Dataset& master, const QString& masterField, const QString& detailField) {
    m_master = &master;
    m_masterField = masterField;
    m_detailField = detailField;
    // Registers this dataset with the master, which then drives masterChanged.
    master.addDetail(this);
}

void TableDataset::masterChanged() {
    // A pending edit is not overwritten by a new master row.
    if (!active() || editing())
        return;
    m_hasRow = fetchFirst();
    if (!m_hasRow)
        clearFields();
    m_bof = true;
    m_eof = !m_hasRow;
    recordLoaded();
    // The reload cascades to this dataset's own details.
    notifyDetails();
}

std::optional<qint64> TableDataset::masterKey() const {
    const Field* mf = m_master->findField(m_masterField);
    // The master field is looked up before the checks, but it is used only after all of them pass.
    if (!m_master->active() || !m_master->hasRecord() || !mf || mf->isNull())
        return std::nullopt;
    return mf->asInteger();
}

// Parts join with AND, and the filter is parenthesized so its own ORs stay grouped. With filter
// "A=1 OR B=2", master key 7 and detail field D this gives WHERE (A=1 OR B=2) AND quoted(D) = 7
// AND extra.
QString TableDataset::conditions(const QString& extra) const {
    QStringList parts;
    if (!m_filter.trimmed().isEmpty())
        parts << QLatin1Char('(') + m_filter + QLatin1Char(')');
    if (m_master) {
        const std::optional<qint64> key = masterKey();
        // Without a master key the false condition "0" makes the detail show no rows instead of
        // every row.
        parts << (key ? QStringLiteral("%1 = %2").arg(quoted(m_detailField)).arg(*key) : QStringLiteral("0"));
    }
    if (!extra.isEmpty())
        parts << extra;
    return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

bool TableDataset::fetchOne(const QString& condition, const QVariantList& params, bool descending) {
    const QString sql = m_selectHead + conditions(condition) + QStringLiteral(" ORDER BY ") +
                        (descending ? m_orderDescending : m_orderAscending) + QStringLiteral(" LIMIT 1");
    bool found = false;
    // With no matching row the callback never runs, so m_rowid, m_key and the fields keep their
    // previous values.
    m_db.select(sql, params, [&](const QSqlQuery& q) {
        found = true;
        m_rowid = q.value(0).toLongLong();
        for (int i = 0; i < m_def->columns.size(); ++i)
            m_columnFields[size_t(i)]->m_value = fromStored(m_def->columns.at(i), q.value(i + 1));
        m_key.clear();
        // The current row's order values, kept for cursorCondition.
        for (int i : std::as_const(m_orderColumns))
            m_key << q.value(i + 1);
    });
    return found;
}

QVariant TableDataset::fromStored(const ColumnDef& c, const QVariant& v) const {
    // Null stays null, and a date or timestamp that fails to convert becomes null.
    if (v.isNull())
        return QVariant();
    switch (c.type) {
    case ColumnType::Date: {
        const QDate d = dateFromSql(v);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case ColumnType::Timestamp: {
        const QDateTime d = timestampFromSql(v);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case ColumnType::Identity:
    case ColumnType::Integer:
    case ColumnType::SmallInt:
        return QVariant::fromValue(v.toLongLong());
    case ColumnType::Blob:
        // A blob read back as text is turned into UTF-8 bytes, and other text read back as bytes
        // is decoded as UTF-8.
        return v.typeId() == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray();
    default:
        return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
    }
}

QVariant TableDataset::toStored(const Field& f) const {
    const QVariant v = f.value();
    if (v.isNull())
        return QVariant(QMetaType(QMetaType::QString));
    if (v.typeId() == QMetaType::QDate)
        return dateToSql(v.toDate());
    if (v.typeId() == QMetaType::QDateTime)
        return timestampToSql(v.toDateTime());
    return v;
}

// Builds a row-value comparison against the current position. For order A,B and op ">" it gives
// (A,B,rowid) > (?,?,?), bound to the current key and row id, which selects rows strictly after
// this one in the order buildStatements fixed.
QString TableDataset::cursorCondition(const char* op, QVariantList& params) const {
    if (m_order.isEmpty()) {
        params << m_rowid;
        return QStringLiteral("%1 %2 ?").arg(rowId(), QLatin1String(op));
    }
    QStringList cols, marks;
    for (int i = 0; i < m_order.size(); ++i) {
        cols << quoted(m_order.at(i));
        marks << QStringLiteral("?");
        params << m_key.value(i);
    }
    cols << rowId();
    marks << QStringLiteral("?");
    params << m_rowid;
    return QStringLiteral("(%1) %2 (%3)")
        .arg(cols.join(QLatin1Char(',')), QLatin1String(op), marks.join(QLatin1Char(',')));
}

bool TableDataset::fetchFirst() {
    return fetchOne({}, {}, false);
}
bool TableDataset::fetchLast() {
    return fetchOne({}, {}, true);
}

bool TableDataset::fetchNext() {
    QVariantList params;
    const QString cond = cursorCondition(">", params);
    return fetchOne(cond, params, false);
}

bool TableDataset::fetchPrior() {
    QVariantList params;
    const QString cond = cursorCondition("<", params);
    return fetchOne(cond, params, true);
}

bool TableDataset::fetchLocate(const QString& fieldName, const QVariant& value) {
    // The value goes through a temporary field of the column's type, so the bound value has the
    // form that was stored, and the first match in the current order becomes current.
    const ColumnDef* c = m_def->column(fieldName);
    if (!c)
        throw EngineError(ErrGeneral,
                          QStringLiteral("%1: Field '%2' cannot be searched").arg(name(), fieldName));
    if (value.isNull())
        return fetchOne(quoted(c->name) + QStringLiteral(" IS NULL"), {}, false);
    Field probe(this, c->name, fieldTypeOf(c->type));
    QVariant stored = probe.normalized(value);
    if (stored.typeId() == QMetaType::QDate)
        stored = dateToSql(stored.toDate());
    return fetchOne(quoted(c->name) + QStringLiteral(" = ?"), {stored}, false);
}

bool TableDataset::fetchCurrent() {
    // Returns false when another user has deleted the row, or when the row no longer matches the
    // filter or master key.
    return fetchOne(rowId() + QStringLiteral(" = ?"), {m_rowid}, false);
}

bool TableDataset::fetchWritten(bool inserting, const Field*& changed) {
    changed = nullptr;
    // The reread can be skipped only when the insert bound every column and there is no filter. A
    // detail row also needs its detail field to equal the master key, because only then is the row
    // surely visible with exactly the fields' values.
    bool visible = inserting && m_insertedWhole && m_filter.trimmed().isEmpty();
    if (visible && m_master) {
        const std::optional<qint64> key = masterKey();
        const Field* df = findField(m_detailField);
        visible = key && df && !df->isNull() && df->asInteger() == *key;
    }
    if (!visible)
        return fetchCurrent();
    // The row holds what was bound; the fields take the form a read would give them.
    for (int i = 0; i < m_def->columns.size(); ++i) {
        Field* f = m_columnFields[size_t(i)];
        // The round trip through the stored form gives each field the value type a read would
        // produce.
        f->m_value = fromStored(m_def->columns.at(i), toStored(*f));
    }
    m_key.clear();
    for (int i : std::as_const(m_orderColumns))
        m_key << toStored(*m_columnFields[size_t(i)]);
    // Reports the identity field as the one the engine filled in.
    changed = m_identity;
    return true;
}

void TableDataset::doOpen() {
    // Opening only checks that the database is open and the table exists; it fetches no row.
    if (!m_db.isOpen())
        throw EngineError(ErrNotOpen, QStringLiteral("The database is not open"));
    if (!m_db.tableExists(m_table))
        throw EngineError(ErrNoSuchTable, QStringLiteral("no such table: %1").arg(m_table));
}

int TableDataset::recordCount() {
    checkActive();
    // Uses the same conditions as the moves, so the count covers just the rows the cursor can
    // reach.
    return m_db.scalar(QStringLiteral("SELECT count(*) FROM %1%2").arg(quoted(m_table), conditions({})))
        .toInt();
}

QVariant TableDataset::lookup(const QString& keyField, const QVariant& key, const QString& resultField) {
    const ColumnDef* k = m_def->column(keyField);
    const ColumnDef* r = m_def->column(resultField);
    if (!k || !r)
        throw EngineError(
            ErrGeneral,
            QStringLiteral("%1: lookup of %2 by %3 is not possible").arg(name(), resultField, keyField));
    // The cache key joins the catalog spellings of both names, so different cases share one
    // statement. The lookup ignores both the filter and the master.
    const QString which = k->name + QLatin1Char('\n') + r->name;
    auto sql = m_lookupStatements.find(which);
    if (sql == m_lookupStatements.end())
        sql = m_lookupStatements.insert(which, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? LIMIT 1")
                                                   .arg(quoted(r->name), quoted(m_table), quoted(k->name)));
    return fromStored(*r, m_db.scalar(*sql, {key}));
}

void TableDataset::lockCurrent() {
    if (m_rowLocking) {
        // The lock is taken before the reread, and m_lockedRow records the locked row for
        // unlockCurrent even if m_rowid changes later.
        if (!m_db.rowLocks().tryLockRow(m_def->lockRegion, m_rowid, this))
            throw EngineError(ErrRecordLocked,
                              QStringLiteral("The record %1 of table %2 is locked by another user")
                                  .arg(m_rowid)
                                  .arg(m_table));
        m_lockedRow = m_rowid;
    }
    // Edits start from the stored row, not from what this copy read earlier.
    try {
        if (!fetchCurrent())
            throw EngineError(ErrRecordMissing,
                              QStringLiteral("The record has been deleted by another user"));
        recordLoaded();
    } catch (...) {
        // Any failure after locking releases the lock before the error propagates.
        unlockCurrent();
        throw;
    }
}

void TableDataset::unlockCurrent() {
    // -1 means no lock is held, so a second call only resets.
    if (m_lockedRow >= 0)
        m_db.rowLocks().unlockRow(m_def->lockRegion, m_lockedRow, this);
    m_lockedRow = -1;
}

void TableDataset::initNewRecord() {
    for (int i = 0; i < m_def->columns.size(); ++i) {
        const ColumnDef& c = m_def->columns.at(i);
        Field* f = m_columnFields[size_t(i)];
        QVariant v;
        // Timestamp defaults are left null, so writeRecord omits the column and the engine default
        // applies. A numeric default such as "0" becomes integer 0; other text stays a string.
        if (!c.defaultValue.isEmpty() && c.type != ColumnType::Timestamp) {
            bool ok = false;
            const qint64 n = c.defaultValue.toLongLong(&ok);
            v = ok ? QVariant::fromValue(n) : QVariant(c.defaultValue);
        }
        f->m_value = v;
    }
    if (m_master) {
        const Field* mf = m_master->findField(m_masterField);
        if (mf)
            findField(m_detailField)->m_value = mf->value();
    }
}

void TableDataset::writeUndone() {
    // Restores the row id saved when the write began, which an insert overwrites.
    m_rowid = m_rowidBeforeWrite;
}

void TableDataset::writeRecord(bool inserting) {
    m_rowidBeforeWrite = m_rowid;
    // Starts true for an insert and drops to false as soon as any column is left out.
    m_insertedWhole = inserting;
    QStringList cols;
    QVariantList params;
    for (int i = 0; i < m_def->columns.size(); ++i) {
        const ColumnDef& c = m_def->columns.at(i);
        if (c.type == ColumnType::Identity)
            continue;
        const Field* f = m_columnFields[size_t(i)];
        if (inserting) {
            // Leave a column out so that the engine's default applies.
            if (f->isNull() && !c.defaultValue.isEmpty()) {
                m_insertedWhole = false;
                continue;
            }
        } else if (f->value() == f->oldValue() && f->isNull() == f->oldValue().isNull()) {
            continue;
        }
        cols << quoted(c.name);
        params << toStored(*f);
    }
    if (inserting) {
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i)
            marks << QStringLiteral("?");
        const QString sql =
            cols.isEmpty()
                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(m_table))
                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quoted(m_table), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        QSqlQuery q = m_db.exec(sql, params);
        // The driver's last insert id becomes the new row id.
        m_rowid = q.lastInsertId().toLongLong();
        // The new id is known now, for whatever runs before the record is read back.
        for (const ColumnDef& c : m_def->columns)
            if (c.type == ColumnType::Identity)
                findField(c.name)->m_value = QVariant::fromValue(m_rowid);
        return;
    }
    // An update with nothing changed runs no statement.
    if (cols.isEmpty())
        return;
    QStringList sets;
    for (const QString& c : cols)
        sets << c + QStringLiteral(" = ?");
    // The row id is bound last, matching the placeholder in the WHERE clause.
    params << m_rowid;
    QSqlQuery q = m_db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                .arg(quoted(m_table), sets.join(QLatin1Char(',')), rowId()),
                            params);
    // Zero affected rows means no row had this id any more.
    if (q.numRowsAffected() == 0)
        throw EngineError(ErrRecordMissing, QStringLiteral("The record has been deleted by another user"));
}

void TableDataset::deleteRecord() {
    // Deletes by row id alone, without the filter or master conditions.
    m_db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quoted(m_table), rowId()), {m_rowid});
}

void TableDataset::rememberPosition() {
    // Saves only what restorePosition needs to find the row again by row id or order key.
    m_saved = {m_hasRow, m_rowid, m_key};
}

void TableDataset::restorePosition() {
    m_rowid = m_saved.rowid;
    m_key = m_saved.key;
    // The saved row is tried first, then the next row after the saved key, then the one before it,
    // and then the first row. A row that is found leaves neither bof nor eof set.
    m_hasRow = m_saved.hasRow && (fetchCurrent() || fetchNext() || fetchPrior());
    if (!m_hasRow) {
        m_hasRow = fetchFirst();
        if (!m_hasRow)
            clearFields();
    }
    m_eof = m_bof = !m_hasRow;
}

} // namespace engine
