// The detail panel of the main window: the task's and the project's fields bound to the current
// rows, the dependency lists, the two histories, and how edits are saved or discarded.
#include "frmMain/frmMain.h"

#include "controls/DateEdit.h"
#include "controls/Dialogs.h"
#include "controls/FieldLink.h"
#include "controls/ReverseSpinBox.h"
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
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using controls::NodeId;
using controls::NoNode;
using namespace panel;

namespace {
const int kCommentSize = 80;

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

QWidget* TMain::buildTaskInfoPage() {
    auto* page = named(new QWidget, QStringLiteral("TabSheet2"));
    auto* grid = new QGridLayout(page);
    grid->setVerticalSpacing(2);

    Title = named(new QLineEdit, QStringLiteral("Title"));
    AssignedTo = named(new QComboBox, QStringLiteral("AssignedTo"));
    Status = named(new QComboBox, QStringLiteral("Status"));
    Priority = named(new controls::ReverseSpinBox, QStringLiteral("Priority"));
    Priority->setRange(1, 10);
    EstComplDate = named(new controls::DateEdit, QStringLiteral("EstComplDate"));
    DBCheckBox1 = named(new QCheckBox(QStringLiteral("Working")), QStringLiteral("DBCheckBox1"));
    Due = named(new controls::DateEdit, QStringLiteral("Due"));
    Project = named(new controls::TreeComboBox, QStringLiteral("Project"));
    Description = named(new QPlainTextEdit, QStringLiteral("Description"));
    Description->setTabChangesFocus(false);
    DBEdit1 = shownField(QStringLiteral("DBEdit1"), QString());
    DBEdit1->setFrame(false);
    // A read-only edit, not a label: a label asks every layout up to the window to run again at
    // each new text, which repainted the whole panel on every move to another task.
    DBText7 = shownField(QStringLiteral("DBText7"), QStringLiteral("Task ID"));
    DBText7->setFrame(false);
    DBText7->setFocusPolicy(Qt::NoFocus);
    DBText7->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    DBText7->setFixedWidth(DBText7->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 8);

    int row = 0;
    grid->addWidget(caption(QStringLiteral("Task"), Title), row++, 0, 1, 2);
    grid->addWidget(Title, row++, 0, 1, 2);
    grid->addWidget(caption(QStringLiteral("Assigned To"), AssignedTo), row, 0);
    grid->addWidget(caption(QStringLiteral("Status"), Status), row++, 1);
    grid->addWidget(AssignedTo, row, 0);
    grid->addWidget(Status, row++, 1);
    grid->addWidget(caption(QStringLiteral("Priority"), Priority), row++, 0);
    grid->addWidget(Priority, row, 0);
    grid->addWidget(DBCheckBox1, row++, 1);
    grid->addWidget(caption(QStringLiteral("Est. Compl. Date"), EstComplDate), row, 0);
    grid->addWidget(caption(QStringLiteral("Due"), Due), row++, 1);
    grid->addWidget(EstComplDate, row, 0);
    grid->addWidget(Due, row++, 1);
    grid->addWidget(caption(QStringLiteral("Project"), Project), row++, 0, 1, 2);
    grid->addWidget(Project, row++, 0, 1, 2);
    grid->addWidget(caption(QStringLiteral("Description"), Description), row++, 0, 1, 2);
    grid->addWidget(Description, row, 0, 1, 2);
    grid->setRowStretch(row++, 1);
    auto* completed = new QHBoxLayout;
    completed->addWidget(caption(QStringLiteral("Date Completed:"), DBEdit1));
    completed->addWidget(DBEdit1, 1);
    completed->addWidget(DBText7);
    grid->addLayout(completed, row++, 0, 1, 2);

    // DBNavigator2 and the comment for the journal.
    grid->addLayout(navigatorBar(m_dm.ETasks, QStringLiteral("Task"), QStringLiteral("History Comment"),
                                 TaskPost, TaskCancel, HistoryComment),
                    row++, 0, 1, 2);

    // Leaving these shows their value in the tree at once, before the row is saved.
    for (QWidget* w : std::initializer_list<QWidget*>{Title, AssignedTo, Status, Priority, DBCheckBox1})
        w->installEventFilter(this);
    return page;
}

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

    SelectCessor = new TSelectCessor(m_app, this);
    SelectCessor->assign = [this](QChar mode, qint64 task) { return linkCessor(mode, task); };
    return TabSheet4;
}

QHBoxLayout* TMain::navigatorBar(engine::Dataset& ds, const QString& prefix, const QString& commentName,
                                 QToolButton*& post, QToolButton*& cancel, QLineEdit*& comment) {
    post = navigatorButton(prefix + QStringLiteral("Post"), QStringLiteral("Post"),
                           QStringLiteral("Save Changes (<Enter>)"), QStyle::SP_DialogApplyButton);
    cancel = navigatorButton(prefix + QStringLiteral("Cancel"), QStringLiteral("Cancel"),
                             QStringLiteral("Cancel Changes (<Esc>)"), QStyle::SP_DialogCancelButton);
    comment = named(new QLineEdit, QString(commentName).remove(QLatin1Char(' ')), commentName);
    comment->setPlaceholderText(commentName);
    comment->setToolTip(commentName);
    // The journal's comment column holds 80 characters; the field takes no more.
    comment->setMaxLength(kCommentSize);
    comment->setEnabled(false);
    auto* bar = new QHBoxLayout;
    bar->addWidget(post);
    bar->addWidget(cancel);
    bar->addWidget(comment, 1);
    connect(post, &QToolButton::clicked, this, [this, &ds] { postOrReport(ds); });
    connect(cancel, &QToolButton::clicked, this, [this, &ds] { cancelOrReport(ds); });
    return bar;
}

QWidget* TMain::buildHistoryPage(HistoryPane& pane, const QString& pageName, const QString& gridName) {
    const bool task = pageName == QLatin1String("TabSheet3");
    QWidget* page = pane.build(this, pageName, gridName,
                               task ? QStringLiteral("TaskChanges") : QStringLiteral("ProjectChanges"),
                               [this, &pane](int row) { showHistoryRow(pane, row); });
    // The task history's widths are the user's, kept in the settings: a stretched last column
    // would ignore its own.
    if (task)
        pane.grid->horizontalHeader()->setStretchLastSection(false);
    return page;
}

QWidget* TMain::buildProjectInfoPage() {
    auto* page = named(new QWidget, QStringLiteral("ProjectInfo"));
    auto* grid = new QGridLayout(page);
    ProjectTitle = named(new QLineEdit, QStringLiteral("ProjectTitle"));
    ProjectOwner = named(new QComboBox, QStringLiteral("ProjectOwner"));
    ProjectStatus = named(new QComboBox, QStringLiteral("ProjectStatus"));
    ProjectStart = named(new controls::DateEdit, QStringLiteral("ProjectStart"));
    ProjectDue = named(new controls::DateEdit, QStringLiteral("ProjectDue"));
    ProjectComplete = named(new controls::DateEdit, QStringLiteral("ProjectComplete"));
    int row = 0;
    grid->addWidget(caption(QStringLiteral("Title"), ProjectTitle), row++, 0, 1, 2);
    grid->addWidget(ProjectTitle, row++, 0, 1, 2);
    grid->addWidget(caption(QStringLiteral("Owner"), ProjectOwner), row, 0);
    grid->addWidget(caption(QStringLiteral("Status"), ProjectStatus), row++, 1);
    grid->addWidget(ProjectOwner, row, 0);
    grid->addWidget(ProjectStatus, row++, 1);
    for (auto [text, edit] :
         {std::pair{QStringLiteral("Start:"), ProjectStart}, std::pair{QStringLiteral("Due:"), ProjectDue},
          std::pair{QStringLiteral("Complete:"), ProjectComplete}}) {
        grid->addWidget(caption(text, edit), row, 0);
        grid->addWidget(edit, row++, 1);
    }
    grid->setRowStretch(row++, 1);
    grid->addLayout(navigatorBar(m_dm.EProjects, QStringLiteral("Project"),
                                 QStringLiteral("Project History Comment"), ProjectPost, ProjectCancel,
                                 ProjectHistoryComment),
                    row++, 0, 1, 2);
    for (QWidget* w : std::initializer_list<QWidget*>{ProjectStatus, ProjectOwner})
        w->installEventFilter(this);
    return page;
}

void TMain::bindDetailControls() {
    m_taskLinks = std::make_unique<controls::FieldLinks>();
    m_projectLinks = std::make_unique<controls::FieldLinks>();
    engine::TableDataset& tasks = m_dm.ETasks;
    engine::TableDataset& projects = m_dm.EProjects;
    auto bind = [this](controls::FieldLinks& links, engine::Dataset& ds, const char* field, QWidget* w) {
        connect(&links.add(ds, QString::fromLatin1(field), w), &controls::FieldLink::writeFailed, this,
                [this](const QString& text) { showMessage(text, MessageKind::Warning); });
    };
    bind(*m_taskLinks, tasks, "Title", Title);
    bind(*m_taskLinks, tasks, "AssignedTo", AssignedTo);
    bind(*m_taskLinks, tasks, "Status", Status);
    bind(*m_taskLinks, tasks, "Priority", Priority);
    bind(*m_taskLinks, tasks, "EstComplDate", EstComplDate);
    bind(*m_taskLinks, tasks, "Working", DBCheckBox1);
    bind(*m_taskLinks, tasks, "Due", Due);
    bind(*m_taskLinks, tasks, "Project", Project);
    bind(*m_taskLinks, tasks, "Description", Description);
    bind(*m_projectLinks, projects, "Title", ProjectTitle);
    bind(*m_projectLinks, projects, "AssignedTo", ProjectOwner);
    bind(*m_projectLinks, projects, "Status", ProjectStatus);
    bind(*m_projectLinks, projects, "StartDate", ProjectStart);
    bind(*m_projectLinks, projects, "DueDate", ProjectDue);
    bind(*m_projectLinks, projects, "DateComplete", ProjectComplete);

    const records::Choices statuses = records::statusChoices(m_dm.EDBDatabase1);
    bindGridEditors();
    m_taskLinks->find(Status)->setLookup(statuses.ids, statuses.names);
    m_gridLinks->find(GridStatus)->setLookup(statuses.ids, statuses.names);
    m_projectLinks->find(ProjectStatus)->setLookup(statuses.ids, statuses.names);
    reloadUserChoices();
    reloadProjectChoices();
    taskRecordChanged();
    m_projectLinks->refreshAll();
}

void TMain::reloadUserChoices() {
    const records::Choices users = records::userChoices(m_dm.EDBDatabase1);
    m_taskLinks->find(AssignedTo)->setLookup(users.ids, users.names);
    m_gridLinks->find(GridAssignedTo)->setLookup(users.ids, users.names);
    m_projectLinks->find(ProjectOwner)->setLookup(users.ids, users.names);
}

void TMain::reloadProjectChoices() {
    // A task can leave every project again, as it can be created without one.
    QList<controls::TreeComboBox::Item> items{
        {controls::TreeComboBox::NoKey, controls::TreeComboBox::NoKey, QStringLiteral("(no project)")}};
    for (const records::ProjectChoice& p : records::projectChoices(m_dm.EDBDatabase1))
        items.append({p.id, p.parent, p.title});
    Project->setItems(items);
    GridProject->setItems(items);
    m_taskLinks->find(Project)->refresh();
    m_gridLinks->find(GridProject)->refresh();
}

void TMain::taskRecordChanged() {
    if (!m_taskLinks)
        return;
    m_taskLinks->refreshAll();
    m_gridLinks->refreshAll();
    engine::TableDataset& tasks = m_dm.ETasks;
    const bool row = tasks.active() && tasks.hasRecord();
    DBEdit1->setText(
        row ? records::ShortDateText(tasks.fieldByName(QStringLiteral("DateComplete")).asDateTime())
            : QString());
    const qint64 id = row ? tasks.fieldByName(QStringLiteral("ID")).asInteger() : 0;
    DBText7->setText(row && id > 0 ? QString::number(id) : QString());
    m_predRows->reload(m_dm.EPredecessors);
    m_succRows->reload(m_dm.ESuccessors);
    TaskHistory.rows->reload(m_dm.EActivity);
    if (TaskHistory.rows->rowCount() > 0)
        HistoryGrid->setCurrentIndex(TaskHistory.rows->index(0, 0));
    else
        ZActivityAfterScroll(-1);
    updateNavigators();
}

void TMain::showHistoryRow(HistoryPane& pane, int row) {
    const QString changes = pane.showFields(row);
    if (&pane == &ProjectHistory)
        showProjectChanges(changes);
    else
        pane.changes->setText(changes);
}

void TMain::ZActivityAfterScroll(int row) {
    showHistoryRow(TaskHistory, row);
}

void TMain::reloadProjectHistory() {
    m_reloadingProjectHistory = true;
    ProjectHistory.rows->reload(m_dm.EProjectActivity);
    m_reloadingProjectHistory = false;
    if (ProjectHistory.rows->rowCount() > 0)
        ProjectHistory.grid->setCurrentIndex(ProjectHistory.rows->index(0, 0));
    else
        showHistoryRow(ProjectHistory, -1);
}

void TMain::showProjectChanges(const QString& changes) {
    if (!m_reloadingProjectHistory)
        ProjectChanges->setText(changes);
}

void TMain::updateNavigators() {
    const bool task = m_dm.ETasks.editing();
    TaskPost->setEnabled(task);
    TaskCancel->setEnabled(task);
    const bool project = m_dm.EProjects.editing();
    ProjectPost->setEnabled(project);
    ProjectCancel->setEnabled(project);
}

QString TMain::historyComment() const {
    return HistoryComment->text();
}

void TMain::setHistoryComment(bool enabled) {
    HistoryComment->clear();
    HistoryComment->setEnabled(enabled);
    updateNavigators();
}

bool TMain::projectFormShown() const {
    return ProjectForm && ProjectForm->isVisible();
}

QString TMain::projectHistoryComment() const {
    return projectFormShown() ? ProjectForm->historyCommentText() : ProjectHistoryComment->text();
}

void TMain::setProjectHistoryComment(bool enabled) {
    ProjectHistoryComment->clear();
    ProjectHistoryComment->setEnabled(enabled && isVisible());
    if (ProjectForm)
        ProjectForm->setHistoryComment(enabled);
    updateNavigators();
}

void TMain::SynchNode() {
    const NodeId node = TaskTree->focusedNode();
    if (node == NoNode || !TaskStore->record(node).isTask())
        return;
    engine::TableDataset& tasks = m_dm.ETasks;
    if (!tasks.active() || !tasks.hasRecord())
        return;
    TaskNodeData& r = TaskStore->record(node);
    r.ID = tasks.state() == engine::DatasetState::Insert && tasks.fieldByName(QStringLiteral("ID")).isNull()
               ? 0
               : tasks.fieldByName(QStringLiteral("ID")).asInteger();
    r.Title = Title->text();
    r.AssignedName = AssignedTo->currentText();
    r.Status = qint16(tasks.fieldByName(QStringLiteral("Status")).asInteger());
    r.Working = DBCheckBox1->isChecked();
    r.Due = Due->dateTime();
    r.EstComplDate = EstComplDate->dateTime();
    r.Priority = qint16(Priority->value());
    r.Project = qint32(Project->key());
    // The tree shows no project title for a task without one, as a load does.
    r.ProjectTitle = Project->key() == controls::TreeComboBox::NoKey ? QString() : Project->text();
    TaskStore->nodeChanged(node);
}

void TMain::observeDataModule() {
    DataEvents* e = &m_dm.events();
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
    connect(e, &DataEvents::projectHistoryMoved, this, &TMain::showProjectChanges);
    m_dm.setCommentSources([this] { return historyComment(); }, [this] { return projectHistoryComment(); });
    m_dm.setDetailsShown(true);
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
        if (m_taskLinks)
            m_taskLinks->refreshAll();
        Title->setFocus();
        Title->selectAll();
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
    m_projectLinks->refreshAll();
    const NodeId node = TaskTree->focusedNode();
    if (projectFormShown()) {
        ProjectForm->projectStored();
    } else if (node != NoNode && !TaskStore->record(node).isTask()) {
        TaskStore->record(node).Title = title;
        TaskStore->record(node).Project = qint32(id);
        TaskStore->nodeChanged(node);
    }
    reloadProjectChoices();
    reloadProjectHistory();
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
    m_projectLinks->refreshAll();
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
    if (&ds == &m_dm.EProjects)
        m_projectLinks->refreshAll();
    updateNavigators();
}

bool TMain::DialogKey(int key) {
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (enter && m_dm.ETasks.editing()) {
        postOrReport(m_dm.ETasks);
        return true;
    }
    if (enter && m_dm.EProjects.editing()) {
        postOrReport(m_dm.EProjects);
        return true;
    }
    if (key == Qt::Key_Escape && m_dm.ETasks.editing()) {
        cancelOrReport(m_dm.ETasks);
        return true;
    }
    if (key == Qt::Key_Escape && m_dm.EProjects.editing()) {
        cancelOrReport(m_dm.EProjects);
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
