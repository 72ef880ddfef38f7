#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

#include <functional>

namespace engine {
class Dataset;
}

// A read-only grid over the rows of a dataset, copied when the dataset is reopened. The lists of
// the detail panel hold a handful of rows, so a copy keeps the grid independent of where the
// dataset's cursor stands.
class RowsModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    struct Column {
        QString title;
        // What the cell shows, from the row's values in the order of fields().
        std::function<QString(const QVariantList& row)> text;
        // For a cell that is drawn rather than written: what it shows, in words.
        std::function<QString(const QVariantList& row)> words = {};
    };

    RowsModel(QStringList fields, QVector<Column> columns, QObject* parent = nullptr);

    // Copies every row of ds (which is walked from the first row to the end).
    void reload(engine::Dataset& ds);
    void clear();
    // A field of a copied row by name; null when out of range.
    QVariant value(int row, const QString& field) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    QStringList m_fields;
    QVector<Column> m_columns;
    QVector<QVariantList> m_rows;
};
