// The task commands of the main window driven as a user would: the Edit menu and the tree's
// popup opened by mouse, what they offer, their shortcuts, and inserting and deleting tasks.
// Mouse events go through the window system's path, so that a right click opens the popup as it
// does for a user.
#define QTEST_QPA_MOUSE_HANDLING

#include "app/CommandsFixture.h"

#include <QtTest>

using namespace commandsfixture;

// Each slot builds its own fixture, database and window, so slots share only the application
// object; QtTest calls cleanup after every test function, once per data row.
class TestCommands : public QObject {
    Q_OBJECT

  private slots:
    // The check also runs after a passing test, where no popup is active and nothing is closed.
    void cleanup() {
        // A test that failed with a menu open must not leave it to the next one.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    // Compares the whole layout of the Edit menu and the tree popup, item by item and in order, so
    // any moved, renamed, added or re-bound item fails here; Window(1) opens on the project view,
    // the tab that offers the project items.
    void menuItems() {
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w(1);
        QVERIFY(w.m);
        // Each action becomes "objectName text shortcut", with the shortcut part dropped when it
        // is empty and a separator written as "-"; for example the first Edit item reads
        // "InsertTask1 &Insert Task Ins", keeping the ampersand of its mnemonic.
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
        // Both menus carry the same commands through different actions: the popup's AddTask1 and
        // DeleteTask2 sit on the same Ins and Ctrl+Del keys as InsertTask1 and DeleteTask1, and
        // only the popup has Expand All and the predecessor, successor and scratchpad items.
        QCOMPARE(items(w.menu("Edit1")),
                 (QStringList{"InsertTask1 &Insert Task Ins", "DeleteTask1 &Delete Task Ctrl+Del", "-",
                              "AddProject2 Add Project", "DeleteProject2 Delete Project", "-",
                              "FindTasks1 &Find Tasks... Ctrl+Shift+F"}));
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
        // Each row is named after the action's objectName, so a failing row names the item that
        // broke.
        QTest::addColumn<QString>("item");
        QTest::addColumn<MainMenus::Command>("command");
        using C = MainMenus::Command;
        // Pairs of objectName and expected command; items of menus other than Edit and the popup
        // are included, since each is found by name anywhere under the window.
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
    // Uses a bare MainMenus on a plain QMainWindow, with no fixture or database, so only the
    // mapping from action to command is under test.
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
        // Sets a project view and a node kind so every item in the list is enabled before it is
        // triggered: the names in onTask need a Task node, and all others are expected enabled on
        // a Project node.
        menus.updateEnabled(
            {.projectView = true,
             .node = onTask.contains(item) ? MainMenus::Node::Task : MainMenus::Node::Project});
        // findChild searches all descendants of the window, so the action is found in whichever
        // menu holds it; a null result fails the row.
        auto* action = window.findChild<QAction*>(item);
        QVERIFY(action);
        QVERIFY(action->isEnabled());
        // The spy records every emission of triggered; the row expects exactly one, whose first
        // argument is the command, taken back out of its QVariant.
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
        // The edit and popup columns list the objectNames expected enabled, separated by spaces
        // and in menu order.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("popup");
        // The leading space lets this be appended to the other names; it is expected only on rows
        // where a task is focused.
        const QString cessors = QStringLiteral(
            " AssignPredecessorTask1 CreateNewPredecessorTask1 AssignSuccessorTask1 CreateNewSuccessorTask1");
        // With nothing focused, only inserting a task is offered in either menu.
        QTest::newRow("To-Do, nothing focused") << 0 << true << ""
                                                << "InsertTask1"
                                                << "AddTask1";
        // In the To-Do view the administrator right adds nothing: this row and the next expect the
        // same items, so Add Project never appears there.
        QTest::newRow("To-Do, first task, administrator") << 0 << true << "A1"
                                                          << "InsertTask1 DeleteTask1"
                                                          << "AddTask1 DeleteTask2" + cessors;
        QTest::newRow("To-Do, task") << 0 << false << "G1"
                                     << "InsertTask1 DeleteTask1"
                                     << "AddTask1 DeleteTask2" + cessors;
        // In the project view an administrator on a task also gets Add Project, but not Delete
        // Project; without the right, the next row expects neither.
        QTest::newRow("Project, task, administrator") << 1 << true << "A2"
                                                      << "InsertTask1 DeleteTask1 AddProject2"
                                                      << "AddTask1 DeleteTask2 AddProject1" + cessors;
        QTest::newRow("Project, task") << 1 << false << "A2"
                                       << "InsertTask1 DeleteTask1"
                                       << "AddTask1 DeleteTask2" + cessors;
        // On a project or sub-project an administrator may also delete it and copy it to the
        // scratchpad; Expand All is offered only by the popup, and without the right only Insert
        // and Expand All remain.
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
        // Unassigned Tasks can take a new project but offers no delete or copy, even to an
        // administrator.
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
        // The admin flag is checked through the Projects2 menu, whose visibility must equal it.
        createDatabase(f, admin);
        // Emptying Tasks before the window loads gives the row with an empty node an empty tree
        // with nothing focused.
        if (node.isEmpty())
            execOn(f, QStringLiteral("DELETE FROM Tasks"));
        Window w(tab);
        QVERIFY(w.m);
        QCOMPARE(w.menu("Projects2")->menuAction()->isVisible(), admin);
        // With QTEST_QPA_MOUSE_HANDLING this click goes through the window system, as a user's
        // click does.
        if (!node.isEmpty())
            w.click(w.node(node));
        // focused() reports "(none)" when no node has the focus.
        QCOMPARE(w.focused(), node.isEmpty() ? QStringLiteral("(none)") : node);

        QMenu* editMenu = w.openMenu("Edit1");
        QVERIFY(editMenu);
        // Find Tasks searches every task, whatever is focused.
        QCOMPARE(enabledItems(editMenu), edit + QStringLiteral(" FindTasks1"));
        // Escape closes the menu, and QTRY_VERIFY polls until it has gone, so the right click
        // below reaches the tree and not a menu still open.
        QTest::keyClick(editMenu, Qt::Key_Escape);
        QTRY_VERIFY(!editMenu->isVisible());

        // For the empty row the popup is opened with no node, and the next check requires that it
        // focuses none.
        QMenu* popupMenu = w.openPopup(w.node(node));
        QVERIFY(popupMenu);
        // Opening the popup must leave the focus where the click put it.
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
        // how picks the path: "key" presses Ins on the tree, "popup" uses the popup item and
        // "menu" the Edit item.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("place");
        // The Project the new task must carry: -1 in every To-Do row, even beside a task of a
        // project, and in Unassigned Tasks; otherwise the focused project's id or the focused
        // task's project, e.g. 4 for D1 in Delta.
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
        // Taken before the command, so the insert anchor, the node count and the number of loads
        // can be compared with what the user started from.
        const NodeId anchor = w.tree->focusedNode();
        const int nodes = w.store->nodeCount();
        const int loadsBefore = w.loads();

        // The popup item, the Edit item and the key are given together, and how decides which one
        // is used.
        w.command(how, "AddTask1", "InsertTask1", QKeySequence(Qt::Key_Insert));
        // The insert only opens ETasks in Insert state and adds one node; nothing is stored yet.
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Insert);
        QCOMPARE(w.store->nodeCount(), nodes + 1);
        // In the project view with nothing focused the anchor is the store's first node; otherwise
        // it is the node that was focused, NoNode included in the To-Do view.
        QCOMPARE(w.main().insertAnchor(), tab == 1 && anchor == NoNode ? w.store->firstNode() : anchor);
        const NodeId added = w.tree->focusedNode();
        // The new node takes the focus, the NoTask stack shows page 1, and the Title editor gets
        // the keyboard focus.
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
        // An ID above zero shows that a row was stored under the typed title.
        const int id = scalarOn(f, QStringLiteral("SELECT ID FROM Tasks WHERE Title = 'Zed'")).toInt();
        QVERIFY(id > 0);
        QCOMPARE(taskValue(f, "Project", id).toInt(), project);
        // Exactly one journal row, beginning with 'I', the id and the title line; for an id of 8
        // it starts "I|8|Title: Zed\r\n".
        QCOMPARE(journalOn(f).size(), 1);
        QVERIFY(journalOn(f).first().startsWith(QStringLiteral("I|%1|Title: Zed\r\n").arg(id)));
        // The same node takes the database ID and keeps its place, and an unchanged load count
        // shows the tree was not reloaded.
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
        // Each of the three paths is tried in turn while the insert is unsaved, and each must
        // leave the titles, the focus and the Insert state unchanged.
        for (const QString how : {"key", "popup", "menu"}) {
            w.command(how, "AddTask1", "InsertTask1", QKeySequence(Qt::Key_Insert));
            QCOMPARE(w.titles(), withNew);
            QCOMPARE(w.tree->focusedNode(), added);
            QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Insert);
        }
        // Escape on the tree cancels the unsaved insert.
        QTest::keyClick(w.tree, Qt::Key_Escape);
        QCOMPARE(w.titles(), before);
        QCOMPARE(w.focused(), QStringLiteral("A2"));
        // The fixture database still holds its seven tasks, the count the To-Do rows of deleteTask
        // also rely on.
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
        // In tree order A2 is followed by B1; U2 is the last task, so the focus falls back to U1
        // before it.
        QTest::newRow("To-Do, Ctrl+Del, middle") << 0 << "A2"
                                                 << "key" << true << "B1";
        QTest::newRow("To-Do, popup, last") << 0 << "U2"
                                            << "popup" << true << "U1";
        QTest::newRow("To-Do, answered No") << 0 << "A2"
                                            << "key" << false << "A2";
        // D1 is the only task of Delta, so the next node in tree order is B1; G1 is the last node,
        // so its project Gamma takes the focus.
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

        // Queues the answer for the next dialog, so the confirmation raised inside the command
        // returns at once; it must be pushed before the command runs.
        controls::Dialogs::pushAnswer(yes ? controls::Button::Yes : controls::Button::No);
        w.command(how, "DeleteTask2", "DeleteTask1", QKeySequence(Qt::CTRL | Qt::Key_Delete));
        // Exactly one message, the confirmation, must have been shown, whichever answer was given.
        QCOMPARE(f.takeShown(), QStringList{QStringLiteral("Delete Task?")});
        QCOMPARE(w.focused(), after);
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Browse);
        if (yes) {
            QCOMPARE(w.node(focus), NoNode);
            // The To-Do view holds 7 nodes and the project view 12, so one fewer remains; the task
            // is not erased but stored with status 0 and a 'D' journal row.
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
        // The keyboard focus returns to the tree, and an unchanged load count shows nothing was
        // reloaded.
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
        // The lock row expects the message defined by Tdm1 instead of the database's refusal.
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
        // The scope guard runs on every way out of the test, a failed check included, killing a
        // peer still running with SIGKILL and waiting up to ten seconds for it to end.
        QProcess peer;
        const auto stopPeer = qScopeGuard([&peer] {
            if (peer.state() != QProcess::NotRunning) {
                ::kill(pid_t(peer.processId()), SIGKILL);
                peer.waitForFinished(10000);
            }
        });
        if (locked) {
            QVERIFY2(QFileInfo::exists(peerProgram()), qPrintable(peerProgram()));
            // The test waits until the peer prints "locked", so the delete runs only while the
            // other copy holds the row.
            peer.start(peerProgram(), {QStringLiteral("lock"), f.dataFolder(), QStringLiteral("2")});
            QVERIFY(peer.waitForStarted());
            QVERIFY(peer.waitForReadyRead(10000));
            QCOMPARE(peer.readLine().trimmed(), QByteArray("locked"));
        } else {
            // Without a peer, kFrozenTasks is run on the database so that storing the delete fails
            // with its reason.
            execOn(f, QString::fromLatin1(kFrozenTasks));
        }
        w.click(w.node(QStringLiteral("A2")));
        auto* title = w.find<QLineEdit>("Title");
        // Typing into Title and then clicking the focused node again leaves the edit pending, in
        // Edit state, when the delete starts.
        if (!typed.isEmpty()) {
            QTest::mouseClick(title, Qt::LeftButton);
            QTest::keyClick(title, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(title, typed);
            w.click(w.tree->focusedNode());
        }
        const QString before = w.titles();

        // The confirmation is answered Yes, so the failure can only come from storing the delete.
        controls::Dialogs::pushAnswer(controls::Button::Yes);
        QTest::keySequence(w.tree, QKeySequence(Qt::CTRL | Qt::Key_Delete));
        const QStringList shown = f.takeShown();
        // Two messages are expected: the confirmation first, then the failure with its reason.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.first(), QStringLiteral("Delete Task?"));
        QVERIFY2(shown.last().contains(reason), qPrintable(shown.last()));
        QCOMPARE(w.titles(), before);
        // With an edit pending, the tree shows the typed title, so the node is looked up and
        // compared by that title.
        QCOMPARE(w.focused(), typed.isEmpty() ? QStringLiteral("A2") : typed);
        QCOMPARE(w.record(w.focused()).Status, qint16(1));
        // The current row stays on ID 2 with status 1, and the dataset stays in Edit when an edit
        // was pending.
        QCOMPARE(w.dm().ETasks.fieldByName(QStringLiteral("ID")).asInteger(), 2);
        QCOMPARE(w.dm().ETasks.fieldByName(QStringLiteral("Status")).asInteger(), 1);
        QCOMPARE(w.dm().ETasks.state(),
                 typed.isEmpty() ? engine::DatasetState::Browse : engine::DatasetState::Edit);
        QCOMPARE(title->text(), typed.isEmpty() ? QStringLiteral("A2") : typed);
        // The database row and the journal are untouched.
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
        // Ctrl+Del must then show no dialog and leave the titles and the focus unchanged.
        QTest::keySequence(w.tree, QKeySequence(Qt::CTRL | Qt::Key_Delete));
        QVERIFY(f.takeShown().isEmpty());
        QCOMPARE(w.titles(), before);
        QCOMPARE(w.focused(), QStringLiteral("Alpha"));
    }
};

// QTEST_MAIN supplies main and the application object; the moc file is included because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
