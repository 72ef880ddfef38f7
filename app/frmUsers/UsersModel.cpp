/*
 * Keeps the Users table in m_rows in the order reload read it, plus at most one blank row,
 * m_newRow, for a record being inserted. The dataset's current record is the buffer for edits:
 * value shows that record's fields for recordRow while editing, and setData writes only to that
 * row, through write. The model learns that the dataset has stored, changed, inserted or deleted a
 * record only through calls to recordStored, recordChanged, appendNewRow, dropNewRow and removeId.
 * recordStored copies the stored values into m_rows without re-sorting.
 */
#include "frmUsers/UsersModel.h"

#include "engine/EngineError.h"
#include "engine/TableDataset.h"

#include <QSqlQuery>

namespace {
// kFields follows the Column enum and the order of the SELECT columns after ID; fieldOf, reload
// and recordStored all depend on that order, and kTitles gives the matching header text.
const char* const kFields[] = {"Username", "DisplayName", "Enabled", "Administrator", "ProjectAdmin"};
const char* const kTitles[] = {"Username", "Display Name", "Enabled", "Administrator", "Proj. Maint."};
} // namespace

QString UsersModel::fieldOf(int column) {
    // An out-of-range column gives an empty field name.
    return column >= 0 && column < ColumnCount ? QString::fromLatin1(kFields[column]) : QString();
}

UsersModel::UsersModel(engine::TableDataset& users, QObject* parent)
    : QAbstractTableModel(parent), m_users(users) {}

void UsersModel::reload() {
    beginResetModel();
    m_rows.clear();
    m_newRow = -1;
    // The same order as the record's own.
    m_users.database().select(
        QStringLiteral("SELECT ID, Username, DisplayName, Enabled, Administrator, ProjectAdmin FROM Users "
                       "ORDER BY Username, ID"),
        {}, [&](const QSqlQuery& q) {
            // Model column c is query column c + 1, because query column 0 is ID.
            Row row;
            row.id = q.value(0).toLongLong();
            for (int c = 0; c < ColumnCount; ++c)
                row.values[size_t(c)] = q.value(c + 1);
            m_rows << row;
        });
    // If a record is being inserted while the table is reloaded, a blank row is put back at the
    // end so recordRow still has a row to return.
    if (m_users.state() == engine::DatasetState::Insert) {
        m_newRow = int(m_rows.size());
        m_rows << Row();
    }
    endResetModel();
}

int UsersModel::rowOfId(qint64 id) const {
    // The new row is skipped, because its id is 0 and could otherwise match.
    for (int r = 0; r < m_rows.size(); ++r)
        if (r != m_newRow && m_rows[r].id == id)
            return r;
    return -1;
}

qint64 UsersModel::idAt(int row) const {
    // Also 0 for a row out of range.
    return row >= 0 && row < m_rows.size() && row != m_newRow ? m_rows[row].id : 0;
}

int UsersModel::recordRow() const {
    // Gives -1 when the dataset is closed, has no record, or stands on a user not in m_rows.
    if (!m_users.active())
        return -1;
    if (m_users.state() == engine::DatasetState::Insert)
        return m_newRow;
    return m_users.hasRecord() ? rowOfId(m_users.fieldByName(QStringLiteral("ID")).asInteger()) : -1;
}

int UsersModel::appendNewRow() {
    // A second call returns the same row and adds nothing.
    if (m_newRow >= 0)
        return m_newRow;
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    m_rows << Row();
    m_newRow = row;
    endInsertRows();
    return row;
}

void UsersModel::dropNewRow() {
    if (m_newRow < 0)
        return;
    beginRemoveRows({}, m_newRow, m_newRow);
    m_rows.removeAt(m_newRow);
    m_newRow = -1;
    endRemoveRows();
}

void UsersModel::recordStored() {
    // After an insert stores ID 42, rowOfId(42) gives -1, so the new row takes the values and id
    // 42 and stops being the new row.
    if (!m_users.hasRecord())
        return;
    const qint64 id = m_users.fieldByName(QStringLiteral("ID")).asInteger();
    int row = rowOfId(id);
    if (row < 0 && m_newRow >= 0)
        row = m_newRow;
    if (row < 0)
        return;
    // From now on rowOfId finds this row by its id.
    if (row == m_newRow)
        m_newRow = -1;
    Row& r = m_rows[row];
    r.id = id;
    for (int c = 0; c < ColumnCount; ++c)
        r.values[size_t(c)] = m_users.fieldByName(fieldOf(c)).value();
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void UsersModel::recordChanged() {
    const int row = recordRow();
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

// Does nothing for an id that is not shown.
void UsersModel::removeId(qint64 id) {
    const int row = rowOfId(id);
    if (row < 0)
        return;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    // Removing a row above the new row moves the new row up, so with a new row at 5, removing row
    // 2 leaves it at 4. rowOfId never returns the new row itself.
    if (m_newRow > row)
        --m_newRow;
    endRemoveRows();
}

int UsersModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int UsersModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// row must lie within m_rows. While the record is being edited, its row shows the record's fields;
// every other row shows what was read or stored.
QVariant UsersModel::value(int row, int column) const {
    // What is being typed lives in the record until it is stored.
    if (m_users.editing() && row == recordRow())
        return m_users.fieldByName(fieldOf(column)).value();
    return m_rows[row].values[size_t(column)];
}

QVariant UsersModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const int column = index.column();
    if (!isFlag(column)) {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return value(index.row(), column).toString();
        return {};
    }
    // A flag counts as on only when its value is 1, so a null value reads as off. Flag cells
    // return no display text, only a check state, accessible text and centred alignment.
    const bool on = value(index.row(), column).toInt() == 1;
    switch (role) {
    case Qt::CheckStateRole:
        return on ? Qt::Checked : Qt::Unchecked;
    case Qt::AccessibleTextRole:
        return on ? QStringLiteral("Yes") : QStringLiteral("No");
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return {};
    }
}

bool UsersModel::write(int column, const QVariant& value) {
    // An engine error becomes a writeFailed message instead of reaching the view.
    try {
        m_users.fieldByName(fieldOf(column)).setValue(value);
    } catch (const engine::EngineError& e) {
        emit writeFailed(e.message());
        return false;
    }
    // After setValue, the write counts only if the dataset is now in edit state.
    return m_users.editing(); // not when the edit was refused
}

bool UsersModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only the row the record stands on accepts edits; every other row returns false.
    if (!index.isValid() || index.row() != recordRow())
        return false;
    const int column = index.column();
    bool written = false;
    // A flag is written as the integer 1 or 0.
    if (isFlag(column) && role == Qt::CheckStateRole) {
        const bool on = value.toInt() == Qt::Checked;
        written = write(column, QVariant::fromValue(qint64(on ? 1 : 0)));
    } else if (!isFlag(column) && role == Qt::EditRole) {
        QString text = value.toString();
        const int size = m_users.fieldByName(fieldOf(column)).size();
        // A size of 0 sets no limit. With a size of 20, a 25-character entry keeps its first 20
        // characters, is written, and is then reported as cut.
        const bool cut = size > 0 && text.size() > size;
        if (cut)
            text.truncate(size);
        written = write(column, text);
        if (written && cut)
            emit writeFailed(
                tr("%1 holds at most %2 characters; the rest was cut.").arg(fieldOf(column)).arg(size));
    } else {
        return false;
    }
    if (!written)
        return false;
    // The whole row is announced as changed, and recordWritten tells listeners that the record now
    // holds the value.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
    emit recordWritten();
    return true;
}

Qt::ItemFlags UsersModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Flag columns are checkable and not editable, so views toggle them instead of opening an
    // editor; text columns are editable.
    return f | (isFlag(index.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

QVariant UsersModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and out-of-range sections get the base class's defaults.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(kTitles[section]);
    // Flag headers are centred, like their cells.
    if (role == Qt::TextAlignmentRole && isFlag(section))
        return int(Qt::AlignCenter);
    return {};
}
