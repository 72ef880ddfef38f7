#pragma once

#include <QAbstractTableModel>
#include <QVector>

#include <array>

namespace engine {
class TableDataset;
}

// The user table for the grid of the user window, in the order it was read. The row the user
// record stands on shows the record's own fields, so that what is typed in the grid or in the
// panel shows in both at once; a cell edited in the grid writes that record.
class UsersModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { ColUsername, ColDisplayName, ColEnabled, ColAdministrator, ColProjectAdmin, ColumnCount };
    static QString fieldOf(int column);
    static bool isFlag(int column) { return column >= ColEnabled; }

    explicit UsersModel(engine::TableDataset& users, QObject* parent = nullptr);

    // Every stored user, by user name.
    void reload();
    int rowOfId(qint64 id) const; // -1 when not shown
    qint64 idAt(int row) const;   // 0 for the row being inserted
    // The row the record stands on (the new row while inserting); -1 when none.
    int recordRow() const;
    // A row at the end for the record being inserted.
    int appendNewRow();
    void dropNewRow();
    // The record was stored: its row keeps the stored values (and the new row its id).
    void recordStored();
    // The record's values changed: its row is drawn again.
    void recordChanged();
    // The row of a user that is gone.
    void removeId(qint64 id);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  signals:
    // Writing a cell failed, or was cut to the field's size; the message says which.
    void writeFailed(const QString& message);
    // A cell's value is in the record now.
    void recordWritten();

  private:
    struct Row {
        qint64 id = 0;
        std::array<QVariant, ColumnCount> values;
    };
    QVariant value(int row, int column) const;
    bool write(int column, const QVariant& value);

    engine::TableDataset& m_users;
    QVector<Row> m_rows;
    int m_newRow = -1;
};
