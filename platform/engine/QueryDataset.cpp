/*
 * Runs one SELECT, copies every row into memory when opened, and then serves navigation, locate
 * and lookup from that copy. doOpen rebuilds the data fields from the result's columns and fills
 * m_rows. load copies one cached row into the fields, and every fetch method moves the position
 * through it. setSql closes the dataset first, and every write or delete throws ErrReadOnly.
 */
#include "engine/QueryDataset.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

namespace engine {

QueryDataset::QueryDataset(Database& db, const QString& name) : Dataset(db, name) {
    setReadOnly(true);
}

void QueryDataset::setSql(const QString& sql, const QVariantList& params) {
    // Closing first keeps the cached rows from outliving the statement they came from.
    close();
    m_sql = sql;
    m_params = params;
}

void QueryDataset::execSql() {
    // Any rows the statement returns are ignored, and the cached rows and position are left as
    // they were.
    m_db.exec(m_sql, m_params);
}

void QueryDataset::doOpen() {
    // Cleared before reading, so rows of an earlier open never mix with these.
    m_rows.clear();
    m_columns.clear();
    m_pos = -1;
    m_db.read(m_sql, m_params, [&](QSqlQuery& q) {
        if (!q.isSelect())
            throw EngineError(ErrGeneral, QStringLiteral("The statement returns no result set"));
        const QSqlRecord rec = q.record();
        // Data fields are rebuilt from the actual result columns, each typed Unknown so that
        // normalized keeps values as the driver gives them.
        removeDataFields();
        for (int i = 0; i < rec.count(); ++i) {
            m_columns << rec.fieldName(i);
            addField(rec.fieldName(i), FieldType::Unknown);
        }
        // Data fields first, in column order, as the statement names them.
        std::stable_partition(m_fields.begin(), m_fields.end(),
                              [](const std::unique_ptr<Field>& f) { return f->kind() == FieldKind::Data; });
        // The whole result is copied inside the callback, so nothing is still being read once
        // doOpen returns.
        while (q.next()) {
            QVector<QVariant> row(rec.count());
            for (int i = 0; i < rec.count(); ++i)
                row[i] = q.value(i);
            m_rows.append(std::move(row));
        }
        // A driver error while stepping ends next() early; it is thrown here instead of passing as
        // a short result.
        if (q.lastError().isValid())
            throw m_db.dialect().error(q.lastError());
    });
}

void QueryDataset::doClose() {
    // Columns and fields are kept, so the field list survives a close.
    m_rows.clear();
    m_pos = -1;
}

bool QueryDataset::load(int row) {
    // Out-of-range rows, such as -1 from fetchPrior on the first row or from fetchLast on an empty
    // result, return false and leave the position and the fields unchanged.
    if (row < 0 || row >= m_rows.size())
        return false;
    m_pos = row;
    const QVector<QVariant>& r = m_rows.at(row);
    // The i-th column fills the i-th field, which holds only because doOpen moved lookup and
    // calculated fields behind the data fields. Assigning m_value directly bypasses setValue, so
    // loading never puts the dataset into edit.
    for (int i = 0; i < m_columns.size(); ++i)
        m_fields[size_t(i)]->m_value = r.at(i);
    return true;
}

int QueryDataset::columnOf(const QString& fieldName) const {
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool QueryDataset::fetchFirst() {
    return load(0);
}
bool QueryDataset::fetchLast() {
    return load(int(m_rows.size()) - 1);
}
bool QueryDataset::fetchNext() {
    return load(m_pos + 1);
}
bool QueryDataset::fetchPrior() {
    return load(m_pos - 1);
}
bool QueryDataset::fetchCurrent() {
    return load(m_pos);
}

bool QueryDataset::fetchLocate(const QString& fieldName, const QVariant& value) {
    const int col = columnOf(fieldName);
    if (col < 0)
        return false;
    for (int i = 0; i < m_rows.size(); ++i) {
        const QVariant& v = m_rows.at(i).at(col);
        // A null matches only a null; anything else compares by text, so the integer 5 finds the
        // text "5".
        if (v.isNull() ? value.isNull() : (!value.isNull() && v.toString() == value.toString()))
            return load(i);
    }
    return false;
}

int QueryDataset::recordCount() {
    return int(m_rows.size());
}

QVariant QueryDataset::lookup(const QString& keyField, const QVariant& key, const QString& resultField) {
    const int k = columnOf(keyField);
    const int r = columnOf(resultField);
    if (k < 0 || r < 0)
        return {};
    // Null column values never match, other values compare by text, and the first matching row
    // gives the result.
    for (const auto& row : m_rows)
        if (!row.at(k).isNull() && row.at(k).toString() == key.toString())
            return row.at(r);
    return {};
}

void QueryDataset::writeRecord(bool) {
    throw EngineError(ErrReadOnly, QStringLiteral("Cannot modify a read-only dataset (%1)").arg(name()));
}

void QueryDataset::deleteRecord() {
    throw EngineError(ErrReadOnly, QStringLiteral("Cannot modify a read-only dataset (%1)").arg(name()));
}

} // namespace engine
