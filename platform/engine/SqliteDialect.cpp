#include "engine/SqliteDialect.h"

#include "engine/TextOrder.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace engine {
namespace {

QString quotedName(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QString columnLine(const ColumnDef& c) {
    QString line = quotedName(c.name) + QLatin1Char(' ');
    switch (c.type) {
    case ColumnType::Identity:
        // The rowid alias: assigned by the engine, ascending, never reused, never negative.
        return line + QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL");
    case ColumnType::Integer:
        line += QStringLiteral("INTEGER");
        break;
    case ColumnType::SmallInt:
        line += QStringLiteral("SMALLINT");
        break;
    case ColumnType::VarChar:
        line += QStringLiteral("VARCHAR(%1)").arg(c.size);
        break;
    case ColumnType::Char:
        line += QStringLiteral("CHAR(%1)").arg(c.size);
        break;
    case ColumnType::Blob:
    case ColumnType::TextBlob:
        line += QStringLiteral("BLOB");
        break;
    case ColumnType::Clob:
        line += QStringLiteral("CLOB");
        break;
    case ColumnType::Date:
        line += QStringLiteral("DATE");
        break;
    case ColumnType::Timestamp:
        line += QStringLiteral("TIMESTAMP");
        break;
    }
    if (!c.defaultValue.isEmpty()) {
        if (c.defaultValue == QLatin1String("CURRENT_TIMESTAMP"))
            // Local time with milliseconds, as the journal shows it.
            line += QStringLiteral(" DEFAULT (strftime('%Y-%m-%d %H:%M:%f','now','localtime'))");
        else
            line += QStringLiteral(" DEFAULT ") + c.defaultValue;
    }
    if (c.notNull)
        line += QStringLiteral(" NOT NULL");
    if (c.size > 0)
        // SQLite does not enforce declared lengths by itself.
        line += QStringLiteral(" CHECK (length(%1) <= %2)").arg(quotedName(c.name)).arg(c.size);
    return line;
}

int sign(int v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// compareText on the stored UTF-8 itself: sorting a large list calls this millions of times, and
// converting both texts for every call would cost most of the sort.
int collateUni(void*, int lenA, const void* a, int lenB, const void* b) {
    const auto* sa = static_cast<const unsigned char*>(a);
    const auto* sb = static_cast<const unsigned char*>(b);
    if (lenA == lenB && std::memcmp(sa, sb, size_t(lenA)) == 0)
        return 0;
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : int(c); };
    // While both run in ASCII, the first letter that differs without regard to case decides: accents
    // and case only count further on, so a difference here cannot be overruled.
    int i = 0;
    while (i < lenA && i < lenB && sa[i] < 0x80 && sb[i] < 0x80) {
        if (lower(sa[i]) != lower(sb[i]))
            return lower(sa[i]) < lower(sb[i]) ? -1 : 1;
        ++i;
    }
    if (i == lenA && i == lenB) // the same but for case: lower case first
        return -sign(std::memcmp(sa, sb, size_t(i)));
    if (i == lenA && sb[i] < 0x80)
        return -1;
    if (i == lenB && sa[i] < 0x80)
        return 1;
    // The equal ASCII start adds nothing to the first two steps, so only the rest is compared;
    // the start's first difference in case still comes before one further on.
    const QString restA = QString::fromUtf8(reinterpret_cast<const char*>(sa + i), lenA - i);
    const QString restB = QString::fromUtf8(reinterpret_cast<const char*>(sb + i), lenB - i);
    if (const int r = compareFolded(restA, restB))
        return r;
    if (const int r = std::memcmp(sa, sb, size_t(i)))
        return -sign(r);
    return -sign(restA.compare(restB));
}

sqlite3* rawHandle(const QSqlDatabase& db) {
    // Only the SQLite driver hands out an sqlite3*; anything else is not ours to cast.
    if (!db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.data());
}

} // namespace

QString SqliteDialect::driverName() const {
    return QStringLiteral("QSQLITE");
}

QString SqliteDialect::connectOptions() const {
    return QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000");
}

void SqliteDialect::setUpConnection(const QSqlDatabase& db) {
    sqlite3* raw = rawHandle(db);
    if (!raw || sqlite3_create_collation(raw, "UNI", SQLITE_UTF8, nullptr, collateUni) != SQLITE_OK)
        throw EngineError(ErrCannotOpen,
                          QStringLiteral("The SQLite driver gives no access to its connection"));
    // A rollback journal: WAL needs shared memory, which network file systems do not give. Run
    // at once, as none of them is ever run again on this connection.
    char* message = nullptr;
    const int rc = sqlite3_exec(raw,
                                "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; "
                                "PRAGMA busy_timeout=30000; PRAGMA foreign_keys=OFF; "
                                // Enough pages to keep the task table of a large team in memory.
                                "PRAGMA cache_size=-32768;",
                                nullptr, nullptr, &message);
    const QString text = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
    sqlite3_free(message);
    if (rc != SQLITE_OK)
        throw errorFromCode(rc, text);
}

QString SqliteDialect::probeStatement() const {
    return QStringLiteral("SELECT count(*) FROM sqlite_master");
}

QString SqliteDialect::tableNamesStatement() const {
    return QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'");
}

QString SqliteDialect::beginWriteStatement() const {
    // IMMEDIATE takes the write lock now, while the busy timeout still applies; a reader that
    // upgrades later would fail at once with "database is locked".
    return QStringLiteral("BEGIN IMMEDIATE");
}

QString SqliteDialect::quoted(const QString& name) const {
    return quotedName(name);
}

QString SqliteDialect::textOrder(const QString& expression) const {
    return expression + QStringLiteral(" COLLATE UNI");
}

QString SqliteDialect::rowIdColumn() const {
    return QStringLiteral("rowid");
}

QString SqliteDialect::createTableStatement(const TableDef& table) const {
    QStringList lines;
    lines << QStringLiteral("CREATE TABLE ") + quoted(table.name) << QStringLiteral("(");
    QStringList items;
    for (const ColumnDef& c : table.columns)
        items << columnLine(c);
    for (const ConstraintDef& k : table.constraints) {
        // The identity column is the primary key already; a second index on it would only cost.
        if (k.columns.size() == 1 && table.column(k.columns.first()) &&
            table.column(k.columns.first())->type == ColumnType::Identity)
            continue;
        QStringList cols;
        for (const QString& col : k.columns)
            cols << quoted(col);
        items << QStringLiteral("CONSTRAINT %1 UNIQUE (%2)")
                     .arg(quoted(k.name), cols.join(QStringLiteral(", ")));
    }
    lines << items.join(QStringLiteral(",\n")) << QStringLiteral(")");
    return lines.join(QLatin1Char('\n'));
}

QString SqliteDialect::indexName(const TableDef& table, const IndexDef& index) {
    return table.name + QLatin1Char('_') + index.name;
}

QStringList SqliteDialect::createIndexStatements(const TableDef& table) const {
    QStringList out;
    for (const IndexDef& index : table.indexes) {
        QStringList cols;
        for (const QString& col : index.columns) {
            const QStringList parts = col.split(QLatin1Char(' '));
            cols << quoted(parts.first()) + (parts.size() > 1 ? QLatin1Char(' ') + parts.at(1) : QString());
        }
        out << QStringLiteral("CREATE INDEX %1\nON %2\n(%3)")
                   .arg(quoted(indexName(table, index)), quoted(table.name), cols.join(QStringLiteral(", ")));
    }
    return out;
}

QString SqliteDialect::dropTableStatement(const QString& table) const {
    return QStringLiteral("DROP TABLE ") + quotedName(table);
}

QString SqliteDialect::tableDefinitionStatement() const {
    return QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?");
}

QStringList SqliteDialect::rebuildTableStatements(const TableDef& table) const {
    // SQLite cannot change a column's declaration in place: the rows go through a new table, and
    // the id counter with them, so that no id is handed out twice.
    TableDef fresh = table;
    fresh.name = table.name + QStringLiteral("_upgrade");
    QStringList cols;
    for (const ColumnDef& c : table.columns)
        cols << quotedName(c.name);
    auto literal = [](const QString& name) { return QLatin1Char('\'') + name + QLatin1Char('\''); };
    QStringList out;
    out << QStringLiteral("DROP TABLE IF EXISTS ") + quotedName(fresh.name) << createTableStatement(fresh)
        << QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
               .arg(quotedName(fresh.name), cols.join(QLatin1Char(',')), quotedName(table.name))
        << QStringLiteral("DELETE FROM sqlite_sequence WHERE name = %1").arg(literal(fresh.name))
        << QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT %1, seq FROM sqlite_sequence WHERE "
                          "name = %2")
               .arg(literal(fresh.name), literal(table.name))
        << dropTableStatement(table.name)
        << QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quotedName(fresh.name), quotedName(table.name));
    out << createIndexStatements(table);
    return out;
}

QVariant SqliteDialect::boundValue(const QVariant& value) const {
    // Qt hands texts over as UTF-16, and SQLite takes a leading U+FEFF or U+FFFE for a byte order
    // mark: it drops it, and for U+FFFE reads the rest byte-swapped. A mark of our own in front is
    // the one dropped, so the text is stored as it was typed.
    if (value.typeId() == QMetaType::QString) {
        const QString& text = *static_cast<const QString*>(value.constData());
        if (!text.isEmpty() && (text.front() == QChar(0xFEFF) || text.front() == QChar(0xFFFE)))
            return QVariant(QChar(0xFEFF) + text);
    }
    return value;
}

EngineError SqliteDialect::error(const QSqlError& error) const {
    bool ok = false;
    const int native = error.nativeErrorCode().toInt(&ok);
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    return errorFromCode(ok ? native : SQLITE_ERROR, text);
}

EngineError SqliteDialect::errorFromCode(int resultCode, const QString& text) {
    const int primary = resultCode & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return EngineError(ErrLocked, text);
    if (text.startsWith(QLatin1String("no such table"), Qt::CaseInsensitive))
        return EngineError(ErrNoSuchTable, text);
    return EngineError(ErrEngineBase + primary, text);
}

bool SqliteDialect::selectIntegers(const QSqlDatabase& qdb, const QString& sql, int columns,
                                   const std::function<void(const qint64* row)>& row) const {
    sqlite3* db = rawHandle(qdb);
    if (!db)
        return false;
    auto fail = [db](int rc) { return errorFromCode(rc, QString::fromUtf8(sqlite3_errmsg(db))); };
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr);
    if (rc != SQLITE_OK)
        throw fail(rc);
    std::vector<qint64> values(size_t(std::max(columns, 1)));
    try {
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c)
                values[size_t(c)] = sqlite3_column_int64(stmt, c);
            row(values.data());
        }
    } catch (...) {
        sqlite3_finalize(stmt);
        throw;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw fail(rc);
    return true;
}

} // namespace engine
