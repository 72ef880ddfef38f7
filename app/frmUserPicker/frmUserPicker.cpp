/*
 * Shows every user returned by UserRules::usersByName in a check list laid out in columns. fill
 * rebuilds the list items and PickerUserIDs together, so that item r and PickerUserIDs[r] are the
 * same user, and checkedIds relies on that pairing. execute fills the list and then runs the
 * dialog modally. The list's context menu checks or clears every row, and neither action touches
 * PickerUserIDs.
 */
#include "frmUserPicker/frmUserPicker.h"

#include "dm/AppContext.h"
#include "dm/UserRules.h"
#include "dm/dm.h"

#include <QAction>
#include <QListWidget>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSet>

namespace {

// A check list laid out in columns of equal width, filled top to bottom, then the next column.
class ColumnCheckList : public QListWidget {
  public:
    explicit ColumnCheckList(QWidget* parent = nullptr) : QListWidget(parent) {
        // Top-to-bottom flow with wrapping fills one column and then starts the next; with the
        // vertical bar off, the extra columns scroll sideways.
        setFlow(QListView::TopToBottom);
        setWrapping(true);
        setResizeMode(QListView::Adjust);
        setUniformItemSizes(true);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // A count below 1 is taken as 1, so updateGrid never divides by zero.
    void setColumns(int columns) {
        m_columns = std::max(1, columns);
        updateGrid();
    }
    int columns() const { return m_columns; }

  protected:
    // The grid is set again after the base class has resized, so the cell width follows the new
    // viewport width.
    void resizeEvent(QResizeEvent* event) override {
        QListWidget::resizeEvent(event);
        updateGrid();
    }

  private:
    void updateGrid() {
        // A row is as tall as the taller of a text line and a check indicator, plus 4 pixels. A
        // 420-pixel viewport with 3 columns gives cells 140 pixels wide, and the width is never
        // less than 1.
        const int rowHeight =
            std::max(fontMetrics().height(), style()->pixelMetric(QStyle::PM_IndicatorHeight)) + 4;
        setGridSize(QSize(std::max(1, viewport()->width() / m_columns), rowHeight));
    }
    int m_columns = 1;
};

} // namespace

TUserPicker::TUserPicker(AppContext& app, QWidget* parent) : TPicker(parent), m_dm(app.data()) {
    setObjectName(QStringLiteral("UserPicker"));
    setWindowTitle(QStringLiteral("Choose Users"));
    resize(434, 190);

    auto* list = new ColumnCheckList(this);
    CheckList = list;
    CheckList->setObjectName(QStringLiteral("CheckList"));
    CheckList->setAccessibleName(QStringLiteral("Users"));
    CheckList->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* checkAll = new QAction(QStringLiteral("Check All"), CheckList);
    checkAll->setObjectName(QStringLiteral("CheckAll1"));
    connect(checkAll, &QAction::triggered, this, [this] { setAllChecked(true); });
    auto* clearAll = new QAction(QStringLiteral("Clear All"), CheckList);
    clearAll->setObjectName(QStringLiteral("ClearAll1"));
    connect(clearAll, &QAction::triggered, this, [this] { setAllChecked(false); });
    CheckList->addActions({checkAll, clearAll});

    setContent(CheckList);
}

int TUserPicker::execute(const QList<qint64>& filter) {
    fill(filter);
    CheckList->setFocus();
    return exec();
}

void TUserPicker::fill(const QList<qint64>& filter) {
    // The column count comes from the dialog's width: 434 / 200 + 1 = 3 columns, and any width
    // under 200 gives 1.
    static_cast<ColumnCheckList*>(CheckList)->setColumns(width() / 200 + 1);
    // A set makes each membership test cheap, and duplicate ids in the filter count once.
    const QSet<qint64> chosen(filter.cbegin(), filter.cend());
    // The query runs before anything is cleared, so if it throws, the old items and PickerUserIDs
    // stay in place and still match.
    const UserRules::Choice users = UserRules::usersByName(m_dm.EDBDatabase1);
    CheckList->clear();
    // users.names must hold at least as many entries as users.ids, because row r reads both lists.
    PickerUserIDs = users.ids;
    for (qsizetype row = 0; row < users.ids.size(); ++row) {
        auto* item = new QListWidgetItem(users.names.at(row), CheckList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(chosen.contains(users.ids.at(row)) ? Qt::Checked : Qt::Unchecked);
    }
    // An empty list has no row 0 to make current.
    if (CheckList->count() > 0)
        CheckList->setCurrentRow(0);
    // Scrolls back to the first column.
    CheckList->horizontalScrollBar()->setValue(0);
}

QList<qint64> TUserPicker::checkedIds() const {
    QList<qint64> ids;
    for (int row = 0; row < CheckList->count(); ++row)
        if (CheckList->item(row)->checkState() == Qt::Checked)
            ids << PickerUserIDs.value(row);
    return ids;
}

QString TUserPicker::checkedCaption() const {
    QString caption;
    for (int row = 0; row < CheckList->count(); ++row)
        if (CheckList->item(row)->checkState() == Qt::Checked)
            caption += CheckList->item(row)->text() + QLatin1Char(';');
    return caption;
}

void TUserPicker::setAllChecked(bool checked) {
    for (int row = 0; row < CheckList->count(); ++row)
        CheckList->item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}
