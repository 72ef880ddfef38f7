/*
 * Builds the main window's menu bar (File, Edit, View, Projects, Administration, Help) and the
 * task tree's popup, and wires most items through command() so each choice arrives as
 * triggered(Command). Enabled states are set only on demand: when "&Edit" or the popup is about to
 * open, enabledStatesWanted() asks the window to call updateEnabled() with Facts about the focused
 * node. The user's rights are held as the visibility of the "&Projects" and "&Administration"
 * menus, and projectAdmin() reads them back from there. Auto refresh and due reminders are
 * checkable items reporting through their own signals, and "Saved &Views" entries carry their
 * titles in their data.
 */
#include "frmMain/MainMenus.h"

#include "commands/ExportCommand.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

// Parented to window, so the menus object goes with it. buildPopup() must come after
// buildEditMenu(), since it copies InsertTask1's and DeleteTask1's shortcuts.
MainMenus::MainMenus(QMenuBar* bar, QWidget* window) : QObject(window) {
    setObjectName(QStringLiteral("MainMenus"));
    buildFileMenu(bar);
    buildEditMenu(bar);
    buildViewMenu(bar);
    buildProjectAndAdminMenus(bar);
    buildPopup(window);
}

// The Command is captured by value, so two items may send the same one: "Add Task" in the popup
// and "&Insert Task" in "&Edit" both send InsertTask.
QAction* MainMenus::command(QMenu* menu, const QString& text, const char* name, Command id) {
    QAction* a = menu->addAction(text);
    a->setObjectName(QLatin1String(name));
    connect(a, &QAction::triggered, this, [this, id] { emit triggered(id); });
    return a;
}

void MainMenus::buildFileMenu(QMenuBar* bar) {
    File1 = bar->addMenu(QStringLiteral("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    Print1 = command(File1, QStringLiteral("&Print..."), "Print1", Command::Print);
    Export1 = command(File1, QStringLiteral("&Export"), "Export1", Command::Export);
    // The same hint serves as status tip and tool tip, converted from ExportCommand's Latin-1
    // constant.
    Export1->setStatusTip(QString::fromLatin1(ExportCommand::kHint));
    Export1->setToolTip(QString::fromLatin1(ExportCommand::kHint));
    ExportCalendar1 =
        command(File1, QStringLiteral("Export &Calendar..."), "ExportCalendar1", Command::ExportCalendar);
    ExportCalendar1->setStatusTip(QString::fromLatin1(ExportCommand::kCalendarHint));
    ExportCalendar1->setToolTip(QString::fromLatin1(ExportCommand::kCalendarHint));
    File1->addSeparator();
    Exit1 = command(File1, QStringLiteral("E&xit"), "Exit1", Command::Exit);
}

void MainMenus::buildEditMenu(QMenuBar* bar) {
    Edit1 = bar->addMenu(QStringLiteral("&Edit"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    InsertTask1 = command(Edit1, QStringLiteral("&Insert Task"), "InsertTask1", Command::InsertTask);
    // The Insert key, and Ctrl+Delete on the next item, are the keys the popup only displays.
    InsertTask1->setShortcut(QKeySequence(Qt::Key_Insert));
    DeleteTask1 = command(Edit1, QStringLiteral("&Delete Task"), "DeleteTask1", Command::DeleteTask);
    DeleteTask1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    Edit1->addSeparator();
    AddProject2 = command(Edit1, QStringLiteral("Add Project"), "AddProject2", Command::AddProject);
    DeleteProject2 =
        command(Edit1, QStringLiteral("Delete Project"), "DeleteProject2", Command::DeleteProject);
    Edit1->addSeparator();
    FindTasks1 = command(Edit1, QStringLiteral("&Find Tasks..."), "FindTasks1", Command::FindTasks);
    FindTasks1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    connect(Edit1, &QMenu::aboutToShow, this, &MainMenus::enabledStatesWanted);
}

void MainMenus::buildViewMenu(QMenuBar* bar) {
    View1 = bar->addMenu(QStringLiteral("&View"));
    View1->setObjectName(QStringLiteral("View1"));
    // viewMenuOpening() is emitted first so the window can set the auto refresh check before the
    // menu shows; "Saved &Views" is disabled whenever it has no entries.
    connect(View1, &QMenu::aboutToShow, this, [this] {
        emit viewMenuOpening();
        SavedViews1->menuAction()->setEnabled(!SavedViews1->actions().isEmpty());
    });
    Refresh1 = command(View1, QStringLiteral("&Refresh"), "Refresh1", Command::Refresh);
    Refresh1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    // Not made with command(): triggered(bool) carries the new check state to
    // autoRefreshToggled(), and setAutoRefresh() uses setChecked(), which does not emit triggered,
    // so it sends nothing back.
    AutoRefresh1 = View1->addAction(QStringLiteral("&Auto Refresh"));
    AutoRefresh1->setObjectName(QStringLiteral("AutoRefresh1"));
    AutoRefresh1->setCheckable(true);
    AutoRefresh1->setChecked(true);
    connect(AutoRefresh1, &QAction::triggered, this, &MainMenus::autoRefreshToggled);
    DueReminders1 = View1->addAction(QStringLiteral("Due &Reminders"));
    DueReminders1->setObjectName(QStringLiteral("DueReminders1"));
    DueReminders1->setCheckable(true);
    DueReminders1->setChecked(true);
    DueReminders1->setStatusTip(
        QStringLiteral("Once a day, a desktop notification names your open tasks that are due or overdue"));
    connect(DueReminders1, &QAction::triggered, this, &MainMenus::dueRemindersToggled);
    Sort1 = command(View1, QStringLiteral("&Sort"), "Sort1", Command::Sort);
    View1->addSeparator();
    SaveCurrentViewAs1 = command(View1, QStringLiteral("Sa&ve Current View As..."), "SaveCurrentViewAs1",
                                 Command::SaveCurrentViewAs);
    SavedViews1 = View1->addMenu(QStringLiteral("Saved &Views"));
    SavedViews1->setObjectName(QStringLiteral("SavedViews1"));
}

void MainMenus::buildProjectAndAdminMenus(QMenuBar* bar) {
    Projects2 = bar->addMenu(QStringLiteral("&Projects"));
    Projects2->setObjectName(QStringLiteral("Projects2"));
    Projects1 = command(Projects2, QStringLiteral("&Projects"), "Projects1", Command::Projects);
    ProjectScratchpad1 = command(Projects2, QStringLiteral("Project &Scratchpad"), "ProjectScratchpad1",
                                 Command::ProjectScratchpad);

    Administration1 = bar->addMenu(QStringLiteral("&Administration"));
    Administration1->setObjectName(QStringLiteral("Administration1"));
    Users1 = command(Administration1, QStringLiteral("&User Maintenance..."), "Users1", Command::Users);
    DeleteOldTasks1 = command(Administration1, QStringLiteral("De&lete Old Tasks..."), "DeleteOldTasks1",
                              Command::DeleteOldTasks);
    DatabaseConfiguration1 = Administration1->addAction(QStringLiteral("&Database Configuration..."));
    DatabaseConfiguration1->setObjectName(QStringLiteral("DatabaseConfiguration1"));
    DatabaseConfiguration1->setVisible(false);

    Help1 = bar->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    VorrelHelp1 = command(Help1, QStringLiteral("Vorrel &Help"), "VorrelHelp1", Command::Help);
    VorrelForums1 = command(Help1, QStringLiteral("Vorrel &Forums..."), "VorrelForums1", Command::Forums);
    Help1->addSeparator();
    AboutVorrel1 = command(Help1, QStringLiteral("&About Vorrel"), "AboutVorrel1", Command::About);
}

void MainMenus::buildPopup(QWidget* window) {
    // The popup's shortcuts are shown for reference; the keys themselves act through "&Edit", so
    // that one key never names two enabled commands of the window.
    TaskMenu = new QMenu(window);
    TaskMenu->setObjectName(QStringLiteral("TaskMenu"));
    // Sends InsertTask, the same command as "&Insert Task".
    AddTask1 = command(TaskMenu, QStringLiteral("Add Task"), "AddTask1", Command::InsertTask);
    AddTask1->setShortcut(InsertTask1->shortcut());
    DeleteTask2 = command(TaskMenu, QStringLiteral("Delete Task"), "DeleteTask2", Command::DeleteTask);
    DeleteTask2->setShortcut(DeleteTask1->shortcut());
    TaskMenu->addSeparator();
    AddProject1 = command(TaskMenu, QStringLiteral("Add Project"), "AddProject1", Command::AddProject);
    DeleteProject1 =
        command(TaskMenu, QStringLiteral("Delete Project"), "DeleteProject1", Command::DeleteProject);
    TaskMenu->addSeparator();
    ExpandAll1 = command(TaskMenu, QStringLiteral("Expand All"), "ExpandAll1", Command::ExpandAll);
    TaskMenu->addSeparator();
    AssignPredecessorTask1 = command(TaskMenu, QStringLiteral("Assign Predecessor Task"),
                                     "AssignPredecessorTask1", Command::AssignPredecessor);
    CreateNewPredecessorTask1 = command(TaskMenu, QStringLiteral("Create New PredecessorTask"),
                                        "CreateNewPredecessorTask1", Command::CreateNewPredecessor);
    TaskMenu->addSeparator();
    AssignSuccessorTask1 = command(TaskMenu, QStringLiteral("Assign Successor Task"), "AssignSuccessorTask1",
                                   Command::AssignSuccessor);
    CreateNewSuccessorTask1 = command(TaskMenu, QStringLiteral("Create New Successor Task"),
                                      "CreateNewSuccessorTask1", Command::CreateNewSuccessor);
    TaskMenu->addSeparator();
    CopyProjecttoProjectScratchPad1 =
        command(TaskMenu, QStringLiteral("Copy Project to Project ScratchPad"),
                "CopyProjecttoProjectScratchPad1", Command::CopyProjectToScratchpad);
    // Disabled until the first updateEnabled() decides.
    CopyProjecttoProjectScratchPad1->setEnabled(false);
    connect(TaskMenu, &QMenu::aboutToShow, this, &MainMenus::enabledStatesWanted);
}

// group is any node that is neither None nor Task, that is Unassigned or Project. For example, in
// the Project View an administrator on a project node that is not first gets Add and Delete
// Project, Expand All and the scratchpad copy, while the task-only items are disabled; on the
// first node, Delete Project and the copy are disabled.
void MainMenus::updateEnabled(const Facts& facts) {
    const bool admin = projectAdmin();
    const bool task = facts.node == Node::Task;
    const bool group = facts.node != Node::None && !task;
    const bool deletableProject = facts.projectView && admin && group && !facts.first;
    // Inserting a task is allowed whatever the focus.
    for (QAction* a : {InsertTask1, AddTask1})
        a->setEnabled(true);
    for (QAction* a : {DeleteTask1, DeleteTask2, AssignPredecessorTask1, CreateNewPredecessorTask1,
                       AssignSuccessorTask1, CreateNewSuccessorTask1})
        a->setEnabled(task);
    for (QAction* a : {AddProject2, AddProject1})
        a->setEnabled(facts.projectView && admin);
    for (QAction* a : {DeleteProject2, DeleteProject1})
        a->setEnabled(deletableProject);
    ExpandAll1->setEnabled(group);
    // The scratchpad creates projects, so only project administrators copy one into it.
    CopyProjecttoProjectScratchPad1->setEnabled(admin && facts.node == Node::Project && !facts.first);
}

// projectAdmin() reads this visibility back, so it must be set before updateEnabled() can give
// administrators their items.
void MainMenus::setRights(bool projectAdmin, bool administrator) {
    Projects2->menuAction()->setVisible(projectAdmin);
    Administration1->menuAction()->setVisible(administrator);
}

bool MainMenus::projectAdmin() const {
    return Projects2->menuAction()->isVisible();
}

bool MainMenus::autoRefresh() const {
    return AutoRefresh1->isChecked();
}

void MainMenus::setAutoRefresh(bool on) {
    AutoRefresh1->setChecked(on);
}

bool MainMenus::dueReminders() const {
    return DueReminders1->isChecked();
}

void MainMenus::setDueReminders(bool on) {
    DueReminders1->setChecked(on);
}

void MainMenus::popup(const QPoint& globalPos) {
    TaskMenu->popup(globalPos);
}

// QMenu::clear() deletes the actions the menu owns, and their lambdas' connections go with them.
void MainMenus::clearSavedViews() {
    SavedViews1->clear();
}

// The caption is what the user sees; the title goes both into the item's data, for hasSavedView(),
// and into the lambda, for savedViewChosen(). Nothing here rejects a duplicate title; callers can
// ask hasSavedView() first.
void MainMenus::addSavedView(const QString& caption, const QString& title) {
    QAction* item = SavedViews1->addAction(caption);
    item->setData(title);
    connect(item, &QAction::triggered, this, [this, title] { emit savedViewChosen(title); });
}

bool MainMenus::hasSavedView(const QString& title) const {
    const QList<QAction*> items = SavedViews1->actions();
    // An exact, case-sensitive comparison of stored titles; an empty menu gives false.
    return std::any_of(items.cbegin(), items.cend(),
                       [&](const QAction* a) { return a->data().toString() == title; });
}
