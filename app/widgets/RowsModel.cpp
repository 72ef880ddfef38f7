/*
 * Keeps a copy of a dataset's rows, each a list of values in the order of the field names, and
 * shows them through columns whose functions compute a cell from the whole row. reload() and
 * clear() replace the copy inside a model reset, so attached views drop their selection and read
 * everything again. value() reads a copied row by field name, which reaches fields that no column
 * shows.
 */
#include "widgets/RowsModel.h"

#include "controls/LiteralText.h"
#include "engine/Dataset.h"

RowsModel::RowsModel(QStringList fields, QVector<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), m_fields(std::move(fields)), m_columns(std::move(columns)) {}

// Walking the dataset leaves its cursor at the end; a field the dataset lacks is stored as null,
// so every row has one value for each name in fields().
void RowsModel::reload(engine::Dataset& ds) {
    beginResetModel();
    m_rows.clear();
    // An inactive dataset leaves the model empty.
    if (ds.active()) {
        for (ds.first(); !ds.eof(); ds.next()) {
            QVariantList row;
            row.reserve(m_fields.size());
            for (const QString& name : m_fields) {
                const engine::Field* f = ds.findField(name);
                row << (f ? f->value() : QVariant());
            }
            m_rows << row;
        }
    }
    endResetModel();
}

void RowsModel::clear() {
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

QVariant RowsModel::value(int row, const QString& field) const {
    const int col = int(m_fields.indexOf(field));
    // An unknown field name gives null as well.
    if (row < 0 || row >= m_rows.size() || col < 0)
        return {};
    return m_rows.at(row).at(col);
}

int RowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant RowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
        return {};
    const Column& column = m_columns.at(index.column());
    const QVariantList& row = m_rows.at(index.row());
    if (role == Qt::DisplayRole)
        return column.text(row);
    // Only columns with words answer for accessible text; the others return nothing for this role.
    if (role == Qt::AccessibleTextRole && column.words)
        return column.words(row);
    // The tooltip prefers words over the shown text.
    if (role == Qt::ToolTipRole)
        return controls::literalText(column.words ? column.words(row) : column.text(row));
    return {};
}

QVariant RowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_columns.size())
        return m_columns.at(section).title;
    return QAbstractTableModel::headerData(section, orientation, role);
}
