// The project commands of the main window driven as a user would, and nodes dragged in the
// Project View: adding and deleting projects, expanding the tree, drops and the right to
// maintain projects. Mouse events go through the window system's path, so that a right click
// opens the popup and a press and move start a drag, as they do for a user.
#define QTEST_QPA_MOUSE_HANDLING

#include "app/CommandsFixture.h"

#include <QtTest>

using namespace commandsfixture;

// Every test builds its own fixture, database and main window, so test rows share nothing except
// an open popup, which cleanup closes.
class TestProjectCommands : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls cleanup after each test function, and once after each data row of a
    // data-driven test.
    void cleanup() {
        // A test that failed with a menu open must not leave it to the next one.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    // Add Project puts a new node after the focused project (or after the focused task's project)
    // and gives the new row that node's parent; saving it fills in the node.
    void addProject_data() {
        // Title of the node clicked before the command runs.
        QTest::addColumn<QString>("focus");
        // Either "popup" or "menu", naming the route that w.command takes to reach Add Project.
        QTest::addColumn<QString>("how");
        // Expected place of the new node, written as parent title, slash and row; a top-level node
        // has an empty parent title.
        QTest::addColumn<QString>("place");
        // Expected Parent field of the new project; -1 means top level.
        QTest::addColumn<int>("parent");
        // Unassigned Tasks is top-level row 0, so the new project goes to row 1 with no parent.
        QTest::newRow("Unassigned Tasks, popup") << "Unassigned Tasks"
                                                 << "popup"
                                                 << "/1" << -1;
        // Gamma is top-level row 2, after Unassigned Tasks and Alpha, so the new project takes row
        // 3.
        QTest::newRow("top-level project, Edit menu") << "Gamma"
                                                      << "menu"
                                                      << "/3" << -1;
        // Beta is Alpha's row 0, so the new project becomes Alpha/1 with Parent 1, which is
        // Alpha's ID (deleteProject removes ID 1 by clicking Alpha).
        QTest::newRow("sub-project, popup") << "Beta"
                                            << "popup"
                                            << "Alpha/1" << 1;
        // D1 belongs to Delta, which is Beta/0. The new node follows Delta as Beta/1, with Parent
        // 2, which is Beta's ID.
        QTest::newRow("task of a sub-project, Edit menu") << "D1"
                                                          << "menu"
                                                          << "Beta/1" << 2;
        // A task with no project behaves like Unassigned Tasks itself: the new project lands at
        // top-level row 1.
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
        // The focused node decides where the new project is inserted.
        w.click(w.node(focus));
        // The load count is taken so that the last check can prove that adding and saving never
        // reload the tree.
        const int loadsBefore = w.loads();
        w.command(how, "AddProject1", "AddProject2", {});
        // The dataset stays in Insert until the title is saved, while the tree already shows a
        // focused placeholder row.
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Insert);
        const NodeId added = w.tree->focusedNode();
        QCOMPARE(w.titleOf(added), QStringLiteral("(new project)"));
        QCOMPARE(w.placeOf(added), place);
        // ID -1 marks a node that has no stored project row yet.
        QCOMPARE(w.store->record(added).ID, -1);
        QCOMPARE(w.dm().EProjects.fieldByName(QStringLiteral("Parent")).asInteger(), parent);
        QCOMPARE(w.find<QStackedWidget>("NoTask")->currentIndex(), 2);
        QCOMPARE(w.find<QTabWidget>("ProjectPages")->currentIndex(), 0);
        auto* title = w.find<QLineEdit>("ProjectTitle");
        // The title field takes focus, so keystrokes go straight into it.
        QCOMPARE(QApplication::focusWidget(), title);

        // Ctrl+A selects the placeholder text so that the typed title replaces it, and Return
        // saves the row.
        QTest::keyClick(title, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(title, QStringLiteral("Omega"));
        QTest::keyClick(title, Qt::Key_Return);
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Browse);
        const int id = scalarOn(f, QStringLiteral("SELECT ID FROM Projects WHERE Title = 'Omega'")).toInt();
        // Alpha, Beta, Gamma and Delta use IDs up to 4, so the new row's ID must be higher.
        QVERIFY(id > 4);
        QCOMPARE(projectParent(f, id).toInt(), parent);
        // Exactly one journal line is written, an insert entry starting with "I", the new ID and
        // the title.
        QCOMPARE(journalOn(f, "ProjectActivity").size(), 1);
        QVERIFY(
            journalOn(f, "ProjectActivity").first().startsWith(QStringLiteral("I|%1|Title: Omega").arg(id)));
        // The same NodeId is filled in place with the stored ID and parent, which is why no reload
        // is needed.
        QCOMPARE(w.store->record(added).Project, id);
        QCOMPARE(w.store->record(added).projectParent(), parent);
        QCOMPARE(w.titleOf(added), QStringLiteral("Omega"));
        QCOMPARE(w.placeOf(added), place);
        QCOMPARE((w.loads() - loadsBefore), 0);
    }

    // Delete Project asks nothing, journals the deletion, leaves its tasks without a project and its
    // sub-projects at the top (their own sub-projects stay), and reloads the tree.
    void deleteProject_data() {
        // Either "popup" or "menu"; both routes must act the same.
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
        // Alpha is project 1. It owns tasks 1 and 2 and the sub-project Beta (ID 2), and Beta in
        // turn owns Delta (ID 4).
        w.click(w.node(QStringLiteral("Alpha")));
        const int loadsBefore = w.loads();
        w.command(how, "DeleteProject1", "DeleteProject2", {});
        // takeShown returns what the program displayed; it is empty here, so no confirmation or
        // error appeared.
        QVERIFY(f.takeShown().isEmpty());
        QCOMPARE(scalarOn(f, QStringLiteral("SELECT Count(*) FROM Projects WHERE ID = 1")).toInt(), 0);
        // Alpha's tasks A1 and A2 fall back to Project -1, which places them under Unassigned
        // Tasks in the reloaded tree.
        QCOMPARE(taskValue(f, "Project", 1).toInt(), -1);
        QCOMPARE(taskValue(f, "Project", 2).toInt(), -1);
        // Task 1's Status must be 1 after the delete.
        QCOMPARE(taskValue(f, "Status", 1).toInt(), 1);
        // Beta moves to the top, while Delta still hangs under Beta.
        QCOMPARE(projectParent(f, 2).toInt(), -1);
        QCOMPARE(projectParent(f, 4).toInt(), 2);
        // The deletion journal entry carries only the deleted ID.
        QCOMPARE(journalOn(f, "ProjectActivity"), QStringList{QStringLiteral("D|1||")});
        // Unlike adding, deleting reloads the tree exactly once.
        QCOMPARE((w.loads() - loadsBefore), 1);
        // Each level of depth adds two spaces of indent, and siblings are separated by semicolons.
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
        // Alpha starts collapsed, so the later checks prove that the command did the expanding.
        QVERIFY(!w.tree->isExpanded(w.store->indexOf(alpha)));
        QMenu* popup = w.openPopup(alpha);
        QVERIFY(popup);
        Window::choose(popup, w.action("ExpandAll1"));
        // Expand All reaches every level of Alpha's branch, down to Delta under Beta.
        for (const char* title : {"Alpha", "Beta", "Delta"})
            QVERIFY2(w.tree->isExpanded(w.store->indexOf(w.node(QLatin1String(title)))), title);
        // Neither the sibling Gamma nor the first node, Unassigned Tasks, is touched.
        QVERIFY(!w.tree->isExpanded(w.store->indexOf(w.node(QStringLiteral("Gamma")))));
        QVERIFY(!w.tree->isExpanded(w.store->indexOf(w.store->firstNode())));
    }

    // Where a drop puts the dragged node and which owner it stores, with its journal row.
    void dropTable_data() {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target");
        QTest::addColumn<DropPosition>("where");
        QTest::addColumn<QString>("place");
        // Project ID that the drop stores: the task's Project, or the dragged project's Parent; -1
        // means none.
        QTest::addColumn<int>("owner");
        QTest::addColumn<QString>("ownerText"); // as the journal names it
        const auto above = DropPosition::Above, on = DropPosition::On, below = DropPosition::Below;
        // Above G1, which is Gamma/0, A1 takes row 0 and Gamma's ID 3.
        QTest::newRow("task above a task") << "A1"
                                           << "G1" << above << "Gamma/0" << 3 << "Gamma";
        // On a task, the dragged node goes in after that task, so Gamma/1.
        QTest::newRow("task on a task") << "A1"
                                        << "G1" << on << "Gamma/1" << 3 << "Gamma";
        QTest::newRow("task below a task without project")
            << "A1"
            << "U1" << below << "Unassigned Tasks/1" << -1 << "-1";
        // Above a sub-project, the task joins that sub-project's parent at its row: Beta is
        // Alpha/0.
        QTest::newRow("task above a sub-project") << "U1"
                                                  << "Beta" << above << "Alpha/0" << 1 << "Alpha";
        // On a project, the task becomes its first child.
        QTest::newRow("task on a project") << "U1"
                                           << "Gamma" << on << "Gamma/0" << 3 << "Gamma";
        // Below Beta, the task becomes Beta's first child rather than Alpha's next row.
        QTest::newRow("task below a sub-project") << "U1"
                                                  << "Beta" << below << "Beta/0" << 2 << "Beta";
        QTest::newRow("task on Unassigned Tasks")
            << "D1"
            << "Unassigned Tasks" << on << "Unassigned Tasks/0" << -1 << "-1";
        // A task cannot sit at the top level, so above Unassigned Tasks still means Unassigned
        // Tasks/0.
        QTest::newRow("task above Unassigned Tasks")
            << "D1"
            << "Unassigned Tasks" << above << "Unassigned Tasks/0" << -1 << "-1";
        // Above a top-level project, a task also goes to row 0 of Unassigned Tasks with no owner.
        QTest::newRow("task above a top-level project")
            << "A2"
            << "Gamma" << above << "Unassigned Tasks/0" << -1 << "-1";
        // On a task, a project joins that task's project right after the task, with Parent 3.
        QTest::newRow("project on a task of another project") << "Beta"
                                                              << "G1" << on << "Gamma/1" << 3 << "Gamma";
        // Unassigned Tasks 0 and Alpha 1 come first, so Beta dropped above Gamma becomes top-level
        // row 2.
        QTest::newRow("project above a top-level project") << "Beta"
                                                           << "Gamma" << above << "/2" << -1 << "-1";
        QTest::newRow("project on a project") << "Gamma"
                                              << "Alpha" << on << "Alpha/0" << 1 << "Alpha";
        // Delta is Beta/0, so Gamma takes that row with Parent 2.
        QTest::newRow("project above a sub-project") << "Gamma"
                                                     << "Delta" << above << "Beta/0" << 2 << "Beta";
        // U2 is a row under Unassigned Tasks, so Delta goes to the top level right after
        // Unassigned Tasks, at row 1.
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
        // r is held by reference and read again after the drop, so the checks below see the record
        // as the drop left it.
        const TaskNodeData& r = w.store->record(node);
        const bool task = r.isTask();
        // A task is journaled and stored under its own ID, and a project node under the project ID
        // it carries.
        const int id = task ? int(r.ID) : r.Project;
        const int loadsBefore = w.loads();

        // drag returns true only when the view accepted the drop.
        QVERIFY(w.drag(node, w.node(target), where));
        QCOMPARE(w.placeOf(node), place);
        QCOMPARE(w.tree->focusedNode(), node);
        QVERIFY(w.store->isVisible(node));
        // The node moves in place; no reload happens.
        QCOMPARE((w.loads() - loadsBefore), 0);
        if (task) {
            QCOMPARE(r.Project, owner);
            QCOMPARE(taskValue(f, "Project", id).toInt(), owner);
            QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Browse);
            // journalOn without a name reads the task journal: one edit entry naming the new
            // project, or -1.
            QCOMPARE(journalOn(f),
                     QStringList{QStringLiteral("E|%1|Project: %2\r\n|").arg(id).arg(ownerText)});
            // A task left with no project has an empty ProjectTitle rather than "-1".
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
        // Ctrl+R on the main window reloads the tree from the database.
        QTest::keyClick(w.m, Qt::Key_R, Qt::ControlModifier);
        const NodeId reloaded = w.node(dragged);
        const NodeId parentAfter = w.store->parentOf(reloaded);
        // A top-level node has NoNode as its parent, which compares as an empty title.
        QCOMPARE(parentAfter == NoNode ? QString() : w.titleOf(parentAfter), parentBefore);
    }

    // Drops that go nowhere: nothing moves and nothing is stored.
    void refusedDrops_data() {
        // 1 is the Project View, where dragging is enabled; 0 is the To-Do View, where it is not.
        QTest::addColumn<int>("tab");
        // Passed to createDatabase; false makes the user one who may not maintain projects.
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
        // Delta lies under Beta, which lies under Alpha, so this drop would make Alpha its own
        // ancestor.
        QTest::newRow("project into its sub-project") << 1 << true << "Alpha"
                                                      << "Delta" << on;
        // D1 is inside Alpha's branch, under Delta.
        QTest::newRow("project next to a task of its own branch") << 1 << true << "Alpha"
                                                                  << "D1" << above;
        QTest::newRow("project, user who may not maintain projects") << 1 << false << "Beta"
                                                                     << "Gamma" << on;
        // With dragging disabled in this tab, the drag is refused before any drop logic runs.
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
        // drag returns false, because no drop was accepted.
        QVERIFY(!w.drag(w.node(dragged), w.node(target), where));
        QCOMPARE(w.titles(), before);
        // Focus stays on the dragged node even though nothing moved.
        QCOMPARE(w.focused(), dragged);
        QVERIFY(journalOn(f).isEmpty());
        QVERIFY(journalOn(f, "ProjectActivity").isEmpty());
        // Neither dataset is left in edit or insert state.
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
        // U1 is task 5, and it now belongs to Gamma (project 3).
        QCOMPARE(taskValue(f, "Project", 5).toInt(), 3);
    }

    // A drop the database refuses leaves the node where it was and the row unchanged; the engine's
    // message is shown once.
    void dropNotStored_data() {
        QTest::addColumn<QString>("dragged");
        // SQL run before the window opens; it makes writes to tasks or projects fail, so only the
        // store step refuses.
        QTest::addColumn<QString>("guard");
        // Text that the displayed message must contain.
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
        // A copy is kept because r follows the store and could not show what changed.
        const TaskNodeData was = r;
        w.reveal(node);
        w.reveal(w.node(QStringLiteral("G1")));
        const QString before = w.titles();

        // The view still accepts the drop, and the refusal comes from the database afterwards.
        QVERIFY(w.drag(node, w.node(QStringLiteral("G1")), DropPosition::On));
        const QStringList shown = f.takeShown();
        // Exactly one message is shown, not one per attempted write.
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().contains(reason), qPrintable(shown.first()));
        QCOMPARE(w.titles(), before);
        QCOMPARE(w.tree->focusedNode(), node);
        QCOMPARE(r.Project, was.Project);
        QCOMPARE(r.AssignedTo, was.AssignedTo);
        QCOMPARE(r.ProjectTitle, was.ProjectTitle);
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Browse);
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Browse);
        // Task 1 keeps Project 1 and project 2 keeps Parent 1, their seeded values.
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
        // The right is withdrawn in the database only after the window was built, so the menus
        // were enabled from the old value.
        execOn(f, QStringLiteral("UPDATE Users SET ProjectAdmin = 0 WHERE ID = 1"));
        // Each query folds all rows into one string, so a single comparison detects any change to
        // IDs, parents, titles or task projects.
        const QString projects =
            QStringLiteral("SELECT group_concat(ID || ':' || Parent || ':' || Title) FROM Projects");
        const QString tasks = QStringLiteral("SELECT group_concat(ID || ':' || Project) FROM Tasks");
        const QVariant projectsBefore = scalarOn(f, projects);
        const QVariant tasksBefore = scalarOn(f, tasks);
        const NodeId alpha = w.node(QStringLiteral("Alpha"));
        // Alpha is focused as the starting point for add, delete, copy and drag alike.
        w.click(alpha);
        if (command == QLatin1String("add")) {
            // The insert itself starts; the refusal only comes when Return saves.
            w.command(QStringLiteral("popup"), "AddProject1", "AddProject2", {});
            QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Insert);
            auto* title = w.find<QLineEdit>("ProjectTitle");
            QTest::keyClicks(title, QStringLiteral("Omega"));
            QTest::keyClick(title, Qt::Key_Return);
        } else if (command == QLatin1String("delete")) {
            w.command(QStringLiteral("menu"), "DeleteProject1", "DeleteProject2", {});
        } else if (command == QLatin1String("drag")) {
            // The result of drag is not checked; the refusal is proven by the message and the
            // unchanged rows.
            w.drag(w.node(QStringLiteral("Beta")), w.node(QStringLiteral("Gamma")), DropPosition::On);
        } else if (command == QLatin1String("copy")) {
            w.command(QStringLiteral("popup"), "CopyProjecttoProjectScratchPad1", "", {});
        } else {
            QMenuBar* bar = w.m->menuBar();
            QMenu* menu = w.menu("Projects2");
            // The Projects menu is opened by clicking its entry in the menu bar, as a user would.
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
            QVERIFY(menu->isVisible());
            Window::choose(menu,
                           w.action(command == QLatin1String("window") ? "Projects1" : "ProjectScratchpad1"));
        }
        // Every route shows the same single message.
        QCOMPARE(f.takeShown(),
                 QStringList{QStringLiteral("Only project administrators may maintain projects.")});
        QCOMPARE(scalarOn(f, projects), projectsBefore);
        QCOMPARE(scalarOn(f, tasks), tasksBefore);
        QVERIFY(journalOn(f, "ProjectActivity").isEmpty());
        for (const char* window : {"ProjectForm", "ScratchPad"})
            QVERIFY2(!MainWindowDriver::topLevel(window) || !MainWindowDriver::topLevel(window)->isVisible(),
                     window);
        // A new project refused keeps what was typed.
        if (command == QLatin1String("add")) {
            // The failed save leaves the insert open with the typed title, so the user can retry
            // or cancel.
            QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Insert);
            QCOMPARE(w.find<QLineEdit>("ProjectTitle")->text(), QStringLiteral("Omega"));
            return;
        }
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Browse);
        // The tree is unchanged and shows the seeded project tree.
        QCOMPARE(w.titles(), kProjectTree);
    }
};

// QTEST_MAIN creates the application object, and the moc include is needed because a Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestProjectCommands)
#include "tst_projectcommands.moc"
