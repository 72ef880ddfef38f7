// The detail panel of the main window: how its pages follow the data module, the dependency lists,
// and how edits are saved or discarded.
#include "frmMain/frmMain.h"

#include "frmMain/HistoryPage.h"
#include "frmMain/ProjectInfoPage.h"
#include "frmMain/TaskInfoPage.h"

#include "controls/Dialogs.h"
#include "controls/FieldLink.h"
#include "controls/TreeComboBox.h"
#include "dm/Rights.h"
#include "engine/DateTimeNumber.h"
#include "engine/EngineError.h"
#include "frmProjects/frmProjects.h"
#include "frmTaskLookup/frmTaskLookup.h"
#include "records/Users.h"
#include "widgets/DetailWidgets.h"
#include "widgets/RowsModel.h"
#include "widgets/TaskIcon.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using controls::NodeId;
using controls::NoNode;
using namespace panel;

namespace {
// The zero date reads as no date, as everywhere.
QString dateText(const QVariant& v) {
    return records::ShortDateText(engine::dateNumberFromSql(v));
}

// The dependency lists: the linked task's state code (drawn as its status icon), title, assigned
// user, working mark (drawn) and estimated completion date. The ids name the link of each row.
RowsModel* cessorModel(QObject* parent) {
    return new RowsModel(
        {QStringLiteral("Stat"), QStringLiteral("Title"), QStringLiteral("DisplayName"),
         QStringLiteral("Working"), QStringLiteral("EstComplDate"), QStringLiteral("TaskID"),
         QStringLiteral("PredecessorID")},
        {{QStringLiteral("Stat"), [](const QVariantList&) { return QString(); },
          [](const QVariantList& r) {
              return r.at(0).isNull() ? QString() : StatusIconDescription(IconInputsOf(r.at(0).toString()));
          }},
         {QStringLiteral("Title"), [](const QVariantList& r) { return r.at(1).toString(); }},
         {QStringLiteral("DisplayName"), [](const QVariantList& r) { return r.at(2).toString(); }},
         {QStringLiteral("Working"), [](const QVariantList&) { return QString(); },
          [](const QVariantList& r) {
              if (r.at(3).isNull())
                  return QString();
              return r.at(3).toString() != QLatin1String("0") ? QStringLiteral("Working")
                                                              : QStringLiteral("Not working");
          }},
         {QStringLiteral("EstComplDate"), [](const QVariantList& r) { return dateText(r.at(4)); }}},
        parent);
}

enum { CessorStat, CessorTitle, CessorDisplayName, CessorWorking, CessorEstComplDate };
const QList<int> kCessorWidths{15, 100, 75, 15, 70};
const int kCessorRowHeight = 17;
// The grid's margins around what a cell draws.
const int kCellMargin = 2;

// Every cell of the dependency lists is drawn here: the state code as the status icon, the
// working flag as the check picture, other fields as clipped text.
class CessorCellDelegate : public QStyledItemDelegate {
  public:
    CessorCellDelegate(RowsModel* rows, bool columnLines, QObject* parent)
        : QStyledItemDelegate(parent), m_rows(rows), m_columnLines(columnLines) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QRect cell = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        // The selection stays visible when the grid loses the focus, in the inactive colours.
        const QPalette::ColorGroup group =
            option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        p->save();
        p->fillRect(cell, option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base));
        const QColor line = option.palette.color(group, QPalette::Mid);
        p->fillRect(QRect(cell.left(), cell.bottom(), cell.width(), 1), line);
        if (m_columnLines)
            p->fillRect(QRect(cell.right(), cell.top(), 1, cell.height()), line);
        p->setClipRect(cell);
        const QVariant value = m_rows->value(index.row(), fieldOf(index.column()));
        if (value.isNull()) {
            p->restore();
            return;
        }
        if (index.column() == CessorWorking) {
            if (value.toString() != QLatin1String("0"))
                p->drawImage(QPoint(cell.left() + kCellMargin, cell.top() + kCellMargin), CheckPicture());
        } else if (index.column() == CessorStat) {
            // The icon takes a 17-pixel-high content rectangle for its 13 x 13 pixels.
            DrawStatusIcon(*p, QRect(cell.left(), cell.top(), cell.width(), kCessorRowHeight),
                           IconInputsOf(value.toString()));
        } else {
            p->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
            p->setFont(option.font);
            p->drawText(cell.adjusted(kCellMargin, 0, 0, 0),
                        Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                        index.data(Qt::DisplayRole).toString());
        }
        p->restore();
    }

  private:
    static QString fieldOf(int column) {
        static const QStringList fields{QStringLiteral("Stat"), QStringLiteral("Title"),
                                        QStringLiteral("DisplayName"), QStringLiteral("Working"),
                                        QStringLiteral("EstComplDate")};
        return fields.value(column);
    }
    RowsModel* m_rows;
    bool m_columnLines;
};

} // namespace

QWidget* TMain::buildCessorPage() {
    TabSheet4 = named(new QWidget, QStringLiteral("TabSheet4"));
    auto* page = new QVBoxLayout(TabSheet4);
    page->setContentsMargins(2, 2, 2, 2);
    m_predRows = cessorModel(this);
    m_succRows = cessorModel(this);
    auto button = [](const QString& name, const QString& text, const QString& accessibleName) {
        auto* b = named(new QPushButton(text), name, accessibleName);
        b->setAutoDefault(false);
        return b;
    };
    auto panel = [this](const QString& name, const QString& title, QTableView* g,
                        std::initializer_list<QPushButton*> buttons) {
        auto* p = named(new QWidget, name);
        // The lists stand on the grids' white ground.
        p->setAutoFillBackground(true);
        QPalette ground = p->palette();
        ground.setColor(QPalette::Window, ground.color(QPalette::Base));
        p->setPalette(ground);
        auto* l = new QVBoxLayout(p);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(caption(title, g));
        l->addWidget(g, 1);
        auto* bar = new QHBoxLayout;
        for (QPushButton* b : buttons)
            bar->addWidget(b);
        bar->addStretch(1);
        l->addLayout(bar);
        return p;
    };
    PredGrid = grid(QStringLiteral("PredGrid"), QStringLiteral("Predecessors"), m_predRows);
    SuccGrid = grid(QStringLiteral("SuccGrid"), QStringLiteral("Successors"), m_succRows);
    for (QTableView* g : {PredGrid, SuccGrid}) {
        auto* rows = static_cast<RowsModel*>(g->model());
        g->setItemDelegate(new CessorCellDelegate(rows, g == SuccGrid, g));
        g->setShowGrid(false);
        QHeaderView* header = g->horizontalHeader();
        header->setStretchLastSection(false);
        header->setMinimumSectionSize(1);
        for (int col = 0; col < kCessorWidths.size(); ++col)
            header->resizeSection(col, kCessorWidths.at(col));
        header->setFixedHeight(kCessorRowHeight);
        g->verticalHeader()->setMinimumSectionSize(1);
        g->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        g->verticalHeader()->setDefaultSectionSize(kCessorRowHeight);
        // Like the list's cursor after it is opened, the first row is the selected one.
        connect(rows, &QAbstractItemModel::modelReset, g, [g] {
            if (g->model()->rowCount() > 0)
                g->setCurrentIndex(g->model()->index(0, 0));
        });
    }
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
    RemovePredecessor->setEnabled(false);
    RemoveSuccessor->setEnabled(false);
    connect(AssignPredecessor, &QPushButton::clicked, this, &TMain::AssignPredecessorClick);
    connect(CreateNewPredecessor, &QPushButton::clicked, this, &TMain::CreateNewPredecessorClick);
    connect(RemovePredecessor, &QPushButton::clicked, this, &TMain::RemovePredecessorClick);
    connect(AssignSuccessor, &QPushButton::clicked, this, &TMain::AssignSuccessorClick);
    connect(CreateNewSuccessor, &QPushButton::clicked, this, &TMain::CreateNewSuccessorClick);
    connect(RemoveSuccessor, &QPushButton::clicked, this, &TMain::RemoveSuccessorClick);
    connect(PredGrid, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { PredGridDblClick(index.row()); });
    connect(SuccGrid, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { SuccGridDblClick(index.row()); });

    PredPanel = panel(QStringLiteral("PredPanel"), QStringLiteral("Predecessors"), PredGrid,
                      {AssignPredecessor, CreateNewPredecessor, RemovePredecessor});
    SuccPanel = panel(QStringLiteral("SuccPanel"), QStringLiteral("Successors"), SuccGrid,
                      {AssignSuccessor, CreateNewSuccessor, RemoveSuccessor});
    // Each list takes half the page.
    page->addWidget(PredPanel, 1);
    page->addWidget(SuccPanel, 1);

    SelectCessor = new TSelectCessor(this);
    SelectCessor->assign = [this](QChar mode, qint64 task) { return linkCessor(mode, task); };
    return TabSheet4;
}

void TMain::connectDetailPages() {
    connect(m_taskInfo, &TaskInfoPage::postClicked, this, [this] { postOrReport(dm1->ETasks); });
    connect(m_taskInfo, &TaskInfoPage::cancelClicked, this, [this] { cancelOrReport(dm1->ETasks); });
    connect(m_projectInfo, &ProjectInfoPage::postClicked, this, [this] { postOrReport(dm1->EProjects); });
    connect(m_projectInfo, &ProjectInfoPage::cancelClicked, this, [this] { cancelOrReport(dm1->EProjects); });
    auto warn = [this](const QString& text) { showMessage(text, MessageKind::Warning); };
    connect(m_taskInfo, &TaskInfoPage::writeFailed, this, warn);
    connect(m_projectInfo, &ProjectInfoPage::writeFailed, this, warn);
    connect(m_taskInfo, &TaskInfoPage::fieldLeft, this, &TMain::SynchNode);
    connect(m_projectInfo, &ProjectInfoPage::fieldLeft, this, &TMain::SynchNode);
}

void TMain::bindDetailControls() {
    m_taskInfo->bind();
    m_projectInfo->bind();
    const records::Choices statuses = records::statusChoices(dm1->EDBDatabase1);
    bindGridEditors();
    m_taskInfo->setStatusChoices(statuses);
    m_gridLinks->find(GridStatus)->setLookup(statuses.ids, statuses.names);
    m_projectInfo->setStatusChoices(statuses);
    reloadUserChoices();
    reloadProjectChoices();
    taskRecordChanged();
    m_projectInfo->refresh();
}

void TMain::reloadUserChoices() {
    const records::Choices users = records::userChoices(dm1->EDBDatabase1);
    m_taskInfo->setUserChoices(users);
    m_gridLinks->find(GridAssignedTo)->setLookup(users.ids, users.names);
    m_projectInfo->setUserChoices(users);
}

void TMain::reloadProjectChoices() {
    // A task can leave every project again, as it can be created without one.
    QList<controls::TreeComboBox::Item> items{
        {controls::TreeComboBox::NoKey, controls::TreeComboBox::NoKey, QStringLiteral("(no project)")}};
    for (const records::ProjectChoice& p : records::projectChoices(dm1->EDBDatabase1))
        items.append({p.id, p.parent, p.title});
    m_taskInfo->setProjectChoices(items);
    GridProject->setItems(items);
    m_gridLinks->find(GridProject)->refresh();
}

void TMain::taskRecordChanged() {
    if (!m_taskInfo->bound())
        return;
    m_taskInfo->refresh();
    m_gridLinks->refreshAll();
    m_predRows->reload(dm1->EPredecessors);
    m_succRows->reload(dm1->ESuccessors);
    m_taskHistory->reload(dm1->EActivity);
    updateNavigators();
}

void TMain::updateNavigators() {
    m_taskInfo->setEditing(dm1 && dm1->ETasks.editing());
    m_projectInfo->setEditing(dm1 && dm1->EProjects.editing());
}

QString TMain::historyComment() const {
    return m_taskInfo->comment();
}

void TMain::setHistoryComment(bool enabled) {
    m_taskInfo->setCommentEnabled(enabled);
    updateNavigators();
}

bool TMain::projectFormShown() const {
    return ProjectForm && ProjectForm->isVisible();
}

QString TMain::projectHistoryComment() const {
    return projectFormShown() ? ProjectForm->historyCommentText() : m_projectInfo->comment();
}

void TMain::setProjectHistoryComment(bool enabled) {
    m_projectInfo->setCommentEnabled(enabled && isVisible());
    if (ProjectForm)
        ProjectForm->setHistoryComment(enabled);
    updateNavigators();
}

void TMain::SynchNode() {
    const NodeId node = TaskTree->focusedNode();
    if (node == NoNode || !TaskStore->record(node).isTask())
        return;
    engine::TableDataset& tasks = dm1->ETasks;
    if (!tasks.active() || !tasks.hasRecord())
        return;
    TaskNodeData& r = TaskStore->record(node);
    r.ID = tasks.state() == engine::DatasetState::Insert && tasks.fieldByName(QStringLiteral("ID")).isNull()
               ? 0
               : tasks.fieldByName(QStringLiteral("ID")).asInteger();
    r.Status = qint16(tasks.fieldByName(QStringLiteral("Status")).asInteger());
    m_taskInfo->copyToNode(r);
    TaskStore->nodeChanged(node);
}

void TMain::observeDataModule() {
    DataEvents* e = &dm1->events();
    connect(e, &DataEvents::message, this, &TMain::showMessage);
    connect(e, &DataEvents::taskInsertStarted, this, [this] {
        taskInsertStarted();
        setHistoryComment(true);
    });
    connect(e, &DataEvents::taskEditStarted, this, [this] {
        InsertAnchor = NoNode;
        setHistoryComment(true);
    });
    connect(e, &DataEvents::taskStored, this, [this] {
        SynchNode();
        setHistoryComment(false);
        taskRecordChanged();
        focusTaskTree();
    });
    // The focus leaves the panel before the dataset undoes the edit, so that no control writes
    // its value back on the way out.
    connect(e, &DataEvents::taskCancelling, this, [this](bool inserting) {
        if (inserting)
            deleteInsertedNode();
        focusTaskTree();
    });
    connect(e, &DataEvents::taskCancelled, this, [this] {
        taskRecordChanged();
        focusInsertAnchor();
        SynchNode();
        setHistoryComment(false);
    });
    connect(e, &DataEvents::taskListsRead, this, [this] { setHistoryComment(false); });
    connect(e, &DataEvents::taskRecordChanged, this, &TMain::taskRecordChanged);
    connect(e, &DataEvents::dependencyListMoved, this, &TMain::enableRemoveButton);
    connect(e, &DataEvents::projectInsertStarted, this, [this] { setProjectHistoryComment(true); });
    connect(e, &DataEvents::projectEditStarted, this, [this] { setProjectHistoryComment(true); });
    connect(e, &DataEvents::projectStored, this, [this](qint64 id, const QString& title) {
        setProjectHistoryComment(false);
        projectPosted(id, title);
    });
    connect(e, &DataEvents::projectCancelling, this, [this](bool inserting) {
        if (inserting)
            deleteInsertedProjectNode();
    });
    connect(e, &DataEvents::projectCancelled, this, [this] {
        projectCancelled();
        setProjectHistoryComment(false);
    });
    connect(e, &DataEvents::projectHistoryMoved, m_projectHistory, &HistoryPage::showChanges);
    dm1->setCommentSources([this] { return historyComment(); }, [this] { return projectHistoryComment(); });
    dm1->setDetailsShown(true);
}

void TMain::focusTaskTree() {
    TaskTree->setFocus();
}

void TMain::taskInsertStarted() {
    NoTask->setCurrentIndex(1);
    if (TaskDetails->currentIndex() != 0)
        TaskDetails->setCurrentIndex(0);
    // The user types the real title over "(New Task)": the panel shows the new record first, so
    // that no later refresh of the field undoes the selection.
    if (QApplication::activeWindow() == this) {
        m_taskInfo->refreshFields();
        m_taskInfo->focusTitle();
    }
}

void TMain::deleteInsertedNode() {
    const NodeId node = TaskTree->focusedNode();
    // Only the node the insert added: it holds no stored task yet.
    if (node != NoNode && TaskStore->record(node).isTask() && TaskStore->record(node).ID == 0) {
        // The focus leaves a row that is being discarded: nothing may be saved on the way.
        m_discardingNode = true;
        const auto done = qScopeGuard([this] { m_discardingNode = false; });
        TaskStore->removeNode(node);
    }
}

void TMain::focusInsertAnchor() {
    if (InsertAnchor != NoNode && TaskStore->isValid(InsertAnchor))
        TaskTree->setFocusedNode(InsertAnchor, 0);
}

void TMain::projectPosted(qint64 id, const QString& title) {
    m_projectInfo->refresh();
    const NodeId node = TaskTree->focusedNode();
    if (projectFormShown()) {
        ProjectForm->projectStored();
    } else if (node != NoNode && !TaskStore->record(node).isTask()) {
        TaskStore->record(node).Title = title;
        TaskStore->record(node).Project = qint32(id);
        TaskStore->nodeChanged(node);
    }
    reloadProjectChoices();
    m_projectHistory->reload(dm1->EProjectActivity);
    updateNavigators();
}

void TMain::deleteInsertedProjectNode() {
    if (projectFormShown()) {
        ProjectForm->deleteInsertedNode();
        return;
    }
    const NodeId node = TaskTree->focusedNode();
    if (node != NoNode && TaskStore->record(node).isProject()) {
        m_discardingNode = true;
        const auto done = qScopeGuard([this] { m_discardingNode = false; });
        TaskStore->removeNode(node);
    }
}

void TMain::projectCancelled() {
    if (projectFormShown())
        ProjectForm->insertCancelled();
    m_projectInfo->refresh();
    updateNavigators();
}

bool TMain::postOrReport(engine::Dataset& ds) {
    if (!ds.editing())
        return true;
    try {
        ds.post();
    } catch (const engine::EngineError& e) {
        showMessage(e.message(), Rights::isRefusal(e) ? MessageKind::Warning : MessageKind::Error);
    }
    updateNavigators();
    // A rule may also have stopped the post without an error.
    return !ds.editing();
}

void TMain::cancelOrReport(engine::Dataset& ds) {
    if (!ds.editing())
        return;
    try {
        ds.cancel();
    } catch (const engine::EngineError& e) {
        showMessage(e.message(), MessageKind::Error);
    }
    if (&ds == &dm1->EProjects)
        m_projectInfo->refresh();
    updateNavigators();
}

bool TMain::DialogKey(int key) {
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (enter && dm1->ETasks.editing()) {
        postOrReport(dm1->ETasks);
        return true;
    }
    if (enter && dm1->EProjects.editing()) {
        postOrReport(dm1->EProjects);
        return true;
    }
    if (key == Qt::Key_Escape && dm1->ETasks.editing()) {
        cancelOrReport(dm1->ETasks);
        return true;
    }
    if (key == Qt::Key_Escape && dm1->EProjects.editing()) {
        cancelOrReport(dm1->EProjects);
        return true;
    }
    return false;
}

void TMain::keyPressEvent(QKeyEvent* event) {
    // Keys the focused control left alone reach the window.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (DialogKey(event->key())) {
            event->accept();
            return;
        }
    }
    QMainWindow::keyPressEvent(event);
}

bool TMain::eventFilter(QObject* watched, QEvent* event) {
    // Only the controls whose leaving updates the tree are watched. A pick from a drop-down list
    // takes the focus to its popup for a moment: that is not leaving.
    if (event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        SynchNode();
    return QMainWindow::eventFilter(watched, event);
}
