// The Predecessors/Successors page: the two dependency lists of the current task, and linking
// existing tasks through "Select Task", creating a linked task in one step, removing a link and
// going to a linked task.
#include "frmMain/CessorPage.h"

#include "controls/Dialogs.h"
#include "dm/Dependencies.h"
#include "dm/Rights.h"
#include "engine/DateTimeNumber.h"
#include "engine/EngineError.h"
#include "frmTaskLookup/frmTaskLookup.h"
#include "records/Journal.h"
#include "widgets/DetailWidgets.h"
#include "widgets/RowsModel.h"
#include "widgets/TaskIcon.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

using controls::NodeId;
using controls::NoNode;
using namespace panel;

namespace {

// The zero date reads as no date, as everywhere.
QString dateText(const QVariant& v) {
    // The value is turned into the engine's date number first, so the short date text is made the
    // same way whatever form the SQL value arrives in.
    return records::ShortDateText(engine::dateNumberFromSql(v));
}

// The dependency lists: the linked task's state code (drawn as its status icon), title, assigned
// user, working mark (drawn) and estimated completion date. The ids name the link of each row.
RowsModel* cessorModel(QObject* parent) {
    // The row functions read by position, so positions 0 to 4 must follow the first five field
    // names. TaskID and PredecessorID are kept only for lookups by name and have no column. Stat
    // and Working show no text of their own because the delegate draws them; their second function
    // puts the row's value into words instead.
    return new RowsModel(
        {QStringLiteral("Stat"), QStringLiteral("Title"), QStringLiteral("DisplayName"),
         QStringLiteral("Working"), QStringLiteral("EstComplDate"), QStringLiteral("TaskID"),
         QStringLiteral("PredecessorID")},
        {{QStringLiteral("Stat"), [](const QVariantList&) { return QString(); },
          [](const QVariantList& r) {
              // A null state code gives an empty description rather than an icon description of an
              // empty code.
              return r.at(0).isNull() ? QString() : StatusIconDescription(IconInputsOf(r.at(0).toString()));
          }},
         {QStringLiteral("Title"), [](const QVariantList& r) { return r.at(1).toString(); }},
         {QStringLiteral("DisplayName"), [](const QVariantList& r) { return r.at(2).toString(); }},
         {QStringLiteral("Working"), [](const QVariantList&) { return QString(); },
          [](const QVariantList& r) {
              // A null flag gives no words at all, so only a row that has a value reads as working
              // or not.
              if (r.at(3).isNull())
                  return QString();
              // Any value other than the text "0" counts as working, e.g. "1" or "2" both give
              // "Working".
              return r.at(3).toString() != QLatin1String("0") ? QStringLiteral("Working")
                                                              : QStringLiteral("Not working");
          }},
         {QStringLiteral("EstComplDate"), [](const QVariantList& r) { return dateText(r.at(4)); }}},
        parent);
}

// These column numbers must keep the order of the model's first five fields and of the list in
// fieldOf, because the delegate compares columns against them.
enum { CessorStat, CessorTitle, CessorDisplayName, CessorWorking, CessorEstComplDate };
// Pixel widths by column number; buildGrid sizes each header section from the entry at the same
// index, so there is one entry per column.
const QList<int> kCessorWidths{15, 100, 75, 15, 70};
// Also used as the header height and as the height of the rectangle the status icon is drawn in.
const int kCessorRowHeight = 17;
// The grid's margins around what a cell draws.
const int kCellMargin = 2;

// Every cell of the dependency lists is drawn here: the state code as the status icon, the
// working flag as the check picture, other fields as clipped text.
class CessorCellDelegate : public QStyledItemDelegate {
  public:
    // buildGrid passes columnLines as true only for the successors grid, so only that grid gets a
    // line at the right edge of each cell.
    CessorCellDelegate(RowsModel* rows, bool columnLines, QObject* parent)
        : QStyledItemDelegate(parent), m_rows(rows), m_columnLines(columnLines) {}

    // The base class's painting is never called: every cell is drawn here, from the background and
    // grid lines to the content.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QRect cell = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        // The selection stays visible when the grid loses the focus, in the inactive colours.
        const QPalette::ColorGroup group =
            option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        // Each exit from this method must pass a restore, including the early return for a null
        // value, or the clip and pen set here would carry over to the next cell.
        p->save();
        p->fillRect(cell, option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base));
        const QColor line = option.palette.color(group, QPalette::Mid);
        // The one-pixel line on the cell's last row stands in for the grid lines, which buildGrid
        // turns off.
        p->fillRect(QRect(cell.left(), cell.bottom(), cell.width(), 1), line);
        if (m_columnLines)
            p->fillRect(QRect(cell.right(), cell.top(), 1, cell.height()), line);
        p->setClipRect(cell);
        // The raw value is read by field name rather than from the display text, so the null check
        // below sees a stored null and not an empty string.
        const QVariant value = m_rows->value(index.row(), fieldOf(index.column()));
        // A null value leaves only the background and lines, so an empty field draws no icon,
        // check or text.
        if (value.isNull()) {
            p->restore();
            return;
        }
        if (index.column() == CessorWorking) {
            // As in the model, only the text "0" counts as not working, and then nothing is drawn;
            // otherwise the check picture sits 2 pixels in from the cell's top-left corner.
            if (value.toString() != QLatin1String("0"))
                p->drawImage(QPoint(cell.left() + kCellMargin, cell.top() + kCellMargin), CheckPicture());
        } else if (index.column() == CessorStat) {
            // The icon takes a 17-pixel-high content rectangle for its 13 x 13 pixels.
            DrawStatusIcon(*p, QRect(cell.left(), cell.top(), cell.width(), kCessorRowHeight),
                           IconInputsOf(value.toString()));
        } else {
            // The text colour follows the same selected and active state as the background, so the
            // text stays readable on the highlight.
            p->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
            p->setFont(option.font);
            // Only the left edge is inset; with the clip, a 100-pixel Title cell leaves 98 pixels
            // for text and cuts off the rest.
            p->drawText(cell.adjusted(kCellMargin, 0, 0, 0),
                        Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                        index.data(Qt::DisplayRole).toString());
        }
        p->restore();
    }

  private:
    // A column past the list gives an empty name, because QStringList::value returns a default
    // string out of range.
    static QString fieldOf(int column) {
        static const QStringList fields{QStringLiteral("Stat"), QStringLiteral("Title"),
                                        QStringLiteral("DisplayName"), QStringLiteral("Working"),
                                        QStringLiteral("EstComplDate")};
        return fields.value(column);
    }
    RowsModel* m_rows;
    bool m_columnLines;
};

// autoDefault is off so that a focused button does not become the default one that Return presses.
QPushButton* button(const QString& name, const QString& text, const QString& accessibleName) {
    auto* b = named(new QPushButton(text), name, accessibleName);
    b->setAutoDefault(false);
    return b;
}

QWidget* listPanel(const QString& name, const QString& title, QTableView* g,
                   std::initializer_list<QPushButton*> buttons) {
    auto* p = named(new QWidget, name);
    // The lists stand on the grids' white ground.
    p->setAutoFillBackground(true);
    // The panel's window colour is set to the base colour; with auto-fill on, the area around the
    // grid and its buttons matches the grid's ground.
    QPalette ground = p->palette();
    ground.setColor(QPalette::Window, ground.color(QPalette::Base));
    p->setPalette(ground);
    auto* l = new QVBoxLayout(p);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(caption(title, g));
    // A stretch of 1 gives the grid all the height the caption and the button bar leave.
    l->addWidget(g, 1);
    auto* bar = new QHBoxLayout;
    for (QPushButton* b : buttons)
        bar->addWidget(b);
    // The trailing stretch keeps the buttons packed at the left.
    bar->addStretch(1);
    l->addLayout(bar);
    return p;
}

} // namespace

CessorPage::CessorPage(AppContext& app, CessorPageHost& host, QWidget* parent)
    : QWidget(parent), m_dm(app.data()), m_host(host) {
    setObjectName(QStringLiteral("TabSheet4"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(2, 2, 2, 2);
    // Both models must exist before either grid is built, because buildGrid compares its model
    // with m_succRows to choose column lines.
    m_predRows = cessorModel(this);
    m_succRows = cessorModel(this);
    PredGrid = buildGrid(QStringLiteral("PredGrid"), QStringLiteral("Predecessors"), m_predRows);
    SuccGrid = buildGrid(QStringLiteral("SuccGrid"), QStringLiteral("Successors"), m_succRows);
    AssignPredecessor = button(QStringLiteral("AssignPredecessor"), QStringLiteral("Assign..."),
                               QStringLiteral("Assign Predecessor"));
    CreateNewPredecessor = button(QStringLiteral("CreateNewPredecessor"), QStringLiteral("Create New"),
                                  QStringLiteral("Create New Predecessor"));
    RemovePredecessor = button(QStringLiteral("RemovePredecessor"), QStringLiteral("Remove"),
                               QStringLiteral("Remove Predecessor"));
    AssignSuccessor = button(QStringLiteral("AssignSuccessor"), QStringLiteral("Assign..."),
                             QStringLiteral("Assign Successor"));
    CreateNewSuccessor = button(QStringLiteral("CreateNewSuccessor"), QStringLiteral("Create New"),
                                QStringLiteral("Create New Successor"));
    RemoveSuccessor = button(QStringLiteral("RemoveSuccessor"), QStringLiteral("Remove"),
                             QStringLiteral("Remove Successor"));
    // The Remove buttons start disabled; enableRemoveButton turns them on once the data module
    // reports a list on a row.
    RemovePredecessor->setEnabled(false);
    RemoveSuccessor->setEnabled(false);
    connectButtons();

    PredPanel = listPanel(QStringLiteral("PredPanel"), QStringLiteral("Predecessors"), PredGrid,
                          {AssignPredecessor, CreateNewPredecessor, RemovePredecessor});
    SuccPanel = listPanel(QStringLiteral("SuccPanel"), QStringLiteral("Successors"), SuccGrid,
                          {AssignSuccessor, CreateNewSuccessor, RemoveSuccessor});
    // Each list takes half the page.
    page->addWidget(PredPanel, 1);
    page->addWidget(SuccPanel, 1);

    // The lookup reports its choice through assign, and it gets linkCessor's result back, true
    // only when the link was stored.
    SelectCessor = new TSelectCessor(app, this);
    SelectCessor->assign = [this](QChar mode, qint64 task) { return linkCessor(mode, task); };
}

QTableView* CessorPage::buildGrid(const QString& name, const QString& accessibleName, RowsModel* rows) {
    QTableView* g = grid(name, accessibleName, rows);
    g->setItemDelegate(new CessorCellDelegate(rows, rows == m_succRows, g));
    g->setShowGrid(false);
    QHeaderView* header = g->horizontalHeader();
    // With no stretched last section and a minimum size of 1, every column keeps its width from
    // kCessorWidths, even the 15-pixel ones.
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(1);
    for (int col = 0; col < kCessorWidths.size(); ++col)
        header->resizeSection(col, kCessorWidths.at(col));
    // The header and every row share the 17-pixel height, and rows cannot be resized.
    header->setFixedHeight(kCessorRowHeight);
    g->verticalHeader()->setMinimumSectionSize(1);
    g->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    g->verticalHeader()->setDefaultSectionSize(kCessorRowHeight);
    // Like the list's cursor after it is opened, the first row is the selected one.
    connect(rows, &QAbstractItemModel::modelReset, g, [g] {
        if (g->model()->rowCount() > 0)
            g->setCurrentIndex(g->model()->index(0, 0));
    });
    return g;
}

void CessorPage::connectButtons() {
    connect(AssignPredecessor, &QPushButton::clicked, this, &CessorPage::AssignPredecessorClick);
    connect(CreateNewPredecessor, &QPushButton::clicked, this, &CessorPage::CreateNewPredecessorClick);
    connect(RemovePredecessor, &QPushButton::clicked, this, &CessorPage::RemovePredecessorClick);
    connect(AssignSuccessor, &QPushButton::clicked, this, &CessorPage::AssignSuccessorClick);
    connect(CreateNewSuccessor, &QPushButton::clicked, this, &CessorPage::CreateNewSuccessorClick);
    connect(RemoveSuccessor, &QPushButton::clicked, this, &CessorPage::RemoveSuccessorClick);
    // A double click passes only the row, so the clicked column does not matter.
    connect(PredGrid, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { PredGridDblClick(index.row()); });
    connect(SuccGrid, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { SuccGridDblClick(index.row()); });
}

// Both lists are read again from the data module's predecessor and successor datasets.
void CessorPage::reload() {
    m_predRows->reload(m_dm.EPredecessors);
    m_succRows->reload(m_dm.ESuccessors);
}

void CessorPage::enableRemoveButton(bool predecessors, bool enabled) {
    (predecessors ? RemovePredecessor : RemoveSuccessor)->setEnabled(enabled);
}

QList<std::pair<QString, QTableView*>> CessorPage::grids() const {
    // The keys "Pred" and "Succ" name each grid's columns in the settings.
    return {{QStringLiteral("Pred"), PredGrid}, {QStringLiteral("Succ"), SuccGrid}};
}

void CessorPage::AssignPredecessorClick() {
    // The mode letter passes through the lookup into linkCessor, which reads 'S' as successor and
    // any other letter as predecessor.
    openCessorLookup(QLatin1Char('P'));
}

void CessorPage::AssignSuccessorClick() {
    openCessorLookup(QLatin1Char('S'));
}

void CessorPage::CreateNewPredecessorClick() {
    createCessor(true);
}

void CessorPage::CreateNewSuccessorClick() {
    createCessor(false);
}

void CessorPage::RemovePredecessorClick() {
    removeCessor(true);
}

void CessorPage::RemoveSuccessorClick() {
    removeCessor(false);
}

void CessorPage::PredGridDblClick(int row) {
    gotoCessor(true, row);
}

void CessorPage::SuccGridDblClick(int row) {
    gotoCessor(false, row);
}

qint64 CessorPage::currentTaskId() const {
    const engine::TableDataset& tasks = m_dm.ETasks;
    // Gives -1 when the tasks dataset is closed or has no record; every command stops on a
    // negative id.
    return tasks.active() && tasks.hasRecord() ? tasks.fieldByName(QStringLiteral("ID")).asInteger() : -1;
}

void CessorPage::openCessorLookup(QChar mode) {
    // A pending edit is saved first: a new task needs its id before anything can be linked to it.
    if (!m_host.postOrReport(m_dm.ETasks))
        return;
    const qint64 current = currentTaskId();
    if (current < 0)
        return;
    try {
        // The lookup runs with the host's task filters, and an engine error from it is shown as an
        // error message.
        SelectCessor->execute(mode, current, m_host.taskFilters());
    } catch (const engine::EngineError& e) {
        m_host.showMessage(e.message(), MessageKind::Error);
    }
}

bool CessorPage::linkCessor(QChar mode, qint64 other) {
    const qint64 current = currentTaskId();
    if (current < 0)
        return false;
    const Dependencies::Side side =
        mode == QLatin1Char('S') ? Dependencies::Side::Successor : Dependencies::Side::Predecessor;
    try {
        // The link is stored before the tasks' after-scroll step runs again on the current record.
        // Then both ends' nodes are recalculated, so each task's dependency letters show the new
        // link.
        Dependencies::link(m_dm.EDBDatabase1, current, other, side);
        m_dm.DBFTasksAfterScroll(m_dm.ETasks);
        m_host.recalcTaskNode(other);
        m_host.recalcTaskNode(current);
    } catch (const engine::EngineError& e) {
        // A link that exists already is refused by the table's key; nothing is reloaded.
        m_host.showMessage(e.message(), MessageKind::Error);
        // The false result tells the lookup that nothing was linked.
        return false;
    }
    return true;
}

void CessorPage::createCessor(bool predecessor) {
    engine::TableDataset& tasks = m_dm.ETasks;
    if (!m_host.postOrReport(tasks))
        return;
    const qint64 current = currentTaskId();
    if (current < 0)
        return;
    const Dependencies::Side side =
        predecessor ? Dependencies::Side::Predecessor : Dependencies::Side::Successor;
    // The title is taken from the current task before insert moves the dataset to the new record.
    const QString title = Dependencies::linkedTaskTitle(side, tasks.fieldByName(QStringLiteral("Title")));

    // The node is added before the row is inserted, matching the order the host interface
    // describes.
    const NodeId added = m_host.addNewTaskNode();
    try {
        // Inserting first, so that focusing the new node does not look for its row.
        tasks.insert();
        tasks.fieldByName(QStringLiteral("Title")).setValue(title);
    } catch (const engine::EngineError& e) {
        m_host.showMessage(e.message(), MessageKind::Error);
        // The new node is removed again only when the dataset never reached the insert state; if
        // the insert itself succeeded, the node stays.
        if (tasks.state() != engine::DatasetState::Insert)
            m_host.removeTaskNode(added);
        return;
    }
    m_host.focusNewTaskNode(added);
    // Stored and journalled as an insert together with its link; the after-post step fills the
    // node from the panel.
    qint64 created = -1;
    try {
        created = Dependencies::postLinked(tasks, current, side);
    } catch (const engine::EngineError& e) {
        // A refusal by the user's rights is shown as a warning; any other engine error is shown as
        // an error.
        m_host.showMessage(e.message(), Rights::isRefusal(e) ? MessageKind::Warning : MessageKind::Error);
    }
    if (created < 0) {
        // Neither the task nor its link was stored: the command is given up as a whole and the
        // current task is focused again.
        m_host.linkedTaskGivenUp(current);
        return;
    }
    // From here the task and its link are stored. A failure while recalculating the nodes is only
    // reported and does not undo them, and the title is still opened for editing.
    m_host.linkedTaskStored();
    try {
        m_host.recalcTaskNode(current);
        m_host.recalcTaskNode(created);
    } catch (const engine::EngineError& e) {
        m_host.showMessage(e.message(), MessageKind::Error);
    }
    m_host.editNewTaskTitle();
}

void CessorPage::removeCessor(bool predecessor) {
    // The Remove command acts on the list's current row, not on a mouse position; a row outside
    // the list does nothing.
    QTableView* grid = predecessor ? PredGrid : SuccGrid;
    const RowsModel* rows = predecessor ? m_predRows : m_succRows;
    const int row = grid->currentIndex().row();
    if (row < 0 || row >= rows->rowCount())
        return;
    // Read before anything reloads the list.
    const qint64 task = rows->value(row, QStringLiteral("TaskID")).toLongLong();
    const qint64 pred = rows->value(row, QStringLiteral("PredecessorID")).toLongLong();
    // In the predecessors list the current task is the row's TaskID, so the other end is
    // PredecessorID; in the successors list it is the reverse. For example, with current task 7,
    // the predecessor row (7, 3) gives 3, and the successor row (9, 7) gives 9.
    const qint64 other = predecessor ? pred : task;
    if (!m_host.postOrReport(m_dm.ETasks))
        return;
    try {
        // The link is removed by its pair of ids, then the lists are refreshed through the
        // after-scroll step, and both tasks' nodes are recalculated.
        Dependencies::unlink(m_dm.EDBDatabase1, task, pred);
        m_dm.DBFTasksAfterScroll(m_dm.ETasks);
        m_host.recalcTaskNode(other);
        m_host.recalcTaskNode(predecessor ? task : pred);
    } catch (const engine::EngineError& e) {
        m_host.showMessage(e.message(), MessageKind::Error);
    }
}

void CessorPage::gotoCessor(bool predecessor, int row) {
    const RowsModel* rows = predecessor ? m_predRows : m_succRows;
    if (row < 0 || row >= rows->rowCount())
        return;
    // The linked task is chosen from the row the same way as in removeCessor: PredecessorID in the
    // predecessors list, TaskID in the successors list.
    const qint64 other =
        rows->value(row, predecessor ? QStringLiteral("PredecessorID") : QStringLiteral("TaskID"))
            .toLongLong();
    if (!m_host.postOrReport(m_dm.ETasks))
        return;
    // When no node shows the task, for example because it is filtered out, an information message
    // is shown instead.
    if (!m_host.focusTaskNode(other))
        controls::Dialogs::message(predecessor ? QStringLiteral("Predecessor not currently visible.")
                                               : QStringLiteral("Successor is not currently visible."),
                                   controls::MsgKind::Information, window());
}
