#pragma once

#include "engine/Dataset.h"
#include "engine/Schema.h"

#include <QHash>

#include <optional>

namespace engine {

// A cursor over one table in key order. Only the current record is held; each move reads one
// row, so positioning on one row of a large table never reads the others.
class TableDataset : public Dataset {
  public:
    TableDataset(Database& db, const QString& name, const QString& table);

    const QString& tableName() const { return m_table; }
    // An SQL condition built by the program (ids only); takes effect at once when open.
    void setFilter(const QString& condition);
    const QString& filter() const { return m_filter; }
    // Columns of the index that orders the rows; by default the row id (the ID column).
    void setOrder(const QStringList& columns);
    void setMaster(Dataset& master, const QString& masterField, const QString& detailField);
    // Entering edit takes the row's lock in the shared lock file.
    void setRowLocking(bool on) { m_rowLocking = on; }
    bool rowLocking() const { return m_rowLocking; }
    qint64 currentRowId() const { return m_hasRow ? m_rowid : 0; }

    int recordCount() override;
    QVariant lookup(const QString& keyField, const QVariant& key, const QString& resultField) override;
    void masterChanged();

  protected:
    bool fetchFirst() override;
    bool fetchLast() override;
    bool fetchNext() override;
    bool fetchPrior() override;
    bool fetchLocate(const QString& fieldName, const QVariant& value) override;
    bool fetchCurrent() override;
    bool fetchWritten(bool inserting, const Field*& changed) override;
    void doOpen() override;
    void lockCurrent() override;
    void unlockCurrent() override;
    void initNewRecord() override;
    void writeRecord(bool inserting) override;
    void writeUndone() override;
    void deleteRecord() override;
    void rememberPosition() override;
    void restorePosition() override;

  private:
    struct Position {
        bool hasRow = false;
        qint64 rowid = 0;
        QVariantList key;
    };
    QString quoted(const QString& name) const;
    QString rowId() const;
    QString conditions(const QString& extra) const;
    bool fetchOne(const QString& condition, const QVariantList& params, bool descending);
    QVariant toStored(const Field& f) const;
    QVariant fromStored(const ColumnDef& c, const QVariant& v) const;
    QString cursorCondition(const char* op, QVariantList& params) const;
    // The key the detail rows follow; none while the master has no current record.
    std::optional<qint64> masterKey() const;
    void buildStatements();

    QString m_table;
    const TableDef* m_def = nullptr;
    QString m_filter;
    QStringList m_order;
    Dataset* m_master = nullptr;
    QString m_masterField;
    QString m_detailField;
    bool m_rowLocking = false;
    qint64 m_rowid = 0;
    QVariantList m_key;
    qint64 m_lockedRow = -1;
    qint64 m_rowidBeforeWrite = 0;
    Position m_saved;
    // Built once: each move runs one of a few statements that differ only in their condition.
    std::vector<Field*> m_columnFields;
    QList<int> m_orderColumns;
    QString m_selectHead;
    QString m_orderAscending;
    QString m_orderDescending;
    Field* m_identity = nullptr;
    // The last insert bound every column, so the stored row is exactly what the fields hold.
    bool m_insertedWhole = false;
    QHash<QString, QString> m_lookupStatements; // by key and result column
};

} // namespace engine
