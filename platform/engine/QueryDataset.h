#pragma once

#include "engine/Dataset.h"

#include <QVector>

namespace engine {

// The rows of one SELECT, read whole when opened so that no read lock is held while a caller
// walks them. Read-only.
class QueryDataset : public Dataset {
  public:
    QueryDataset(Database& db, const QString& name);

    // Changing the text closes the query.
    void setSql(const QString& sql, const QVariantList& params = {});
    const QString& sql() const { return m_sql; }
    // Runs the text as a statement that returns no rows.
    void execSql();

    int recordCount() override;
    QVariant lookup(const QString& keyField, const QVariant& key, const QString& resultField) override;

  protected:
    bool fetchFirst() override;
    bool fetchLast() override;
    bool fetchNext() override;
    bool fetchPrior() override;
    bool fetchLocate(const QString& fieldName, const QVariant& value) override;
    bool fetchCurrent() override;
    void doOpen() override;
    void doClose() override;
    void writeRecord(bool inserting) override;
    void deleteRecord() override;

  private:
    bool load(int row);
    int columnOf(const QString& fieldName) const;

    QString m_sql;
    QVariantList m_params;
    QStringList m_columns;
    QVector<QVector<QVariant>> m_rows;
    int m_pos = -1;
};

} // namespace engine
