// The main window's task tree driven through the real window: loading, focus, views, detail
// pages and cell texts.
#include "app/TaskTreeFixture.h"

#include <QtTest>

using namespace tasktreefixture;

// Each test builds its own database through a GuiFixture logged in as kLogin, starts the program,
// and shows the real main window before driving it. Tab 0 is the To-Do View and tab 1 is the
// Project View, as the data rows name them.
class TestTaskTree : public QObject {
    Q_OBJECT

    int m_interval = 0;

  private slots:
    // Qt Test runs init before every test function and every data row, so each run saves the value
    // that was current when it began.
    void init() { m_interval = QApplication::keyboardInputInterval(); }
    void cleanup() { QApplication::setKeyboardInputInterval(m_interval); }

    // The Project View text ends in two spaces, and the comparison is exact, so those spaces
    // belong to the expected string.
    void statusPanelCounts_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("text");
        QTest::newRow("To-Do View") << 0 << QStringLiteral("4 tasks retrieved.");
        // Project 1 only appears as the parent of project 2: it holds no task and is not counted.
        QTest::newRow("Project View") << 1 << QStringLiteral("4 tasks retrieved in 2 projects.  ");
    }
    // Six tasks are stored, but only four of them pass the default filters, so both views report
    // 4. In the Project View, projects 2 and 3 hold counted tasks.
    void statusPanelCounts() {
        QFETCH(int, tab);
        QFETCH(QString, text);
        GuiFixture f(kLogin);
        createDatabase(f);
        addProject(f, 1, QStringLiteral("Top"));
        addProject(f, 2, QStringLiteral("Child"), 1);
        addProject(f, 3, QStringLiteral("Other"));
        addTasks(f, {{.id = 1, .title = QStringLiteral("In child"), .project = 2},
                     {.id = 2, .title = QStringLiteral("Also in child"), .project = 2},
                     {.id = 3, .title = QStringLiteral("In other"), .project = 3},
                     {.id = 4, .title = QStringLiteral("Loose")},
                     // Left out by the default filters: bob's task, and a completed one.
                     {.id = 5, .title = QStringLiteral("Bob's"), .project = 1, .user = kBob},
                     {.id = 6, .title = QStringLiteral("Done"), .project = 1, .status = 2}});
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, tab);
        QCOMPARE(child<QLabel>(m, "StatusPanel0")->text(), text);
        // The tree lists "Unassigned Tasks" first. Projects and their tasks follow in title order,
        // and treeTitles indents each deeper level by two more spaces.
        if (tab == 1)
            QCOMPARE(treeTitles(m), (QStringList{"Unassigned Tasks", "  Loose", "Other", "  In other", "Top",
                                                 "  Child", "    Also in child", "    In child"}));
    }

    void emptyResult_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("To-Do View") << 0 << QStringLiteral("0 tasks retrieved.") << QStringList{};
        QTest::newRow("Project View") << 1 << QStringLiteral("0 tasks retrieved in 0 projects.  ")
                                      << QStringList{QStringLiteral("Unassigned Tasks")};
    }
    // A view that once held a focused task is reloaded onto an empty table. The To-Do tree must
    // then be empty with no focused node. The Project tree keeps only its "Unassigned Tasks" row
    // and focuses that row. In both views the detail stack goes back to page 0.
    void emptyResult() {
        QFETCH(int, tab);
        QFETCH(QString, text);
        QFETCH(QStringList, titles);
        GuiFixture f(kLogin);
        createDatabase(f);
        addProject(f, 1, QStringLiteral("Project"));
        addTasks(f, {{.id = 1, .title = QStringLiteral("Only"), .project = 1}});
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        // First with the task loaded and focused, so the empty load has something to clear.
        openView(m, tab);
        clickNode(m, FindTaskNode(storeOf(m), 1));
        // Page 1 of the "NoTask" stack is the page shown for a focused task.
        // detailPagesFollowFocus uses 2 for a project and 0 for anything else.
        QCOMPARE(child<QStackedWidget>(m, "NoTask")->currentIndex(), 1);

        // The SQL deletes rows behind the program's back, so only the following refresh can bring
        // the tree up to date.
        execOn(f, QStringLiteral("DELETE FROM Tasks"));
        refresh(m);
        QCOMPARE(child<QLabel>(m, "StatusPanel0")->text(), text);
        QCOMPARE(treeTitles(m), titles);
        // An empty title list means the To-Do case, where no node can hold focus. The other case
        // focuses the lone remaining row.
        if (titles.isEmpty())
            QCOMPARE(treeOf(m)->focusedNode(), NoNode);
        else
            QCOMPARE(treeOf(m)->focusedNode(), storeOf(m).firstNode());
        QCOMPARE(child<QStackedWidget>(m, "NoTask")->currentIndex(), 0);
    }

    void focusSurvivesReload_data() {
        QTest::addColumn<bool>("byCommand");
        QTest::newRow("Refresh key") << true;
        QTest::newRow("View > Refresh") << false;
    }
    // Focus must follow the task's id, not its node position, across a reload. Both the refresh
    // helper and the View menu's "Refresh1" item are checked. The tree is ordered by priority, so
    // the newcomer, with priority 9, is shown last.
    void focusSurvivesReload() {
        QFETCH(bool, byCommand);
        GuiFixture f(kLogin);
        createDatabase(f);
        addTasks(f, {{.id = 10, .title = QStringLiteral("First"), .priority = 1},
                     {.id = 20, .title = QStringLiteral("Second"), .priority = 2},
                     {.id = 30, .title = QStringLiteral("Third"), .priority = 3}});
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, 0);
        clickNode(m, FindTaskNode(storeOf(m), 30));
        // currentTaskRow is compared against task ids, so this checks that the task table stands
        // on the focused task.
        QCOMPARE(currentTaskRow(*run), 30);
        // A new row read first shifts every node, so keeping the old node would land elsewhere.
        addTasks(f, {{.id = 5, .title = QStringLiteral("Newcomer"), .priority = 9}});
        if (byCommand)
            refresh(m);
        else
            chooseMenuItem(m, "Refresh1");
        // The newcomer with priority 9 sorts below the three older tasks in the tree, even though
        // it shifts the nodes as they are read.
        QCOMPARE(treeTitles(m), (QStringList{"First", "Second", "Third", "Newcomer"}));
        QCOMPARE(focusedTitle(m), QStringLiteral("Third"));
        QCOMPARE(currentTaskRow(*run), 30);
    }

    void focusedTaskGone_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("row deleted") << QStringLiteral("delete");
        QTest::newRow("filtered out") << QStringLiteral("filter");
    }
    // Task 30 has status 3 and is focused, then leaves the result in one of two ways: its row is
    // deleted, or On Hold is toggled off in the status picker. After Ctrl+R, the focus and the
    // task table must fall back to the first node instead of landing on whatever now holds the old
    // node.
    void focusedTaskGone() {
        QFETCH(QString, how);
        GuiFixture f(kLogin);
        createDatabase(f);
        addTasks(f, {{.id = 10, .title = QStringLiteral("First"), .priority = 2},
                     {.id = 20, .title = QStringLiteral("Second"), .priority = 3},
                     {.id = 30, .title = QStringLiteral("Third"), .priority = 4, .status = 3}});
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, 0);
        clickNode(m, FindTaskNode(storeOf(m), 30));
        QCOMPARE(currentTaskRow(*run), 30);
        // Another task arrives at the same time, so the focused task's old node now holds it.
        addTasks(f, {{.id = 40, .title = QStringLiteral("Later"), .priority = 9}});
        if (how == QLatin1String("delete"))
            execOn(f, QStringLiteral("DELETE FROM Tasks WHERE ID = 30"));
        else
            inPicker(child<QToolButton>(m, "Image3"), [](QDialog& picker) {
                toggle(listOf(picker), QStringLiteral("On Hold"));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            });
        // The toggle leaves status 1 as the only one in the filter, which is why task 30, with
        // status 3, drops out.
        if (how == QLatin1String("filter"))
            QCOMPARE(run->main->statusFilter(), (QList<qint64>{1}));
        QTest::keyClick(&m, Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(treeTitles(m), (QStringList{"First", "Second", "Later"}));
        // With the focused task gone, the first node takes the focus, and the task table row moves
        // with it to id 10.
        QCOMPARE(focusedTitle(m), QStringLiteral("First"));
        QCOMPARE(currentTaskRow(*run), 10);
    }

    // The load at start-up focuses the first node; a later load into the shown window keeps the
    // task table's current row, as a refresh keeps the task being looked at.
    void loadFocus_data() {
        QTest::addColumn<bool>("settingsFile");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<int>("row");
        QTest::newRow("loaded by the settings at show") << true << QStringLiteral("High") << 10;
        QTest::newRow("loaded by the refresh key") << false << QStringLiteral("Low") << 20;
    }
    // Two rows cover the two kinds of load. With a settings file, the load happens when the window
    // is shown. Without one, refresh(m) does the load. Before either load the task table is moved
    // to id 20, so the result shows which load resets the row and which one keeps it.
    void loadFocus() {
        QFETCH(bool, settingsFile);
        QFETCH(QString, focused);
        QFETCH(int, row);
        GuiFixture f(kLogin);
        createDatabase(f);
        addTasks(f, {{.id = 10, .title = QStringLiteral("High"), .priority = 1},
                     {.id = 20, .title = QStringLiteral("Low"), .priority = 9}});
        if (settingsFile) {
            // The settings file is written before start so the program reads it at launch. Tab=0
            // opens the To-Do View, and SortFields sorts by Priority and then by Title.
            QFile file(os::configFolder() + QStringLiteral("/Vorrel.ini"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Tab=0\r\nSortFields=Priority=N,Title=N\r\n");
        }
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        // The task table stands on the task that comes last in the tree.
        QVERIFY(run->context->data().ETasks.locate(QStringLiteral("ID"), 20));
        QVERIFY(showWindow(m));
        if (!settingsFile)
            refresh(m);
        QCOMPARE(treeTitles(m), (QStringList{"High", "Low"}));
        QCOMPARE(focusedTitle(m), focused);
        QCOMPARE(currentTaskRow(*run), row);
    }

    // The To-Do View is flat: no root decoration, column 7 visible, no drag. The Project View
    // turns all three over. Focus on a task carries over in both directions. Column 7 holds the
    // project title in taskCells, which is why it is hidden in the Project View.
    void switchingViews() {
        GuiFixture f(kLogin);
        createDatabase(f);
        addProject(f, 1, QStringLiteral("Top"));
        addProject(f, 2, QStringLiteral("Child"), 1);
        addTasks(f, {{.id = 1, .title = QStringLiteral("Loose"), .priority = 2},
                     {.id = 2, .title = QStringLiteral("Deep"), .priority = 1, .project = 2}});
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, 0);
        QVERIFY(!treeOf(m)->rootIsDecorated());
        QVERIFY(!treeOf(m)->isColumnHidden(7));
        QVERIFY(!treeOf(m)->dragEnabled());
        clickNode(m, FindTaskNode(storeOf(m), 2));

        openView(m, 1);
        // Only "Child" holds a task, so 1 project is counted. "Top" shows only as its parent.
        QCOMPARE(child<QLabel>(m, "StatusPanel0")->text(), QStringLiteral("2 tasks retrieved in 1 projects.  "));
        QVERIFY(treeOf(m)->rootIsDecorated());
        QVERIFY(treeOf(m)->isColumnHidden(7));
        QVERIFY(treeOf(m)->dragEnabled());
        QCOMPARE(focusedTitle(m), QStringLiteral("Deep"));
        // "Deep" sits under Top and then Child, so its level is 2.
        QCOMPARE(storeOf(m).levelOf(treeOf(m)->focusedNode()), 2);
        QCOMPARE(child<QStackedWidget>(m, "NoTask")->currentIndex(), 1);

        // Project View focus on "Loose" must survive the switch back to the To-Do View. The task
        // table follows it to id 1.
        clickNode(m, FindTaskNode(storeOf(m), 1));
        openView(m, 0);
        QCOMPARE(child<QLabel>(m, "StatusPanel0")->text(), QStringLiteral("2 tasks retrieved."));
        QVERIFY(!treeOf(m)->rootIsDecorated());
        QVERIFY(!treeOf(m)->isColumnHidden(7));
        QVERIFY(!treeOf(m)->dragEnabled());
        QCOMPARE(focusedTitle(m), QStringLiteral("Loose"));
        QCOMPARE(currentTaskRow(*run), 1);
    }

    // Project nodes opened by the program or by the user must reopen after Ctrl+R, matched by
    // project id. Nodes that were never opened stay closed, and the store and the view must agree
    // on every flag.
    void expansionSurvivesReload() {
        GuiFixture f(kLogin);
        createDatabase(f);
        addProject(f, 1, QStringLiteral("Top"));
        addProject(f, 2, QStringLiteral("Child"), 1);
        addProject(f, 3, QStringLiteral("Side"));
        addProject(f, 4, QStringLiteral("Focus"));
        // The focused task sits in project 4, so focusing it never opens the others.
        addTasks(f, {{.id = 1, .title = QStringLiteral("Focused"), .priority = 1, .project = 4},
                     {.id = 2, .title = QStringLiteral("Deep"), .project = 2},
                     {.id = 3, .title = QStringLiteral("Beside"), .project = 3},
                     {.id = 4, .title = QStringLiteral("Loose")}});
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, 1);
        QCOMPARE(focusedTitle(m), QStringLiteral("Focused"));
        const NodeId unassigned = storeOf(m).firstNode();
        QCOMPARE(storeOf(m).record(unassigned).Title, QStringLiteral("Unassigned Tasks"));
        QVERIFY(!storeOf(m).isExpanded(unassigned));
        QVERIFY(!storeOf(m).isExpanded(FindProjectNode(storeOf(m), 1)));

        // Opened by the program, and by the user with the buttons; then Ctrl+R.
        storeOf(m).setExpanded(FindProjectNode(storeOf(m), 1), true);
        controls::TreeGrid* tree = treeOf(m);
        // expandButtonOf gives the viewport point of a node's expand button, so this click opens
        // the node the way a user would.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, expandButtonOf(*tree, FindProjectNode(storeOf(m), 3)));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, expandButtonOf(*tree, unassigned));
        QVERIFY(storeOf(m).isExpanded(FindProjectNode(storeOf(m), 3)));
        QVERIFY(storeOf(m).isExpanded(unassigned));
        QTest::keyClick(&m, Qt::Key_R, Qt::ControlModifier);

        // Returns the shared flag as "0" or "1", or a text that names a mismatch. Either way, a
        // failing QCOMPARE shows which of the two cases happened.
        const auto expanded = [&m](NodeId n) {
            const bool inModel = storeOf(m).isExpanded(n);
            const bool inView = treeOf(m)->isExpanded(storeOf(m).indexOf(n));
            return inModel == inView ? QString::number(inModel) : QStringLiteral("model and view differ");
        };
        // Node ids change in a reload, so each project node is looked up again by its id.
        QVERIFY(FindProjectNode(storeOf(m), 1) != NoNode);
        QCOMPARE(expanded(FindProjectNode(storeOf(m), 1)), QStringLiteral("1"));
        QCOMPARE(expanded(FindProjectNode(storeOf(m), 3)), QStringLiteral("1"));
        // Project 2 was never opened, and it stays collapsed even though its parent, project 1, is
        // reopened.
        QCOMPARE(expanded(FindProjectNode(storeOf(m), 2)), QStringLiteral("0"));
        // "Unassigned Tasks" has no project id and so always comes back collapsed.
        QCOMPARE(expanded(storeOf(m).firstNode()), QStringLiteral("0"));
    }

    // Each click switches the detail stack: page 2 for a project, 1 for a task, 0 for "Unassigned
    // Tasks". The project table or the task table moves to the clicked record.
    void detailPagesFollowFocus() {
        GuiFixture f(kLogin);
        createDatabase(f);
        addProject(f, 1, QStringLiteral("Alpha"));
        addProject(f, 2, QStringLiteral("Beta"));
        addTasks(f, {{.id = 1, .title = QStringLiteral("In alpha"), .project = 1},
                     {.id = 2, .title = QStringLiteral("In beta"), .project = 2}});
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, 1);
        // The project table starts on project 1, so the first click, on project 2, proves that the
        // table moves. The later click on project 1 proves that it moves back.
        QVERIFY(run->context->data().EProjects.locate(QStringLiteral("ID"), 1));

        clickNode(m, FindProjectNode(storeOf(m), 2));
        QCOMPARE(child<QStackedWidget>(m, "NoTask")->currentIndex(), 2);
        QCOMPARE(currentProjectRow(*run), 2);
        clickNode(m, FindTaskNode(storeOf(m), 2));
        QCOMPARE(child<QStackedWidget>(m, "NoTask")->currentIndex(), 1);
        QCOMPARE(currentTaskRow(*run), 2);
        clickNode(m, storeOf(m).firstNode());
        QCOMPARE(child<QStackedWidget>(m, "NoTask")->currentIndex(), 0);
        clickNode(m, FindProjectNode(storeOf(m), 1));
        QCOMPARE(child<QStackedWidget>(m, "NoTask")->currentIndex(), 2);
        QCOMPARE(currentProjectRow(*run), 1);
        clickNode(m, FindTaskNode(storeOf(m), 1));
        QCOMPARE(child<QStackedWidget>(m, "NoTask")->currentIndex(), 1);
        QCOMPARE(currentTaskRow(*run), 1);
    }

    // Status codes 0 to 3 each have a word, and any other code, such as 7, is shown as "?". A
    // working flag of 1 reads "Working" in column 3's accessible text.
    void taskCells_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("working");
        QTest::addColumn<QString>("statusText");
        QTest::addColumn<QString>("workingText");
        QTest::newRow("deleted") << 0 << 0 << QStringLiteral("Deleted") << QStringLiteral("Not working");
        QTest::newRow("incomplete") << 1 << 1 << QStringLiteral("Incomplete") << QStringLiteral("Working");
        QTest::newRow("completed") << 2 << 0 << QStringLiteral("Completed") << QStringLiteral("Not working");
        QTest::newRow("on hold") << 3 << 1 << QStringLiteral("On Hold") << QStringLiteral("Working");
        QTest::newRow("unknown code") << 7 << 0 << QStringLiteral("?") << QStringLiteral("Not working");
    }
    // Columns, as the expected list shows them: 0 title, 1 status, 2 priority, 3 working (blank
    // text, shown through the accessible role), 4 user, 5 estimate, 6 due date in the system short
    // format, 7 project. The undated task tests the empty cells.
    void taskCells() {
        QFETCH(int, status);
        QFETCH(int, working);
        QFETCH(QString, statusText);
        QFETCH(QString, workingText);
        GuiFixture f(kLogin);
        createDatabase(f);
        addProject(f, 1, QStringLiteral("Website"));
        const QDate due(2031, 3, 14);
        addTasks(f, {{.id = 1,
                      .title = QStringLiteral("Dated"),
                      .priority = 4,
                      .project = 1,
                      .status = status,
                      .user = kBob,
                      .due = isoDate(due),
                      .working = working},
                     {.id = 2, .title = QStringLiteral("Undated"), .priority = 7, .status = status}});
        // A stored view without filters: every user's tasks of every status.
        {
            QFile file(os::configFolder() + QStringLiteral("/Vorrel.ini"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Tab=0\r\n");
        }
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        // A stored view holding only Tab=0 leaves both filters empty. Bob's task, status 0 and the
        // unknown status 7 are all shown.
        QCOMPARE(run->main->userFilter(), QList<qint64>{});
        QCOMPARE(run->main->statusFilter(), QList<qint64>{});
        openView(m, 0);
        const NodeId dated = FindTaskNode(storeOf(m), 1);
        QVERIFY(dated != NoNode);
        QStringList texts;
        for (int c = 0; c < 8; ++c)
            texts << cell(m, dated, c);
        QCOMPARE(texts, (QStringList{"Dated", statusText, "4", "", "bob", "",
                                     QLocale::system().toString(due, QLocale::ShortFormat), "Website"}));
        QCOMPARE(cell(m, dated, 3, Qt::AccessibleTextRole), workingText);

        const NodeId undated = FindTaskNode(storeOf(m), 2);
        QVERIFY(undated != NoNode);
        QCOMPARE(cell(m, undated, 2), QStringLiteral("7"));
        // Task 2 has no user set, and it shows "alice", the name the fixture gives it by default.
        QCOMPARE(cell(m, undated, 4), QStringLiteral("alice"));
        QCOMPARE(cell(m, undated, 5), QString());
        QCOMPARE(cell(m, undated, 6), QString());
        QCOMPARE(cell(m, undated, 7), QString());
    }

    // A project row fills only its title cell. Every other column, and the accessible text and
    // description, stay empty, even though the task under it has dates and a working flag.
    void projectNodeCells() {
        GuiFixture f(kLogin);
        createDatabase(f);
        addProject(f, 1, QStringLiteral("Website"));
        addTasks(f, {{.id = 1,
                      .title = QStringLiteral("Task"),
                      .priority = 4,
                      .project = 1,
                      .due = isoDate(QDate(2031, 3, 14)),
                      .estimate = isoDate(QDate(2031, 3, 1)),
                      .working = 1}});
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, 1);
        const NodeId project = FindProjectNode(storeOf(m), 1);
        QVERIFY(project != NoNode);
        QCOMPARE(cell(m, project, 0), QStringLiteral("Website"));
        for (int c = 1; c < 8; ++c)
            QVERIFY2(cell(m, project, c).isEmpty(), qPrintable(QString::number(c)));
        QCOMPARE(cell(m, project, 3, Qt::AccessibleTextRole), QString());
        QCOMPARE(cell(m, project, 0, Qt::AccessibleDescriptionRole), QString());
        // The task under it does fill those cells.
        const NodeId task = FindTaskNode(storeOf(m), 1);
        QCOMPARE(cell(m, task, 5), QLocale::system().toString(QDate(2031, 3, 1), QLocale::ShortFormat));
        QCOMPARE(cell(m, task, 3, Qt::AccessibleTextRole), QStringLiteral("Working"));
    }

    void titleDescription_data() {
        QTest::addColumn<int>("dueInDays"); // 0: no due date
        QTest::addColumn<QString>("dueWords");
        QTest::newRow("due yesterday") << -1 << QStringLiteral("overdue");
        QTest::newRow("due tomorrow") << 1 << QStringLiteral("not overdue");
        QTest::newRow("no due date") << 0 << QStringLiteral("not overdue");
    }
    void titleDescription() {
        QFETCH(int, dueInDays);
        QFETCH(QString, dueWords);
        GuiFixture f(kLogin);
        createDatabase(f);
        const QDate today(2031, 7, 15);
        f.pinClock(QDateTime(today, QTime(12, 0)));
        // A null QVariant leaves the due date empty. This is the "no due date" row.
        const QVariant due = dueInDays ? QVariant(isoDate(today.addDays(dueInDays))) : QVariant();
        // The clock is pinned at noon on a fixed day, so "yesterday" and "tomorrow" are computed
        // from that day, and the overdue word does not depend on the day the test runs.
        addTasks(f, {{.id = 1, .title = QStringLiteral("Task"), .due = due}});
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, 0);
        const QString text = cell(m, FindTaskNode(storeOf(m), 1), 0, Qt::AccessibleDescriptionRole);
        // Split into whole entries, so that "not overdue" cannot pass a search for "overdue" as a
        // substring.
        QVERIFY2(text.split(QStringLiteral(", ")).contains(dueWords), qPrintable(text));
        // The task has no status set and is expected to read "Incomplete", which is the first
        // entry of the description.
        QVERIFY2(text.startsWith(QStringLiteral("Incomplete")), qPrintable(text));
    }
};

// QTEST_MAIN creates the QApplication that these widget tests need and runs every private slot.
QTEST_MAIN(TestTaskTree)
#include "tst_tasktree.moc"
