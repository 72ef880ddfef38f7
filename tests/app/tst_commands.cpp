// The task and project commands of the main window driven as a user would: the Edit menu and the
// tree's popup opened by mouse, their shortcuts, and nodes dragged in the Project View.
// Mouse events go through the window system's path, so that a right click opens the popup and a
// press and move start a drag, as they do for a user.
#define QTEST_QPA_MOUSE_HANDLING

#include "frmMain/frmMain.h"
#include "frmProjects/frmProjects.h"
#include "frmScratchPad/frmScratchPad.h"
#include "support/GuiFixture.h"
#include "support/MainWindowDriver.h"

#include "controls/Dialogs.h"

#include <QAction>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include <csignal>

using controls::DropPosition;
using controls::NodeId;
using controls::NoNode;

namespace {
const QString kLogin = QStringLiteral("alice");
const char* const kFrozenTasks =
    "CREATE TRIGGER Guard BEFORE UPDATE ON Tasks BEGIN SELECT RAISE(ABORT, 'tasks are frozen'); END";
const char* const kFrozenProjects =
    "CREATE TRIGGER Guard BEFORE UPDATE ON Projects BEGIN SELECT RAISE(ABORT, 'projects are frozen'); END";

// alice (1) and bob (2). Projects: Alpha > Beta > Delta, and Gamma; one or two tasks in each, and
// two without a project. In the Project View (projects before tasks, then by title):
//   Unassigned Tasks (U1 U2)  Alpha (Beta (Delta (D1) B1) A1 A2)  Gamma (G1)
void createDatabase(const TestFolder& f, bool projectAdmin = true) {
    createDatabaseWith(f, {UserRow{kLogin, 1, 0, projectAdmin ? 1 : 0}, UserRow{QStringLiteral("bob")}});
    for (auto [id, title, parent] : {std::tuple{1, "Alpha", -1}, std::tuple{2, "Beta", 1},
                                     std::tuple{3, "Gamma", -1}, std::tuple{4, "Delta", 2}})
        execOn(f, QStringLiteral("INSERT INTO Projects (ID, Title, Parent, Status) VALUES (?, ?, ?, 1)"),
               {id, QString::fromLatin1(title), parent});
    for (auto [id, title, project] :
         {std::tuple{1, "A1", 1}, std::tuple{2, "A2", 1}, std::tuple{3, "B1", 2}, std::tuple{4, "G1", 3},
          std::tuple{5, "U1", -1}, std::tuple{6, "U2", -1}, std::tuple{7, "D1", 4}})
        execOn(f,
               QStringLiteral("INSERT INTO Tasks (ID, Title, Status, Priority, Project, AssignedTo, Working) "
                              "VALUES (?, ?, 1, 5, ?, 1, 0)"),
               {id, QString::fromLatin1(title), project});
}

const QString kProjectTree =
    QStringLiteral("Unassigned Tasks;  U1;  U2;Alpha;  Beta;    Delta;      D1;    B1;"
                   "  A1;  A2;Gamma;  G1");
const QString kTodoList = QStringLiteral("A1;A2;B1;D1;G1;U1;U2");

// The rows of a journal table, oldest first: type, id, changes and comment joined by "|".
QVariant taskValue(const TestFolder& f, const char* column, int id) {
    return scalarOn(f, QStringLiteral("SELECT %1 FROM Tasks WHERE ID = ?").arg(QLatin1String(column)), {id});
}

QVariant projectParent(const TestFolder& f, int id) {
    return scalarOn(f, QStringLiteral("SELECT Parent FROM Projects WHERE ID = ?"), {id});
}

// Names of the enabled items of a menu, in menu order.
QString enabledItems(const QMenu* menu) {
    QStringList names;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator() && a->isEnabled())
            names << a->objectName();
    return names.join(QLatin1Char(' '));
}

// The main window with the view loaded as a user loads it, and the ways to run a command.
struct Window : MainWindowDriver {
    explicit Window(int tab) : MainWindowDriver({.tab = tab}) {}

    const TaskNodeData& record(const QString& title) const { return store->record(node(title)); }
    QString focused() const { return focusedTitle(); }
    // The parent's title (empty at the root), "/", the position among its siblings.
    QString placeOf(NodeId n) const {
        const NodeId p = store->parentOf(n);
        return (p == NoNode ? QString() : store->record(p).Title) + QLatin1Char('/') +
               QString::number(store->rowOf(n));
    }
    // Opens the popup by a right click on the node, or on the empty area below the rows.
    QMenu* openPopup(NodeId n) const {
        QPoint at(tree->viewport()->width() / 2, tree->viewport()->height() - 5);
        if (n != NoNode) {
            reveal(n);
            at = centre(n);
        }
        QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, at);
        QMenu* popup = menu("TaskMenu");
        return popup->isVisible() ? popup : nullptr;
    }
    static void choose(QMenu* menu, QAction* item) { chooseIn(menu, item); }
    // Runs a command on the focused node: its key, its item in the popup, or its item in "&Edit".
    void command(const QString& how, const char* popupItem, const char* editItem,
                 const QKeySequence& keys) const {
        if (how == QLatin1String("popup")) {
            QMenu* popup = openPopup(tree->focusedNode());
            QVERIFY(popup);
            choose(popup, action(popupItem));
        } else if (how == QLatin1String("menu")) {
            QMenu* edit = openMenu("Edit1");
            QVERIFY(edit);
            choose(edit, action(editItem));
        } else {
            QTest::keySequence(tree, keys);
        }
    }

    bool drag(NodeId n, NodeId target, DropPosition where) const { return dragNode(*tree, n, target, where); }
};

} // namespace

class TestCommands : public QObject {
    Q_OBJECT

  private slots:
    void cleanup() {
        // A test that failed with a menu open must not leave it to the next one.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    void menuItems() {
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w(1);
        QVERIFY(w.m);
        auto items = [](const QMenu* menu) {
            QStringList out;
            for (const QAction* a : menu->actions())
                out << (a->isSeparator()
                            ? QStringLiteral("-")
                            : a->objectName() + QLatin1Char(' ') + a->text() +
                                  (a->shortcut().isEmpty() ? QString()
                                                           : QLatin1Char(' ') + a->shortcut().toString()));
            return out;
        };
        QCOMPARE(items(w.menu("Edit1")),
                 (QStringList{"InsertTask1 &Insert Task Ins", "DeleteTask1 &Delete Task Ctrl+Del", "-",
                              "AddProject2 Add Project", "DeleteProject2 Delete Project"}));
        QCOMPARE(items(w.menu("TaskMenu")),
                 (QStringList{"AddTask1 Add Task Ins", "DeleteTask2 Delete Task Ctrl+Del", "-",
                              "AddProject1 Add Project", "DeleteProject1 Delete Project", "-",
                              "ExpandAll1 Expand All", "-", "AssignPredecessorTask1 Assign Predecessor Task",
                              "CreateNewPredecessorTask1 Create New PredecessorTask", "-",
                              "AssignSuccessorTask1 Assign Successor Task",
                              "CreateNewSuccessorTask1 Create New Successor Task", "-",
                              "CopyProjecttoProjectScratchPad1 Copy Project to Project ScratchPad"}));
    }

    // Each item tells its own command, and the popup's items the same ones as "&Edit"'s.
    void menuCommands_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<MainMenus::Command>("command");
        using C = MainMenus::Command;
        const QList<std::pair<const char*, C>> items{
            {"Print1", C::Print},
            {"Export1", C::Export},
            {"Exit1", C::Exit},
            {"InsertTask1", C::InsertTask},
            {"DeleteTask1", C::DeleteTask},
            {"AddProject2", C::AddProject},
            {"DeleteProject2", C::DeleteProject},
            {"Refresh1", C::Refresh},
            {"Sort1", C::Sort},
            {"SaveCurrentViewAs1", C::SaveCurrentViewAs},
            {"Projects1", C::Projects},
            {"ProjectScratchpad1", C::ProjectScratchpad},
            {"Users1", C::Users},
            {"DeleteOldTasks1", C::DeleteOldTasks},
            {"VorrelHelp1", C::Help},
            {"VorrelForums1", C::Forums},
            {"AboutVorrel1", C::About},
            {"AddTask1", C::InsertTask},
            {"DeleteTask2", C::DeleteTask},
            {"AddProject1", C::AddProject},
            {"DeleteProject1", C::DeleteProject},
            {"ExpandAll1", C::ExpandAll},
            {"AssignPredecessorTask1", C::AssignPredecessor},
            {"CreateNewPredecessorTask1", C::CreateNewPredecessor},
            {"AssignSuccessorTask1", C::AssignSuccessor},
            {"CreateNewSuccessorTask1", C::CreateNewSuccessor},
            {"CopyProjecttoProjectScratchPad1", C::CopyProjectToScratchpad},
        };
        for (const auto& [item, command] : items)
            QTest::newRow(item) << QString::fromLatin1(item) << command;
    }
    void menuCommands() {
        QFETCH(QString, item);
        QFETCH(MainMenus::Command, command);
        QMainWindow window;
        MainMenus menus(window.menuBar(), &window);
        // The task items are offered on a task, the project items on a project.
        const QStringList onTask{"DeleteTask1",
                                 "DeleteTask2",
                                 "AssignPredecessorTask1",
                                 "CreateNewPredecessorTask1",
                                 "AssignSuccessorTask1",
                                 "CreateNewSuccessorTask1"};
        menus.updateEnabled(
            {.projectView = true,
             .node = onTask.contains(item) ? MainMenus::Node::Task : MainMenus::Node::Project});
        auto* action = window.findChild<QAction*>(item);
        QVERIFY(action);
        QVERIFY(action->isEnabled());
        QSignalSpy told(&menus, &MainMenus::triggered);
        action->trigger();
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().first().value<MainMenus::Command>(), command);
    }

    // What each menu offers, computed as it opens, by view, focused node and right.
    void menuEnabling_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("node"); // a title; "" for an empty list, nothing focused
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("popup");
        const QString cessors = QStringLiteral(
            " AssignPredecessorTask1 CreateNewPredecessorTask1 AssignSuccessorTask1 CreateNewSuccessorTask1");
        QTest::newRow("To-Do, nothing focused") << 0 << true << ""
                                                << "InsertTask1"
                                                << "AddTask1";
        QTest::newRow("To-Do, first task, administrator") << 0 << true << "A1"
                                                          << "InsertTask1 DeleteTask1"
                                                          << "AddTask1 DeleteTask2" + cessors;
        QTest::newRow("To-Do, task") << 0 << false << "G1"
                                     << "InsertTask1 DeleteTask1"
                                     << "AddTask1 DeleteTask2" + cessors;
        QTest::newRow("Project, task, administrator") << 1 << true << "A2"
                                                      << "InsertTask1 DeleteTask1 AddProject2"
                                                      << "AddTask1 DeleteTask2 AddProject1" + cessors;
        QTest::newRow("Project, task") << 1 << false << "A2"
                                       << "InsertTask1 DeleteTask1"
                                       << "AddTask1 DeleteTask2" + cessors;
        QTest::newRow("Project, project, administrator") << 1 << true << "Gamma"
                                                         << "InsertTask1 AddProject2 DeleteProject2"
                                                         << "AddTask1 AddProject1 DeleteProject1 ExpandAll1 "
                                                            "CopyProjecttoProjectScratchPad1";
        QTest::newRow("Project, sub-project, administrator")
            << 1 << true << "Delta"
            << "InsertTask1 AddProject2 DeleteProject2"
            << "AddTask1 AddProject1 DeleteProject1 ExpandAll1 CopyProjecttoProjectScratchPad1";
        QTest::newRow("Project, project") << 1 << false << "Gamma"
                                          << "InsertTask1"
                                          << "AddTask1 ExpandAll1";
        QTest::newRow("Project, Unassigned Tasks, administrator") << 1 << true << "Unassigned Tasks"
                                                                  << "InsertTask1 AddProject2"
                                                                  << "AddTask1 AddProject1 ExpandAll1";
        QTest::newRow("Project, Unassigned Tasks") << 1 << false << "Unassigned Tasks"
                                                   << "InsertTask1"
                                                   << "AddTask1 ExpandAll1";
    }
    void menuEnabling() {
        QFETCH(int, tab);
        QFETCH(bool, admin);
        QFETCH(QString, node);
        QFETCH(QString, edit);
        QFETCH(QString, popup);
        GuiFixture f(kLogin);
        createDatabase(f, admin);
        if (node.isEmpty())
            execOn(f, QStringLiteral("DELETE FROM Tasks"));
        Window w(tab);
        QVERIFY(w.m);
        QCOMPARE(w.menu("Projects2")->menuAction()->isVisible(), admin);
        if (!node.isEmpty())
            w.click(w.node(node));
        QCOMPARE(w.focused(), node.isEmpty() ? QStringLiteral("(none)") : node);

        QMenu* editMenu = w.openMenu("Edit1");
        QVERIFY(editMenu);
        QCOMPARE(enabledItems(editMenu), edit);
        QTest::keyClick(editMenu, Qt::Key_Escape);
        QTRY_VERIFY(!editMenu->isVisible());

        QMenu* popupMenu = w.openPopup(w.node(node));
        QVERIFY(popupMenu);
        QCOMPARE(w.focused(), node.isEmpty() ? QStringLiteral("(none)") : node);
        QCOMPARE(enabledItems(popupMenu), popup);
        QTest::keyClick(popupMenu, Qt::Key_Escape);
        QTRY_VERIFY(!popupMenu->isVisible());
    }

    // Where Insert Task puts the new task and which project it takes; the node stays there after
    // the save, since nothing sorts the tree before the next load.
    void insertTask_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("focus"); // "" for an empty list
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("place");
        QTest::addColumn<int>("project");
        QTest::newRow("To-Do, empty list, Ins") << 0 << ""
                                                << "key"
                                                << "/0" << -1;
        QTest::newRow("To-Do, task of a project, popup") << 0 << "B1"
                                                         << "popup"
                                                         << "/2" << -1;
        QTest::newRow("To-Do, first task, Edit menu") << 0 << "A1"
                                                      << "menu"
                                                      << "/0" << -1;
        QTest::newRow("Project, task, Ins") << 1 << "A2"
                                            << "key"
                                            << "Alpha/2" << 1;
        QTest::newRow("Project, task of a sub-project, popup") << 1 << "D1"
                                                               << "popup"
                                                               << "Delta/0" << 4;
        QTest::newRow("Project, task without project, Ins") << 1 << "U2"
                                                            << "key"
                                                            << "Unassigned Tasks/1" << -1;
        QTest::newRow("Project, project, Edit menu") << 1 << "Alpha"
                                                     << "menu"
                                                     << "Alpha/0" << 1;
        QTest::newRow("Project, sub-project, Ins") << 1 << "Beta"
                                                   << "key"
                                                   << "Beta/0" << 2;
        QTest::newRow("Project, Unassigned Tasks, popup") << 1 << "Unassigned Tasks"
                                                          << "popup"
                                                          << "Unassigned Tasks/0" << -1;
    }
    void insertTask() {
        QFETCH(int, tab);
        QFETCH(QString, focus);
        QFETCH(QString, how);
        QFETCH(QString, place);
        QFETCH(int, project);
        GuiFixture f(kLogin);
        createDatabase(f);
        if (focus.isEmpty())
            execOn(f, QStringLiteral("DELETE FROM Tasks"));
        Window w(tab);
        QVERIFY(w.m);
        if (!focus.isEmpty())
            w.click(w.node(focus));
        const NodeId anchor = w.tree->focusedNode();
        const int nodes = w.store->nodeCount();
        const int loadsBefore = w.loads();

        w.command(how, "AddTask1", "InsertTask1", QKeySequence(Qt::Key_Insert));
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Insert);
        QCOMPARE(w.store->nodeCount(), nodes + 1);
        QCOMPARE(w.main().insertAnchor(), tab == 1 && anchor == NoNode ? w.store->firstNode() : anchor);
        const NodeId added = w.tree->focusedNode();
        QCOMPARE(w.titleOf(added), QStringLiteral("(New Task)"));
        QCOMPARE(w.placeOf(added), place);
        QCOMPARE(w.dm().ETasks.fieldByName(QStringLiteral("Project")).asInteger(), project);
        QCOMPARE(w.store->record(added).Project, project);
        QCOMPARE(w.find<QStackedWidget>("NoTask")->currentIndex(), 1);
        auto* title = w.find<QLineEdit>("Title");
        QCOMPARE(QApplication::focusWidget(), title);

        // A title that sorts last; Enter stores the task with its journal row.
        QTest::keyClick(title, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(title, QStringLiteral("Zed"));
        QTest::keyClick(title, Qt::Key_Return);
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Browse);
        const int id = scalarOn(f, QStringLiteral("SELECT ID FROM Tasks WHERE Title = 'Zed'")).toInt();
        QVERIFY(id > 0);
        QCOMPARE(taskValue(f, "Project", id).toInt(), project);
        QCOMPARE(journalOn(f).size(), 1);
        QVERIFY(journalOn(f).first().startsWith(QStringLiteral("I|%1|Title: Zed\r\n").arg(id)));
        QCOMPARE(w.store->record(added).ID, id);
        QCOMPARE(w.placeOf(added), place);
        QCOMPARE((w.loads() - loadsBefore), 0);
    }

    // A second Insert while the new task is unsaved adds nothing; Esc takes the new node away and
    // gives the focus back to where the insert began.
    void insertWhileUnsaved() {
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w(1);
        QVERIFY(w.m);
        w.click(w.node(QStringLiteral("A2")));
        const QString before = w.titles();
        QTest::keyClick(w.tree, Qt::Key_Insert);
        const NodeId added = w.tree->focusedNode();
        const QString withNew = w.titles();
        QVERIFY(withNew != before);
        for (const QString how : {"key", "popup", "menu"}) {
            w.command(how, "AddTask1", "InsertTask1", QKeySequence(Qt::Key_Insert));
            QCOMPARE(w.titles(), withNew);
            QCOMPARE(w.tree->focusedNode(), added);
            QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Insert);
        }
        QTest::keyClick(w.tree, Qt::Key_Escape);
        QCOMPARE(w.titles(), before);
        QCOMPARE(w.focused(), QStringLiteral("A2"));
        QCOMPARE(scalarOn(f, QStringLiteral("SELECT Count(*) FROM Tasks")).toInt(), 7);
        QVERIFY(journalOn(f).isEmpty());
    }

    // "Delete Task?" answered Yes stores status 0 with its 'D' row, removes the node and focuses the
    // next node in tree order, or the one before it for the last; No changes nothing.
    void deleteTask_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("after"); // the focused node afterwards
        QTest::newRow("To-Do, Ctrl+Del, middle") << 0 << "A2"
                                                 << "key" << true << "B1";
        QTest::newRow("To-Do, popup, last") << 0 << "U2"
                                            << "popup" << true << "U1";
        QTest::newRow("To-Do, answered No") << 0 << "A2"
                                            << "key" << false << "A2";
        QTest::newRow("Project, Ctrl+Del, only task of a sub-project") << 1 << "D1"
                                                                       << "key" << true << "B1";
        QTest::newRow("Project, Edit menu, last node") << 1 << "G1"
                                                       << "menu" << true << "Gamma";
        QTest::newRow("Project, popup, answered No") << 1 << "U1"
                                                     << "popup" << false << "U1";
    }
    void deleteTask() {
        QFETCH(int, tab);
        QFETCH(QString, focus);
        QFETCH(QString, how);
        QFETCH(bool, yes);
        QFETCH(QString, after);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w(tab);
        QVERIFY(w.m);
        w.click(w.node(focus));
        const int id = int(w.record(focus).ID);
        const QString before = w.titles();
        const int loadsBefore = w.loads();

        controls::Dialogs::pushAnswer(yes ? controls::Button::Yes : controls::Button::No);
        w.command(how, "DeleteTask2", "DeleteTask1", QKeySequence(Qt::CTRL | Qt::Key_Delete));
        QCOMPARE(f.takeShown(), QStringList{QStringLiteral("Delete Task?")});
        QCOMPARE(w.focused(), after);
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Browse);
        if (yes) {
            QCOMPARE(w.node(focus), NoNode);
            QCOMPARE(w.store->nodeCount(), (tab == 0 ? 7 : 12) - 1);
            QCOMPARE(taskValue(f, "Status", id).toInt(), 0);
            QCOMPARE(journalOn(f), QStringList{QStringLiteral("D|%1|Status: Deleted\r\n|").arg(id)});
        } else {
            QCOMPARE(w.titles(), before);
            QCOMPARE(taskValue(f, "Status", id).toInt(), 1);
            QVERIFY(journalOn(f).isEmpty());
        }
        // The rows follow the focused node.
        const TaskNodeData& r = w.record(after);
        if (r.isTask())
            QCOMPARE(w.dm().ETasks.fieldByName(QStringLiteral("ID")).asInteger(), r.ID);
        else
            QCOMPARE(w.dm().EProjects.fieldByName(QStringLiteral("ID")).asInteger(), r.Project);
        QCOMPARE(QApplication::focusWidget(), w.tree);
        QCOMPARE((w.loads() - loadsBefore), 0);
    }

    // A delete that cannot be stored leaves the node where it was, focused, and the row as the user
    // left it: one message, the engine's (or the lock's).
    void deleteNotStored_data() {
        QTest::addColumn<QString>("typed"); // an edit in progress before the delete
        QTest::addColumn<bool>("locked");   // another copy holds the row
        QTest::addColumn<QString>("reason");
        QTest::newRow("refused by the database") << "" << false << "tasks are frozen";
        QTest::newRow("refused, with an edit in progress") << "Mine" << false << "tasks are frozen";
        QTest::newRow("row held by another copy")
            << "" << true << QString::fromLatin1(Tdm1::kTaskLockedMessage);
    }
    void deleteNotStored() {
        QFETCH(QString, typed);
        QFETCH(bool, locked);
        QFETCH(QString, reason);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w(0);
        QVERIFY(w.m);
        QProcess peer;
        const auto stopPeer = qScopeGuard([&peer] {
            if (peer.state() != QProcess::NotRunning) {
                ::kill(pid_t(peer.processId()), SIGKILL);
                peer.waitForFinished(10000);
            }
        });
        if (locked) {
            QVERIFY2(QFileInfo::exists(peerProgram()), qPrintable(peerProgram()));
            peer.start(peerProgram(), {QStringLiteral("lock"), f.dataFolder(), QStringLiteral("2")});
            QVERIFY(peer.waitForStarted());
            QVERIFY(peer.waitForReadyRead(10000));
            QCOMPARE(peer.readLine().trimmed(), QByteArray("locked"));
        } else {
            execOn(f, QString::fromLatin1(kFrozenTasks));
        }
        w.click(w.node(QStringLiteral("A2")));
        auto* title = w.find<QLineEdit>("Title");
        if (!typed.isEmpty()) {
            QTest::mouseClick(title, Qt::LeftButton);
            QTest::keyClick(title, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(title, typed);
            w.click(w.tree->focusedNode());
        }
        const QString before = w.titles();

        controls::Dialogs::pushAnswer(controls::Button::Yes);
        QTest::keySequence(w.tree, QKeySequence(Qt::CTRL | Qt::Key_Delete));
        const QStringList shown = f.takeShown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.first(), QStringLiteral("Delete Task?"));
        QVERIFY2(shown.last().contains(reason), qPrintable(shown.last()));
        QCOMPARE(w.titles(), before);
        QCOMPARE(w.focused(), typed.isEmpty() ? QStringLiteral("A2") : typed);
        QCOMPARE(w.record(w.focused()).Status, qint16(1));
        QCOMPARE(w.dm().ETasks.fieldByName(QStringLiteral("ID")).asInteger(), 2);
        QCOMPARE(w.dm().ETasks.fieldByName(QStringLiteral("Status")).asInteger(), 1);
        QCOMPARE(w.dm().ETasks.state(),
                 typed.isEmpty() ? engine::DatasetState::Browse : engine::DatasetState::Edit);
        QCOMPARE(title->text(), typed.isEmpty() ? QStringLiteral("A2") : typed);
        QCOMPARE(taskValue(f, "Status", 2).toInt(), 1);
        QVERIFY(journalOn(f).isEmpty());
    }

    // A stale Delete Task (its state computed on a task) pressed on a project node does nothing.
    void deleteTaskOnlyOnTasks() {
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w(1);
        QVERIFY(w.m);
        w.click(w.node(QStringLiteral("A1")));
        QMenu* edit = w.openMenu("Edit1");
        QVERIFY(edit);
        QVERIFY(w.action("DeleteTask1")->isEnabled());
        QTest::keyClick(edit, Qt::Key_Escape);
        w.click(w.node(QStringLiteral("Alpha")));
        const QString before = w.titles();
        QTest::keySequence(w.tree, QKeySequence(Qt::CTRL | Qt::Key_Delete));
        QVERIFY(f.takeShown().isEmpty());
        QCOMPARE(w.titles(), before);
        QCOMPARE(w.focused(), QStringLiteral("Alpha"));
    }

    // Add Project puts a new node after the focused project (or after the focused task's project)
    // and gives the new row that node's parent; saving it fills in the node.
    void addProject_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("place");
        QTest::addColumn<int>("parent");
        QTest::newRow("Unassigned Tasks, popup") << "Unassigned Tasks"
                                                 << "popup"
                                                 << "/1" << -1;
        QTest::newRow("top-level project, Edit menu") << "Gamma"
                                                      << "menu"
                                                      << "/3" << -1;
        QTest::newRow("sub-project, popup") << "Beta"
                                            << "popup"
                                            << "Alpha/1" << 1;
        QTest::newRow("task of a sub-project, Edit menu") << "D1"
                                                          << "menu"
                                                          << "Beta/1" << 2;
        QTest::newRow("task without project, popup") << "U1"
                                                     << "popup"
                                                     << "/1" << -1;
    }
    void addProject() {
        QFETCH(QString, focus);
        QFETCH(QString, how);
        QFETCH(QString, place);
        QFETCH(int, parent);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w(1);
        QVERIFY(w.m);
        w.click(w.node(focus));
        const int loadsBefore = w.loads();
        w.command(how, "AddProject1", "AddProject2", {});
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Insert);
        const NodeId added = w.tree->focusedNode();
        QCOMPARE(w.titleOf(added), QStringLiteral("(new project)"));
        QCOMPARE(w.placeOf(added), place);
        QCOMPARE(w.store->record(added).ID, -1);
        QCOMPARE(w.dm().EProjects.fieldByName(QStringLiteral("Parent")).asInteger(), parent);
        QCOMPARE(w.find<QStackedWidget>("NoTask")->currentIndex(), 2);
        QCOMPARE(w.find<QTabWidget>("ProjectPages")->currentIndex(), 0);
        auto* title = w.find<QLineEdit>("ProjectTitle");
        QCOMPARE(QApplication::focusWidget(), title);

        QTest::keyClick(title, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(title, QStringLiteral("Omega"));
        QTest::keyClick(title, Qt::Key_Return);
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Browse);
        const int id = scalarOn(f, QStringLiteral("SELECT ID FROM Projects WHERE Title = 'Omega'")).toInt();
        QVERIFY(id > 4);
        QCOMPARE(projectParent(f, id).toInt(), parent);
        QCOMPARE(journalOn(f, "ProjectActivity").size(), 1);
        QVERIFY(
            journalOn(f, "ProjectActivity").first().startsWith(QStringLiteral("I|%1|Title: Omega").arg(id)));
        QCOMPARE(w.store->record(added).Project, id);
        QCOMPARE(w.store->record(added).projectParent(), parent);
        QCOMPARE(w.titleOf(added), QStringLiteral("Omega"));
        QCOMPARE(w.placeOf(added), place);
        QCOMPARE((w.loads() - loadsBefore), 0);
    }

    // Delete Project asks nothing, journals the deletion, leaves its tasks without a project and its
    // sub-projects at the top (their own sub-projects stay), and reloads the tree.
    void deleteProject_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("popup") << "popup";
        QTest::newRow("Edit menu") << "menu";
    }
    void deleteProject() {
        QFETCH(QString, how);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w(1);
        QVERIFY(w.m);
        w.click(w.node(QStringLiteral("Alpha")));
        const int loadsBefore = w.loads();
        w.command(how, "DeleteProject1", "DeleteProject2", {});
        QVERIFY(f.takeShown().isEmpty());
        QCOMPARE(scalarOn(f, QStringLiteral("SELECT Count(*) FROM Projects WHERE ID = 1")).toInt(), 0);
        QCOMPARE(taskValue(f, "Project", 1).toInt(), -1);
        QCOMPARE(taskValue(f, "Project", 2).toInt(), -1);
        QCOMPARE(taskValue(f, "Status", 1).toInt(), 1);
        QCOMPARE(projectParent(f, 2).toInt(), -1);
        QCOMPARE(projectParent(f, 4).toInt(), 2);
        QCOMPARE(journalOn(f, "ProjectActivity"), QStringList{QStringLiteral("D|1||")});
        QCOMPARE((w.loads() - loadsBefore), 1);
        QCOMPARE(w.titles(),
                 QStringLiteral("Unassigned Tasks;  A1;  A2;  U1;  U2;Beta;  Delta;    D1;  B1;Gamma;  G1"));
        // The node before Alpha was U2: its task is focused again after the reload.
        QCOMPARE(w.focused(), QStringLiteral("U2"));
        QCOMPARE(w.node(QStringLiteral("Alpha")), NoNode);
    }

    void expandAll() {
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w(1);
        QVERIFY(w.m);
        const NodeId alpha = w.node(QStringLiteral("Alpha"));
        w.click(alpha);
        QVERIFY(!w.tree->isExpanded(w.store->indexOf(alpha)));
        QMenu* popup = w.openPopup(alpha);
        QVERIFY(popup);
        Window::choose(popup, w.action("ExpandAll1"));
        for (const char* title : {"Alpha", "Beta", "Delta"})
            QVERIFY2(w.tree->isExpanded(w.store->indexOf(w.node(QLatin1String(title)))), title);
        QVERIFY(!w.tree->isExpanded(w.store->indexOf(w.node(QStringLiteral("Gamma")))));
        QVERIFY(!w.tree->isExpanded(w.store->indexOf(w.store->firstNode())));
    }

    // Where a drop puts the dragged node and which owner it stores, with its journal row.
    void dropTable_data() {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target");
        QTest::addColumn<DropPosition>("where");
        QTest::addColumn<QString>("place");
        QTest::addColumn<int>("owner");
        QTest::addColumn<QString>("ownerText"); // as the journal names it
        const auto above = DropPosition::Above, on = DropPosition::On, below = DropPosition::Below;
        QTest::newRow("task above a task") << "A1"
                                           << "G1" << above << "Gamma/0" << 3 << "Gamma";
        QTest::newRow("task on a task") << "A1"
                                        << "G1" << on << "Gamma/1" << 3 << "Gamma";
        QTest::newRow("task below a task without project")
            << "A1"
            << "U1" << below << "Unassigned Tasks/1" << -1 << "-1";
        QTest::newRow("task above a sub-project") << "U1"
                                                  << "Beta" << above << "Alpha/0" << 1 << "Alpha";
        QTest::newRow("task on a project") << "U1"
                                           << "Gamma" << on << "Gamma/0" << 3 << "Gamma";
        QTest::newRow("task below a sub-project") << "U1"
                                                  << "Beta" << below << "Beta/0" << 2 << "Beta";
        QTest::newRow("task on Unassigned Tasks")
            << "D1"
            << "Unassigned Tasks" << on << "Unassigned Tasks/0" << -1 << "-1";
        QTest::newRow("task above Unassigned Tasks")
            << "D1"
            << "Unassigned Tasks" << above << "Unassigned Tasks/0" << -1 << "-1";
        QTest::newRow("task above a top-level project")
            << "A2"
            << "Gamma" << above << "Unassigned Tasks/0" << -1 << "-1";
        QTest::newRow("project on a task of another project") << "Beta"
                                                              << "G1" << on << "Gamma/1" << 3 << "Gamma";
        QTest::newRow("project above a top-level project") << "Beta"
                                                           << "Gamma" << above << "/2" << -1 << "-1";
        QTest::newRow("project on a project") << "Gamma"
                                              << "Alpha" << on << "Alpha/0" << 1 << "Alpha";
        QTest::newRow("project above a sub-project") << "Gamma"
                                                     << "Delta" << above << "Beta/0" << 2 << "Beta";
        QTest::newRow("project below a task without project") << "Delta"
                                                              << "U2" << below << "/1" << -1 << "-1";
    }
    void dropTable() {
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        QFETCH(DropPosition, where);
        QFETCH(QString, place);
        QFETCH(int, owner);
        QFETCH(QString, ownerText);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w(1);
        QVERIFY(w.m);
        QVERIFY(w.tree->dragEnabled());
        const NodeId node = w.node(dragged);
        const TaskNodeData& r = w.store->record(node);
        const bool task = r.isTask();
        const int id = task ? int(r.ID) : r.Project;
        const int loadsBefore = w.loads();

        QVERIFY(w.drag(node, w.node(target), where));
        QCOMPARE(w.placeOf(node), place);
        QCOMPARE(w.tree->focusedNode(), node);
        QVERIFY(w.store->isVisible(node));
        QCOMPARE((w.loads() - loadsBefore), 0);
        if (task) {
            QCOMPARE(r.Project, owner);
            QCOMPARE(taskValue(f, "Project", id).toInt(), owner);
            QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Browse);
            QCOMPARE(journalOn(f), QStringList{QStringLiteral("E|%1|Project: %2\r\n|").arg(id).arg(ownerText)});
            QCOMPARE(r.ProjectTitle, owner == -1 ? QString() : ownerText);
        } else {
            QCOMPARE(r.projectParent(), owner);
            QCOMPARE(projectParent(f, id).toInt(), owner);
            QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Browse);
            QCOMPARE(journalOn(f, "ProjectActivity"),
                     QStringList{QStringLiteral("E|%1|Project: %2\r\n\r\n|").arg(id).arg(ownerText)});
        }
        // The next load agrees with what the tree showed: the node is under the same parent.
        const QString parentBefore = place.section(QLatin1Char('/'), 0, 0);
        QTest::keyClick(w.m, Qt::Key_R, Qt::ControlModifier);
        const NodeId reloaded = w.node(dragged);
        const NodeId parentAfter = w.store->parentOf(reloaded);
        QCOMPARE(parentAfter == NoNode ? QString() : w.titleOf(parentAfter), parentBefore);
    }

    // Drops that go nowhere: nothing moves and nothing is stored.
    void refusedDrops_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target"); // "" for the empty area below the rows
        QTest::addColumn<DropPosition>("where");
        const auto above = DropPosition::Above, on = DropPosition::On, below = DropPosition::Below;
        QTest::newRow("Unassigned Tasks itself") << 1 << true << "Unassigned Tasks"
                                                 << "Gamma" << on;
        QTest::newRow("onto itself") << 1 << true << "A1"
                                     << "A1" << on;
        QTest::newRow("project onto itself") << 1 << true << "Gamma"
                                             << "Gamma" << above;
        QTest::newRow("project on Unassigned Tasks") << 1 << true << "Gamma"
                                                     << "Unassigned Tasks" << on;
        QTest::newRow("project above Unassigned Tasks") << 1 << true << "Gamma"
                                                        << "Unassigned Tasks" << above;
        QTest::newRow("project below Unassigned Tasks") << 1 << true << "Beta"
                                                        << "Unassigned Tasks" << below;
        QTest::newRow("task to the empty area") << 1 << true << "A1"
                                                << "" << on;
        QTest::newRow("project into its sub-project") << 1 << true << "Alpha"
                                                      << "Delta" << on;
        QTest::newRow("project next to a task of its own branch") << 1 << true << "Alpha"
                                                                  << "D1" << above;
        QTest::newRow("project, user who may not maintain projects") << 1 << false << "Beta"
                                                                     << "Gamma" << on;
        QTest::newRow("To-Do View") << 0 << true << "A1"
                                    << "G1" << above;
    }
    void refusedDrops() {
        QFETCH(int, tab);
        QFETCH(bool, admin);
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        QFETCH(DropPosition, where);
        GuiFixture f(kLogin);
        createDatabase(f, admin);
        Window w(tab);
        QVERIFY(w.m);
        QCOMPARE(w.tree->dragEnabled(), tab == 1);
        const QString before = w.titles();
        QVERIFY(!w.drag(w.node(dragged), w.node(target), where));
        QCOMPARE(w.titles(), before);
        QCOMPARE(w.focused(), dragged);
        QVERIFY(journalOn(f).isEmpty());
        QVERIFY(journalOn(f, "ProjectActivity").isEmpty());
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Browse);
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Browse);
    }

    // Users who may not maintain projects still move tasks.
    void tasksMoveWithoutProjectRight() {
        GuiFixture f(kLogin);
        createDatabase(f, false);
        Window w(1);
        QVERIFY(w.m);
        QVERIFY(w.drag(w.node(QStringLiteral("U1")), w.node(QStringLiteral("Gamma")), DropPosition::On));
        QCOMPARE(w.placeOf(w.node(QStringLiteral("U1"))), QStringLiteral("Gamma/0"));
        QCOMPARE(taskValue(f, "Project", 5).toInt(), 3);
    }

    // A drop the database refuses leaves the node where it was and the row unchanged; the engine's
    // message is shown once.
    void dropNotStored_data() {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("guard");
        QTest::addColumn<QString>("reason");
        QTest::newRow("task") << "A1" << kFrozenTasks << "tasks are frozen";
        QTest::newRow("project") << "Beta" << kFrozenProjects << "projects are frozen";
    }
    void dropNotStored() {
        QFETCH(QString, dragged);
        QFETCH(QString, guard);
        QFETCH(QString, reason);
        GuiFixture f(kLogin);
        createDatabase(f);
        execOn(f, guard);
        Window w(1);
        QVERIFY(w.m);
        const NodeId node = w.node(dragged);
        const TaskNodeData& r = w.store->record(node);
        const TaskNodeData was = r;
        w.reveal(node);
        w.reveal(w.node(QStringLiteral("G1")));
        const QString before = w.titles();

        QVERIFY(w.drag(node, w.node(QStringLiteral("G1")), DropPosition::On));
        const QStringList shown = f.takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().contains(reason), qPrintable(shown.first()));
        QCOMPARE(w.titles(), before);
        QCOMPARE(w.tree->focusedNode(), node);
        QCOMPARE(r.Project, was.Project);
        QCOMPARE(r.AssignedTo, was.AssignedTo);
        QCOMPARE(r.ProjectTitle, was.ProjectTitle);
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Browse);
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Browse);
        QCOMPARE(taskValue(f, "Project", 1).toInt(), 1);
        QCOMPARE(projectParent(f, 2).toInt(), 1);
        QVERIFY(journalOn(f).isEmpty());
        QVERIFY(journalOn(f, "ProjectActivity").isEmpty());
    }

    // Another administrator takes alice's right to maintain projects after her program started,
    // so its menus still offer the project commands: each one is refused with the program's
    // message when it runs, and no project changes.
    void rightWithdrawnAfterStart_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("Add Project, title typed, Enter") << "add";
        QTest::newRow("Delete Project") << "delete";
        QTest::newRow("project dragged onto another") << "drag";
        QTest::newRow("Copy Project to Project ScratchPad") << "copy";
        QTest::newRow("the projects window") << "window";
        QTest::newRow("the project scratchpad") << "scratchpad";
    }
    void rightWithdrawnAfterStart() {
        QFETCH(QString, command);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w(1);
        QVERIFY(w.m);
        execOn(f, QStringLiteral("UPDATE Users SET ProjectAdmin = 0 WHERE ID = 1"));
        const QString projects =
            QStringLiteral("SELECT group_concat(ID || ':' || Parent || ':' || Title) FROM Projects");
        const QString tasks = QStringLiteral("SELECT group_concat(ID || ':' || Project) FROM Tasks");
        const QVariant projectsBefore = scalarOn(f, projects);
        const QVariant tasksBefore = scalarOn(f, tasks);
        const NodeId alpha = w.node(QStringLiteral("Alpha"));
        w.click(alpha);
        if (command == QLatin1String("add")) {
            w.command(QStringLiteral("popup"), "AddProject1", "AddProject2", {});
            QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Insert);
            auto* title = w.find<QLineEdit>("ProjectTitle");
            QTest::keyClicks(title, QStringLiteral("Omega"));
            QTest::keyClick(title, Qt::Key_Return);
        } else if (command == QLatin1String("delete")) {
            w.command(QStringLiteral("menu"), "DeleteProject1", "DeleteProject2", {});
        } else if (command == QLatin1String("drag")) {
            w.drag(w.node(QStringLiteral("Beta")), w.node(QStringLiteral("Gamma")), DropPosition::On);
        } else if (command == QLatin1String("copy")) {
            w.command(QStringLiteral("popup"), "CopyProjecttoProjectScratchPad1", "", {});
        } else {
            QMenuBar* bar = w.m->menuBar();
            QMenu* menu = w.menu("Projects2");
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
            QVERIFY(menu->isVisible());
            Window::choose(menu,
                           w.action(command == QLatin1String("window") ? "Projects1" : "ProjectScratchpad1"));
        }
        QCOMPARE(f.takeShown(),
                 QStringList{QStringLiteral("Only project administrators may maintain projects.")});
        QCOMPARE(scalarOn(f, projects), projectsBefore);
        QCOMPARE(scalarOn(f, tasks), tasksBefore);
        QVERIFY(journalOn(f, "ProjectActivity").isEmpty());
        for (const char* window : {"ProjectForm", "ScratchPad"})
            QVERIFY2(!MainWindowDriver::topLevel(window) || !MainWindowDriver::topLevel(window)->isVisible(), window);
        // A new project refused keeps what was typed.
        if (command == QLatin1String("add")) {
            QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Insert);
            QCOMPARE(w.find<QLineEdit>("ProjectTitle")->text(), QStringLiteral("Omega"));
            return;
        }
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Browse);
        QCOMPARE(w.titles(), kProjectTree);
    }
};

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
