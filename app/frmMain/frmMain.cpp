#include "frmMain/frmMain.h"

#include "BuildSettings.h"
#include "commands/ExportCommand.h"
#include "controls/Accessibility.h"
#include "controls/CellEditors.h"
#include "controls/DateEdit.h"
#include "controls/Dialogs.h"
#include "controls/FieldLink.h"
#include "dm/SortKey.h"
#include "dm/TitleFilter.h"
#include "dm/TreePlaces.h"
#include "engine/DateTimeNumber.h"
#include "frmDelete/frmDelete.h"
#include "frmLegend/frmLegend.h"
#include "frmMain/FilterBar.h"
#include "frmMain/HistoryPage.h"
#include "frmMain/ProjectInfoPage.h"
#include "frmMain/QuickFilter.h"
#include "frmMain/TaskInfoPage.h"
#include "frmPrint/frmPrint.h"
#include "frmProjects/frmProjects.h"
#include "frmSaveView/frmSaveView.h"
#include "frmScratchPad/frmScratchPad.h"
#include "frmSort/frmSort.h"
#include "frmSplash/frmSplash.h"
#include "frmUsers/frmUsers.h"
#include "os/Os.h"
#include "records/Users.h"
#include "widgets/DialogHost.h"
#include "widgets/TaskIcon.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QScopeGuard>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

using controls::Dialogs;
using controls::MsgKind;
using controls::NodeId;
using controls::NoNode;

namespace {
const int kRefreshInterval = 600000;
} // namespace

TMain::TMain(AppContext& app, QWidget* parent) : QMainWindow(parent), m_app(app), m_dm(app.data()) {
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QStringLiteral("Vorrel"));
    controls::installAccessibility();
    resize(1000, 640);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kRefreshInterval);
    connect(Timer1, &QTimer::timeout, this, &TMain::Timer1Timer);
    buildMenus();
    buildLayout();
    buildCommands();
    SortForm = new TSortForm(this);
    applyViewSettings();
}

TMain::~TMain() {
    // A window of its own rather than a child, so that its controls keep their own names.
    delete ProjectForm;
    delete ScratchPad;
    // Top-level windows of their own, like the projects window.
    delete PrintForm;
    delete UserForm;
    delete DeleteForm;
    // Nothing reaches the window once its parts are going.
    if (QObject::disconnect(&m_dm.events(), nullptr, this, nullptr)) {
        m_dm.setCommentSources({}, {});
        m_dm.setDetailsShown(false);
    }
}

void TMain::buildMenus() {
    m_menus = new MainMenus(menuBar(), this);
    connect(m_menus, &MainMenus::triggered, this, &TMain::runCommand);
    connect(m_menus, &MainMenus::enabledStatesWanted, this, [this] { m_menus->updateEnabled(menuFacts()); });
    connect(m_menus, &MainMenus::viewMenuOpening, this, &TMain::View1Click);
    connect(m_menus, &MainMenus::autoRefreshToggled, this, &TMain::applyAutoRefresh);
    connect(m_menus, &MainMenus::dueRemindersToggled, this, &TMain::applyDueReminders);
    connect(m_menus, &MainMenus::savedViewChosen, this, &TMain::SavedViewClick);
}

void TMain::buildLayout() {
    auto* central = new QWidget;
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(6, 6, 6, 0);

    m_filterBar = new FilterBar(m_app, this);
    connect(m_filterBar, &FilterBar::filterChanged, this, &TMain::LoadTaskList);
    outer->addWidget(m_filterBar);
    outer->addLayout(buildViewTabs());

    MainSplitter = new QSplitter(Qt::Horizontal);
    MainSplitter->setObjectName(QStringLiteral("MainSplitter"));
    MainSplitter->addWidget(buildTaskTree());
    MainSplitter->addWidget(buildDetailPages());
    MainSplitter->setStretchFactor(0, 1);
    MainSplitter->setStretchFactor(1, 0);
    MainSplitter->setSizes({660, 330});
    outer->addWidget(MainSplitter, 1);
    setCentralWidget(central);
    buildStatusBar();
}

// The view tabs, and the status icons' legend at their right.
QHBoxLayout* TMain::buildViewTabs() {
    TabControl1 = new QTabBar;
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    TabControl1->addTab(QStringLiteral("To-Do View"));
    TabControl1->addTab(QStringLiteral("Project View"));
    TabControl1->setAccessibleName(QStringLiteral("View"));
    connect(TabControl1, &QTabBar::currentChanged, this, [this] { TabControl1Change(); });
    auto* tabRow = new QHBoxLayout;
    tabRow->addWidget(TabControl1, 1);
    m_quickFilter = new QuickFilter;
    tabRow->addWidget(m_quickFilter);
    Panel2 = new QWidget;
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* panel2Layout = new QHBoxLayout(Panel2);
    panel2Layout->setContentsMargins(4, 0, 4, 0);
    Image1 = new LegendTrigger(Panel2);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAnchorWidget(Panel2);
    Legend = Image1->legend();
    panel2Layout->addWidget(Image1);
    tabRow->addWidget(Panel2);
    return tabRow;
}

QWidget* TMain::buildTaskTree() {
    TaskStore = new TaskTreeStore(8, this);
    TaskStore->setHeaders({QStringLiteral("Project/Task"), QStringLiteral("Status"),
                           QStringLiteral("Priority"), QStringLiteral("Working"),
                           QStringLiteral("Assigned To"), QStringLiteral("Est. Compl. Date"),
                           QStringLiteral("Due"), QStringLiteral("Project")});
    m_titleFilter = std::make_unique<TitleFilter>(*TaskStore);
    TaskTree = new controls::TreeGrid(TaskStore);
    TaskTree->setObjectName(QStringLiteral("TaskTree"));
    TaskTree->setAccessibleName(QStringLiteral("Tasks"));
    connect(TaskTree, &controls::TreeGrid::focusChanged, this, &TMain::TaskTreeFocusChanged);
    connect(TaskTree, &controls::TreeGrid::focusChanging, this, &TMain::TaskTreeFocusChanging);
    connect(TaskTree, &controls::TreeGrid::nodeCollapsed, this, &TMain::TaskTreeCollapsed);
    {
        int col = 0;
        for (int width : {260, 80, 55, 60, 110, 100, 85, 120})
            TaskTree->header()->resizeSection(col++, width);
    }
    connect(m_quickFilter, &QLineEdit::textChanged, this, &TMain::applyQuickFilter);
    connect(m_quickFilter, &QuickFilter::leave, this, [this] { TaskTree->setFocus(Qt::OtherFocusReason); });
    // The titles are folded while the user starts to type, not at the first key.
    connect(m_quickFilter, &QuickFilter::entered, this, [this] { m_titleFilter->prepare(); });
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(find, &QShortcut::activated, this, [this] {
        m_quickFilter->setFocus(Qt::ShortcutFocusReason);
        m_quickFilter->selectAll();
    });
    m_cells = std::make_unique<TaskTreeCells>(m_dm, *TaskTree, *TaskStore);
    m_cells->dialogKey = [this](int key) { return DialogKey(key); };
    connect(m_cells.get(), &TaskTreeCells::editorLeft, this, &TMain::SynchNode);
    connect(m_cells.get(), &TaskTreeCells::writeFailed, this,
            [this](const QString& text) { showMessage(text, MessageKind::Warning); });
    connect(m_cells.get(), &TaskTreeCells::written, this, [this] { m_taskInfo->refreshFields(); });
    return TaskTree;
}

// The pages of the focused node: none, a task's or a project's.
QWidget* TMain::buildDetailPages() {
    NoTask = new QStackedWidget;
    NoTask->setObjectName(QStringLiteral("NoTask"));
    auto* nothing = new QLabel(QStringLiteral("(no task selected)"));
    nothing->setObjectName(QStringLiteral("NoTaskLabel"));
    nothing->setAlignment(Qt::AlignCenter);
    NoTask->addWidget(nothing);

    TaskDetails = new QTabWidget;
    TaskDetails->setObjectName(QStringLiteral("TaskDetails"));
    m_taskInfo = new TaskInfoPage(m_dm);
    TaskDetails->addTab(m_taskInfo, QStringLiteral("Task Info"));
    m_cessorPage = new CessorPage(m_app, *this);
    TaskDetails->addTab(m_cessorPage, QStringLiteral("Predecessors/Successors"));
    m_taskHistory = new HistoryPage(HistoryPage::Of::Task);
    TaskDetails->addTab(m_taskHistory, QStringLiteral("History"));
    NoTask->addWidget(TaskDetails);

    ProjectPages = new QTabWidget;
    ProjectPages->setObjectName(QStringLiteral("ProjectPages"));
    m_projectInfo = new ProjectInfoPage(m_dm);
    ProjectPages->addTab(m_projectInfo, QStringLiteral("Project Info"));
    m_projectHistory = new HistoryPage(HistoryPage::Of::Project);
    ProjectPages->addTab(m_projectHistory, QStringLiteral("History"));
    connectDetailPages();
    NoTask->addWidget(ProjectPages);
    return NoTask;
}

void TMain::buildStatusBar() {
    StatusPanel0 = new QLabel;
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setTextFormat(Qt::PlainText);
    StatusPanel1 = new QLabel;
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel1->setTextFormat(Qt::PlainText);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->addWidget(StatusPanel0, 1);
    statusBar()->addPermanentWidget(StatusPanel1);
}

bool TMain::FormCreate() {
    // Gone with the window's creation however it ends, an engine error included.
    const std::unique_ptr<TSplash> splash(new TSplash);
    splash->showAsSplash();

    TaskDetails->setCurrentIndex(0);
    ProjectPages->setCurrentIndex(0);

    settingsFileName = os::settingsFilePath();
    m_settingsFileExisted = QFileInfo::exists(settingsFileName);
    if (m_settingsFileExisted) {
        QString error;
        if (!settingsList.loadFromFile(settingsFileName, &error)) {
            // Defaults for this run; the file stays as it is rather than being overwritten at close.
            m_settingsUnreadable = true;
            m_settingsFileExisted = false;
            settingsList.clear();
            Dialogs::message(
                error + QStringLiteral("\n\nDefault settings are used for this session and the file is "
                                       "left unchanged."),
                MsgKind::Warning, this);
        }
    }
    SortFieldList.clear();

    if (!identifyUser())
        return false;
    SaveViewDialog = new TSaveViewDialog(this);
    loadSavedViews();
    // The filters start as the pickers would set them: this user, open and paused tasks, all projects,
    // unless the settings say otherwise.
    m_filterBar->readFilter(settingsList, FilterBar::Filter::Users, {m_app.session().user.id});
    m_filterBar->readFilter(settingsList, FilterBar::Filter::Statuses, {1, 3});
    m_filterBar->readFilter(settingsList, FilterBar::Filter::Projects, {});

    bindDetailControls();
    ProjectForm = new TProjectForm(m_app, this);
    // The projects may have changed their titles, places and statuses.
    connect(ProjectForm, &QDialog::finished, this, [this] { LoadTaskList(); });
    restoreProjectFormLayout(settingsList);
    ScratchPad = new TScratchPad(m_app);
    PrintForm = new TPrintForm(m_app, this);
    DeleteForm = new TDeleteForm(m_app, this);
    // Purged tasks and changed users show at once.
    connect(DeleteForm, &QDialog::finished, this, [this] { LoadTaskList(); });
    UserForm = new TUserForm(m_app, this);
    UserForm->FormCreate(settingsList);
    connect(UserForm, &QDialog::finished, this, [this] {
        reloadUserChoices();
        LoadTaskList();
    });
    const bool projectAdmin = m_menus->projectAdmin();
    m_projectInfo->setFieldsEnabled(projectAdmin);
    applyAutoRefresh(m_menus->autoRefresh());

    while (splash->isVisible()) {
        QApplication::processEvents();
        QThread::msleep(125);
    }
    return true;
}

bool TMain::identifyUser() {
    if (const std::optional<QString> refusal = m_app.signIn(records::currentLogin())) {
        Dialogs::message(*refusal, MsgKind::Error, this);
        return false;
    }
    const records::LoginUser& user = m_app.session().user;
    m_menus->setRights(user.projectAdmin, user.administrator);
    return true;
}

void TMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TMain::FormShow() {
    if (m_settingsFileExisted) {
        // The first load focuses the first node, not whatever row the task table opened on.
        m_inFormShow = true;
        const auto done = qScopeGuard([this] { m_inFormShow = false; });
        RestoreView(settingsList);
        readReminderMemory();
        reportUnreadable(settingsList, QStringLiteral("the settings file \"%1\"").arg(settingsFileName));
    } else {
        SortFieldList = {QStringLiteral("Priority=N"), QStringLiteral("Title=N")};
        m_filterBar->clearUserCaption();
    }
    TaskTree->setFocus();
    remindOfDueTasks();
}

void TMain::closeEvent(QCloseEvent* event) {
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

bool TMain::FormClose() {
    // Closing the window must not throw away what is being typed: an edit that cannot be saved
    // keeps the window open (the reason has been shown), and Esc discards it.
    if (!postOrReport(m_dm.ETasks) || !postOrReport(m_dm.EProjects))
        return false;
    if (m_settingsUnreadable)
        return true;
    SaveView(settingsList);
    keepReminderMemory();
    QString error;
    if (!settingsList.saveToFile(settingsFileName, &error))
        Dialogs::message(error, MsgKind::Warning, this);
    return true;
}

void TMain::applyViewSettings() {
    const bool projectView = TabControl1->currentIndex() == 1;
    TaskTree->setRootIsDecorated(projectView);
    TaskTree->setColumnVisible(ColProject, !projectView);
    TaskTree->setDragEnabled(projectView);
}

void TMain::TabControl1Change() {
    // A pending edit is saved before the view changes; one that cannot be saved keeps the view.
    if (!postOrReport(m_dm.ETasks)) {
        const QSignalBlocker block(TabControl1);
        TabControl1->setCurrentIndex(m_loadedTab);
        return;
    }
    m_loadedTab = TabControl1->currentIndex();
    applyViewSettings();
    LoadTaskList();
    TaskTreeFocusChanged(TaskTree->focusedNode(), TaskTree->focusedColumn());
}

void TMain::LoadTaskList() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct CursorBack {
        ~CursorBack() { QApplication::restoreOverrideCursor(); }
    } cursorBack;
    // A reload must not throw away what is being typed, nor go on past a save that failed.
    if (!postOrReport(m_dm.ETasks))
        return;
    qint64 refocus = -1;
    if (isVisible() && !m_inFormShow && m_dm.ETasks.active() && m_dm.ETasks.hasRecord())
        refocus = m_dm.ETasks.fieldByName(QStringLiteral("ID")).asInteger();
    const bool projectView = TabControl1->currentIndex() == 1;
    QList<qint32> expanded;
    if (projectView)
        for (NodeId n : TaskStore->expandedNodes())
            expanded << TaskStore->record(n).Project;

    const TaskListCounts counts =
        BuildTaskTree(m_dm, *TaskStore, projectView, m_filterBar->filters(), SortFieldList, expanded);

    // A node id from before the reload may now stand for another task: only a found task counts.
    // The parents stay as the load left them: a task inside "Unassigned Tasks" keeps it closed.
    const bool refocused = FindNode(true, refocus, controls::Reveal::KeepCollapsed) != NoNode;
    m_loadedStatus =
        projectView
            ? QStringLiteral("%1 tasks retrieved in %2 projects.  ").arg(counts.tasks).arg(counts.projects)
            : QStringLiteral("%1 tasks retrieved.").arg(counts.tasks);
    m_loadedTasks = counts.tasks;
    showListStatus();
    if (!refocused) {
        const NodeId first = TaskStore->firstNode();
        if (first != NoNode)
            TaskTree->setFocusedNode(first, std::max(TaskTree->focusedColumn(), 0));
        else
            TaskTreeFocusChanged(NoNode, 0);
    }
    emit taskListLoaded();
}

// The loaded tree narrowed to what the quick filter keeps, without a reload. The focus stays on its
// task when that is kept, or moves to the nearest task that is.
void TMain::applyQuickFilter() {
    const NodeId before = TaskTree->focusedNode();
    const int column = std::max(TaskTree->focusedColumn(), 0);
    m_titleFilter->setText(m_quickFilter->text());
    if (m_titleFilter->active())
        TaskStore->setFilter([this](NodeId n) { return m_titleFilter->keeps(n); });
    else
        TaskStore->setFilter({});
    showListStatus();
    if (before != NoNode && TaskStore->isShown(before)) {
        TaskTree->scrollTo(TaskTree->currentIndex());
        return;
    }
    const NodeId nearest = before == NoNode ? TaskStore->firstNode() : nearestShownTask(before);
    if (nearest != NoNode && TaskStore->isShown(nearest))
        TaskTree->setFocusedNode(nearest, column);
    else
        TaskTreeFocusChanged(NoNode, 0);
}

// What was loaded, and while the quick filter narrows it, how much of it shows.
void TMain::showListStatus() {
    if (!m_titleFilter->active()) {
        StatusPanel0->setText(m_loadedStatus);
        return;
    }
    // The filter keeps tasks only; their projects show as the way to them.
    StatusPanel0->setText(QStringLiteral("%1 of %2 tasks match the quick filter.")
                              .arg(TaskStore->keptCount())
                              .arg(m_loadedTasks));
}

NodeId TMain::nearestShownTask(NodeId node) const {
    const auto kept = [this](NodeId n) { return TaskStore->isShown(n) && TaskStore->record(n).isTask(); };
    for (NodeId n = TaskStore->nextNode(node); n != NoNode; n = TaskStore->nextNode(n))
        if (kept(n))
            return n;
    for (NodeId n = TaskStore->previousNode(node); n != NoNode; n = TaskStore->previousNode(n))
        if (kept(n))
            return n;
    return NoNode;
}

NodeId TMain::FindNode(bool select, qint64 id, controls::Reveal reveal) {
    const NodeId node = FindTaskNode(*TaskStore, id);
    if (node != NoNode && select) {
        TaskTree->setFocusedNode(node, std::max(TaskTree->focusedColumn(), 0), reveal);
        engine::TableDataset& tasks = m_dm.ETasks;
        // The focus has usually moved the row already.
        if (!tasks.hasRecord() || tasks.fieldByName(QStringLiteral("ID")).asInteger() != id)
            tasks.locate(QStringLiteral("ID"), id);
    }
    return node;
}

NodeId TMain::FindProjectNode(qint32 projectId) const {
    return ::FindProjectNode(*TaskStore, projectId);
}

void TMain::showDetailPages(NodeId node) {
    if (node == NoNode || TaskStore->record(node).isUnassigned())
        NoTask->setCurrentIndex(0);
    else if (TaskStore->record(node).isTask())
        NoTask->setCurrentIndex(1);
    else
        NoTask->setCurrentIndex(2);
}

void TMain::TaskTreeFocusChanging(NodeId oldNode, int, NodeId newNode, int, bool* allow) {
    *allow = true;
    if (oldNode == newNode || m_discardingNode)
        return;
    engine::TableDataset& tasks = m_dm.ETasks;
    engine::TableDataset& projects = m_dm.EProjects;
    const bool oldExists = oldNode != NoNode && TaskStore->isValid(oldNode);
    // While a new row is being inserted, only leaving its own node saves it.
    if (tasks.state() == engine::DatasetState::Insert && oldExists) {
        const engine::Field& id = tasks.fieldByName(QStringLiteral("ID"));
        if ((id.isNull() ? 0 : id.asInteger()) != TaskStore->record(oldNode).ID)
            return;
    }
    if (projects.state() == engine::DatasetState::Insert && oldExists) {
        const engine::Field& id = projects.fieldByName(QStringLiteral("ID"));
        if ((id.isNull() ? 0 : id.asInteger()) != TaskStore->record(oldNode).Project)
            return;
    }
    // Leaving a task with unsaved changes saves them, journal and all. If that fails the focus
    // stays, so that the user can see what was not saved and try again or press Esc.
    if (tasks.state() == engine::DatasetState::Edit ||
        (tasks.state() == engine::DatasetState::Insert && InsertAnchor != NoNode))
        *allow = postOrReport(tasks);
    if (*allow && projects.editing())
        *allow = postOrReport(projects);
}

TMain::RowFound TMain::followFocus(engine::TableDataset& ds, qint64 id, bool sameNode) {
    if (!ds.active())
        return RowFound::Yes;
    const bool onRow = ds.hasRecord() && ds.fieldByName(QStringLiteral("ID")).asInteger() == id;
    // Another column of the same node, or the row being edited: nothing to read again.
    if (onRow && (sameNode || ds.editing()))
        return RowFound::Yes;
    // Every newly focused node reads its row again, even the one the table already stands on (the
    // first task after start-up): its lists follow, and a row removed elsewhere is noticed.
    try {
        return ds.locate(QStringLiteral("ID"), id) ? RowFound::Yes : RowFound::Gone;
    } catch (const engine::EngineError& e) {
        showMessage(e.message(), MessageKind::Error);
        return RowFound::Failed;
    }
}

void TMain::showRowGone(const QString& what) {
    // The panel must not show, and let the user change, whatever row the table stayed on.
    NoTask->setCurrentIndex(0);
    StatusPanel0->setText(QStringLiteral("This %1 no longer exists.  Refresh the view (Ctrl+R).").arg(what));
}

void TMain::TaskTreeFocusChanged(NodeId node, int) {
    m_cells->hideEditors();
    const bool sameNode = std::exchange(m_shownNode, node) == node;
    if (m_dm.ETasks.state() == engine::DatasetState::Insert)
        return;
    showDetailPages(node);
    if (node == NoNode)
        return;
    const TaskNodeData& r = TaskStore->record(node);
    if (r.isTask()) {
        const RowFound found = followFocus(m_dm.ETasks, r.ID, sameNode);
        if (found == RowFound::Gone)
            showRowGone(QStringLiteral("task"));
        else if (found == RowFound::Failed)
            NoTask->setCurrentIndex(0);
        else
            m_cells->openFocused();
    } else if (r.isProject()) {
        const RowFound found = followFocus(m_dm.EProjects, r.Project, sameNode);
        if (found == RowFound::Gone)
            showRowGone(QStringLiteral("project"));
        else if (found == RowFound::Failed)
            NoTask->setCurrentIndex(0);
        if (found != RowFound::Yes || sameNode)
            return;
        m_projectInfo->refresh();
        m_projectHistory->reload(m_dm.EProjectActivity);
        updateNavigators();
    }
}

void TMain::TaskTreeCollapsed(NodeId) {
    m_cells->hideEditors();
}

void TMain::Sort1Click() {
    if (SortForm->execute(SortFieldList) == QDialog::Accepted)
        LoadTaskList();
}

void TMain::Print1Click() {
    // The dialog shows and keeps the options of the settings record.
    PrintForm->setOptions(PrintOptions);
    PrintForm->Print1Click(
        {TaskStore, TaskTree, TabControl1->currentIndex() == 1, [this] { return postOrReport(m_dm.ETasks); },
         [this] { TaskTreeFocusChanged(TaskTree->focusedNode(), TaskTree->focusedColumn()); }});
    PrintOptions = PrintForm->options();
}

void TMain::Export1Click() {
    if (postOrReport(m_dm.ETasks))
        ExportCommand::Export1Click(*TaskStore, this);
}

void TMain::ExportCalendar1Click() {
    if (postOrReport(m_dm.ETasks))
        ExportCommand::ExportCalendar1Click(*TaskStore, m_dm, this);
}

void TMain::Exit1Click() {
    close();
}

void TMain::Refresh1Click() {
    LoadTaskList();
    remindOfDueTasks();
}

void TMain::applyAutoRefresh(bool on) {
    if (on)
        Timer1->start();
    else
        Timer1->stop();
    StatusPanel1->setText(on ? QStringLiteral("Auto Refresh: On") : QStringLiteral("Auto Refresh: Off"));
}

void TMain::Timer1Timer() {
    // Most needed while the window is in the background, where the list is left as it is.
    remindOfDueTasks();
    if (m_dm.ETasks.editing() || m_dm.EProjects.editing() || QApplication::activeWindow() != this)
        return;
    LoadTaskList();
}

void TMain::View1Click() {
    m_menus->setAutoRefresh(Timer1->isActive());
}

void TMain::VorrelHelp1Click() {
    const QString manual = os::programFolder() + QStringLiteral("/VorrelUserManual.pdf");
    if (!QFileInfo::exists(manual)) {
        Dialogs::message(QStringLiteral("The user manual %1 cannot be found.").arg(manual), MsgKind::Warning,
                         this);
        return;
    }
    if (!os::shellOpen(manual))
        Dialogs::message(QStringLiteral("No program could be started to open %1.").arg(manual),
                         MsgKind::Warning, this);
}

void TMain::VorrelForums1Click() {
    const QString forum = QStringLiteral(VORREL_FORUM_URL);
    if (!os::shellOpen(forum))
        Dialogs::message(QStringLiteral("No program could be started to open %1.").arg(forum),
                         MsgKind::Warning, this);
}

void TMain::AboutVorrel1Click() {
    TSplash about(this);
    about.showAsAbout();
}

const QList<qint64>& TMain::userFilter() const {
    return m_filterBar->userFilter();
}

const QList<qint64>& TMain::statusFilter() const {
    return m_filterBar->statusFilter();
}

const QList<qint64>& TMain::projectFilter() const {
    return m_filterBar->projectFilter();
}

void TMain::showMessage(const QString& text, MessageKind kind) {
    ShowDataModuleMessage(text, kind, this);
}

void TMain::AssignPredecessorClick() {
    m_cessorPage->AssignPredecessorClick();
}

void TMain::AssignSuccessorClick() {
    m_cessorPage->AssignSuccessorClick();
}

void TMain::CreateNewPredecessorClick() {
    m_cessorPage->CreateNewPredecessorClick();
}

void TMain::CreateNewSuccessorClick() {
    m_cessorPage->CreateNewSuccessorClick();
}

TaskFilters TMain::taskFilters() const {
    return {userFilter(), statusFilter(), projectFilter()};
}

bool TMain::focusTaskNode(qint64 id) {
    return FindNode(true, id) != NoNode;
}

void TMain::recalcTaskNode(qint64 id) {
    const NodeId node = FindNode(false, id);
    if (node == NoNode)
        return;
    CalcDependencyState(m_dm, TaskStore->record(node));
    TaskStore->nodeChanged(node);
}

NodeId TMain::addNewTaskNode() {
    // The new node goes where "Insert Task" would put it, and stays there until the next load.
    m_quickFilter->clear();
    NodeId focused = TaskTree->focusedNode();
    TaskStore->setAutoSort(false);
    if (focused == NoNode && TabControl1->currentIndex() == 1)
        focused = TaskStore->firstNode();
    const NodeId added = AddNewTaskNode(*TaskStore, focused);
    // A task node that holds no stored task yet: cancelling the insert removes it again.
    TaskStore->record(added).ID = 0;
    return added;
}

void TMain::removeTaskNode(NodeId node) {
    TaskStore->removeNode(node);
}

void TMain::focusNewTaskNode(NodeId node) {
    // The node is filled from the panel after the post: the panel must show the title.
    m_taskInfo->links().find(QStringLiteral("Title"))->refresh();
    TaskTree->setFocusedNode(node, 0);
}

void TMain::linkedTaskGivenUp(qint64 current) {
    updateNavigators();
    InsertAnchor = FindNode(false, current);
    cancelOrReport(m_dm.ETasks);
    InsertAnchor = NoNode;
}

void TMain::linkedTaskStored() {
    updateNavigators();
    SynchNode();
}

void TMain::editNewTaskTitle() {
    // The user types the real title at once.
    NoTask->setCurrentIndex(1);
    TaskDetails->setCurrentIndex(0);
    m_taskInfo->focusTitle();
}
