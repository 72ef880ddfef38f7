// The main window's task tree driven through the real window: incremental search, collapsing,
// sorting and the legend.
#include "app/TaskTreeFixture.h"

#include <QtTest>

using namespace tasktreefixture;

// Drives the real main window through its tree: each test builds a fixture database, starts the
// app, shows the window, opens a view and then sends keys or mouse clicks, checking the tree, the
// store behind it and the task panel.
class TestTreeSearch : public QObject {
    Q_OBJECT

    int m_interval = 0;

  private slots:
    // The keyboard input interval is application-wide, so it is saved before each test and
    // restored after, keeping the widened value set by the search tests from leaking into later
    // ones.
    void init() { m_interval = QApplication::keyboardInputInterval(); }
    void cleanup() { QApplication::setKeyboardInputInterval(m_interval); }

    // With priorities 1 to 4 the tree shows Alpha, Bxyz, BEnch, beta; "b" and then "be" is matched
    // case-insensitively from the start of each title, so Bxyz fails at its second letter and
    // BEnch, task 3, is the first hit.
    void typingSearchesTheTree() {
        GuiFixture f(kLogin);
        createDatabase(f);
        // Tree order is by priority: "beta" sorts first by title but comes last here.
        addTasks(f, {{.id = 1, .title = QStringLiteral("Alpha"), .priority = 1},
                     {.id = 2, .title = QStringLiteral("Bxyz"), .priority = 2},
                     {.id = 3, .title = QStringLiteral("BEnch"), .priority = 3},
                     {.id = 4, .title = QStringLiteral("beta"), .priority = 4}});
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, 0);
        QCOMPARE(focusedTitle(m), QStringLiteral("Alpha"));
        // Generous, so both keys count as one search however slowly the test runs.
        QApplication::setKeyboardInputInterval(1000000);
        // Clicking the focused node gives the tree keyboard focus, checked next, so the typed keys
        // reach its search and not another widget.
        clickNode(m, treeOf(m)->focusedNode());
        QVERIFY(treeOf(m)->hasFocus());
        QTest::keyClicks(treeOf(m), QStringLiteral("be"));
        QCOMPARE(focusedTitle(m), QStringLiteral("BEnch"));
        QCOMPARE(currentTaskRow(*run), 3);
        // Finding a task also switches the panel's stacked widget to page 1 and its row to that
        // task.
        QCOMPARE(child<QStackedWidget>(m, "NoTask")->currentIndex(), 1);
    }

    // Project View: Unassigned Tasks (Banana), Alpha project (Apple), Beta project (Aardvark,
    // Cherry), every group collapsed; the search starts from Beta project.
    void searchFindsAnyNode_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("found");
        QTest::addColumn<QString>("opened"); // the group opened to show it
        // Searching restarts at the first node, so "a" finds Alpha project above the focus rather
        // than Aardvark below it.
        QTest::newRow("from the first node, not after the focus") << "a"
                                                                  << "Alpha project"
                                                                  << "";
        // "Alpha project" fails at "p", so the search goes on into its collapsed children and
        // opens that group to show Apple.
        QTest::newRow("inside a collapsed group") << "ap"
                                                  << "Apple"
                                                  << "Alpha project";
        // The second "a" extends the text to "aa", which Alpha project fails at its second letter,
        // so Aardvark is the first match.
        QTest::newRow("a repeated letter is searched for") << "aa"
                                                           << "Aardvark"
                                                           << "Beta project";
        QTest::newRow("inside Unassigned Tasks") << "ban"
                                                 << "Banana"
                                                 << "Unassigned Tasks";
        // A group title is matched like a task title, and a matched group opens nothing.
        QTest::newRow("the group node itself") << "unas"
                                               << "Unassigned Tasks"
                                               << "";
        // With no match anywhere the focus stays on the starting node and no group opens.
        QTest::newRow("no match keeps the focus") << "x"
                                                  << "Beta project"
                                                  << "";
    }
    void searchFindsAnyNode() {
        QFETCH(QString, typed);
        QFETCH(QString, found);
        QFETCH(QString, opened);
        GuiFixture f(kLogin);
        createDatabase(f);
        addProject(f, 1, QStringLiteral("Alpha project"));
        addProject(f, 2, QStringLiteral("Beta project"));
        addTasks(f, {{.id = 1, .title = QStringLiteral("Cherry"), .project = 2},
                     {.id = 2, .title = QStringLiteral("Apple"), .project = 1},
                     {.id = 3, .title = QStringLiteral("Banana")},
                     {.id = 4, .title = QStringLiteral("Aardvark"), .project = 2}});
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, 1);
        controls::TreeGrid* tree = treeOf(m);
        // Children are listed indented by two spaces, and all nodes appear although every group is
        // collapsed.
        QCOMPARE(treeTitles(m), (QStringList{"Unassigned Tasks", "  Banana", "Alpha project", "  Apple",
                                             "Beta project", "  Aardvark", "  Cherry"}));
        clickNode(m, FindProjectNode(storeOf(m), 2));
        QCOMPARE(focusedTitle(m), QStringLiteral("Beta project"));
        // Generous, so all keys count as one search however slowly the test runs.
        QApplication::setKeyboardInputInterval(1000000);
        QTest::keyClicks(tree, typed);

        QCOMPARE(focusedTitle(m), found);
        QStringList expanded;
        // Walks every store node until NoNode and gathers the expanded ones, so at most the one
        // group named in the data row may end up open.
        for (NodeId n = storeOf(m).firstNode(); n != NoNode; n = storeOf(m).nextNode(n))
            if (tree->isExpanded(storeOf(m).indexOf(n)))
                expanded << storeOf(m).record(n).Title;
        QCOMPARE(expanded, opened.isEmpty() ? QStringList() : QStringList{opened});
        // A non-empty visual rectangle shows the found row is actually on screen, not hidden
        // inside a closed group.
        QVERIFY(!tree->visualRect(tree->currentIndex()).isEmpty());
        // The panel follows a task that was found.
        const TaskNodeData& r = storeOf(m).record(tree->focusedNode());
        // Group nodes have no panel, so only a found task is checked against the current row and
        // the Title editor.
        if (r.isTask()) {
            QCOMPARE(currentTaskRow(*run), r.ID);
            QCOMPARE(m.findChild<QLineEdit*>(QStringLiteral("Title"))->text(), found);
        }
    }

    // A reload keeps "Unassigned Tasks" closed even when the focused task is in it; the arrow
    // keys go on from the closed node's row.
    void reloadKeepsUnassignedClosed_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("next");
        QTest::newRow("Down") << int(Qt::Key_Down) << QStringLiteral("Garden");
        QTest::newRow("Up") << int(Qt::Key_Up) << QStringLiteral("Unassigned Tasks");
    }
    void reloadKeepsUnassignedClosed() {
        QFETCH(int, key);
        QFETCH(QString, next);
        GuiFixture f(kLogin);
        createDatabase(f);
        addProject(f, 1, QStringLiteral("Garden"));
        addTasks(f, {{.id = 1, .title = QStringLiteral("Weed"), .project = 1},
                     {.id = 2, .title = QStringLiteral("Loose")}});
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, 1);
        controls::TreeGrid* tree = treeOf(m);
        // Focusing task 2 opens Unassigned Tasks, which the next check confirms before the reload.
        clickNode(m, FindTaskNode(storeOf(m), 2));
        const NodeId unassigned = storeOf(m).firstNode();
        QVERIFY(tree->isExpanded(storeOf(m).indexOf(unassigned)));

        // Ctrl+R sent to the window reloads the tree; the first node keeps its id afterwards.
        QTest::keyClick(&m, Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(storeOf(m).firstNode(), unassigned);
        QVERIFY(!storeOf(m).isExpanded(unassigned));
        QVERIFY(!tree->isExpanded(storeOf(m).indexOf(unassigned)));
        // The focus and the task panel stay on Loose even though its group is now closed.
        QCOMPARE(focusedTitle(m), QStringLiteral("Loose"));
        QCOMPARE(currentTaskRow(*run), 2);
        QCOMPARE(m.findChild<QStackedWidget*>(QStringLiteral("NoTask"))->currentIndex(), 1);
        QCOMPARE(m.findChild<QLineEdit*>(QStringLiteral("Title"))->text(), QStringLiteral("Loose"));

        // Down moves to Garden and Up to Unassigned Tasks, as if the current row were the closed
        // group's row; neither key reopens the group.
        QTest::keyClick(tree, Qt::Key(key));
        QCOMPARE(focusedTitle(m), next);
        QVERIFY(!storeOf(m).isExpanded(unassigned));
    }

    void searchMatch_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("match");
        QTest::newRow("prefix") << QStringLiteral("Beta") << QStringLiteral("be") << true;
        QTest::newRow("other case") << QStringLiteral("bench") << QStringLiteral("BEN") << true;
        // Only the length of the shorter string is compared, so "b" counts as matching "bx"
        // because its one character agrees.
        QTest::newRow("title shorter than typed") << QStringLiteral("b") << QStringLiteral("bx") << true;
        QTest::newRow("title shorter, differs") << QStringLiteral("c") << QStringLiteral("bx") << false;
        QTest::newRow("differs late") << QStringLiteral("Bench") << QStringLiteral("bex") << false;
        // A match must start at the first character; "be" inside "Abe" does not count.
        QTest::newRow("not at the start") << QStringLiteral("Abe") << QStringLiteral("be") << false;
    }
    void searchMatch() {
        QFETCH(QString, title);
        QFETCH(QString, typed);
        QFETCH(bool, match);
        GuiFixture f(kLogin);
        createDatabase(f);
        addTasks(f, {{.id = 1, .title = title}});
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, 0);
        const NodeId node = FindTaskNode(storeOf(m), 1);
        QVERIFY(node != NoNode);
        // Calls the tree's match rule directly, without typing, so each row checks one title
        // against one typed text.
        QCOMPARE(treeOf(m)->searchMatches(node, typed), match);
    }

    void collapsingHidesEditors_data() {
        QTest::addColumn<bool>("throughView");
        QTest::newRow("collapsed in the view") << true;
        QTest::newRow("collapsed in the model") << false;
    }
    void collapsingHidesEditors() {
        QFETCH(bool, throughView);
        GuiFixture f(kLogin);
        createDatabase(f);
        addProject(f, 1, QStringLiteral("One"));
        addProject(f, 2, QStringLiteral("Two"));
        addTasks(f, {{.id = 1, .title = QStringLiteral("A"), .project = 1},
                     {.id = 2, .title = QStringLiteral("B"), .project = 2}});
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, 1);
        const NodeId one = FindProjectNode(storeOf(m), 1);
        const NodeId two = FindProjectNode(storeOf(m), 2);
        // Expanding One and focusing task A in the priority column shows the GridPriority editor
        // for that cell.
        storeOf(m).setExpanded(one, true);
        treeOf(m)->setFocusedNode(FindTaskNode(storeOf(m), 1), ColPriority);
        auto* editor = m.findChild<QWidget*>(QStringLiteral("GridPriority"));
        QVERIFY(editor && editor->isVisible());
        // Expanding leaves the editors alone.
        storeOf(m).setExpanded(two, true);
        QVERIFY(treeOf(m)->isExpanded(storeOf(m).indexOf(two)));
        QVERIFY(editor->isVisible());

        // Collapsing through the view or through the store must leave both agreeing that One is
        // closed and must hide the editor of the hidden row.
        if (throughView)
            treeOf(m)->collapse(storeOf(m).indexOf(one));
        else
            storeOf(m).setExpanded(one, false);
        QVERIFY(!treeOf(m)->isExpanded(storeOf(m).indexOf(one)));
        QVERIFY(!storeOf(m).isExpanded(one));
        QVERIFY(!editor->isVisible());
    }

    void sortDialog_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("sortList");
        QTest::addColumn<QStringList>("titles");
        // The default list sorts by priority, then title, both ascending: Delta (1), Alpha and
        // Charlie (2, by title), Bravo (3).
        const QStringList byDefault{"Delta", "Alpha", "Charlie", "Bravo"};
        // "=Y" sorts that field descending, so Title=Y alone reverses the alphabetical order.
        QTest::newRow("title descending") << QStringLiteral("load Title=Y") << QStringList{"Title=Y"}
                                          << QStringList{"Delta", "Charlie", "Bravo", "Alpha"};
        QTest::newRow("priority removed") << QStringLiteral("remove Priority") << QStringList{"Title=N"}
                                          << QStringList{"Alpha", "Bravo", "Charlie", "Delta"};
        // Cancel discards the list loaded in the dialog, so the window keeps both default fields
        // and its order.
        QTest::newRow("cancelled") << QStringLiteral("cancel") << QStringList{"Priority=N", "Title=N"}
                                   << byDefault;
    }
    void sortDialog() {
        QFETCH(QString, action);
        QFETCH(QStringList, sortList);
        QFETCH(QStringList, titles);
        GuiFixture f(kLogin);
        createDatabase(f);
        addTasks(f, {{.id = 1, .title = QStringLiteral("Bravo"), .priority = 3},
                     {.id = 2, .title = QStringLiteral("Charlie"), .priority = 2},
                     {.id = 3, .title = QStringLiteral("Alpha"), .priority = 2},
                     {.id = 4, .title = QStringLiteral("Delta"), .priority = 1}});
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, 0);
        QCOMPARE(run->main->sortFields(), (QStringList{"Priority=N", "Title=N"}));
        QCOMPARE(treeTitles(m), (QStringList{"Delta", "Alpha", "Charlie", "Bravo"}));

        TSortForm* form = m.findChild<TSortForm*>();
        QVERIFY(form);
        // The menu opens before the dialog's steps are queued, so that they run in the dialog.
        QMenu* view = openMenu(m, "View1");
        QVERIFY(view);
        bool ran = false;
        QStringList shownList;
        // The lambda captures by reference; ran records that the form was visible when the step
        // fired, and shownList the list the dialog started from.
        QTimer::singleShot(0, form, [&] {
            ran = form->isVisible();
            shownList = form->result();
            if (action == QLatin1String("load Title=Y")) {
                form->load({QStringLiteral("Title=Y")});
            } else if (action == QLatin1String("remove Priority")) {
                const QList<QListWidgetItem*> found =
                    form->SortFields->findItems(QStringLiteral("Priority"), Qt::MatchExactly);
                // Priority is selected only when exactly one item has that text, and then Remove
                // deletes the selected field.
                if (found.size() == 1)
                    form->SortFields->setCurrentItem(found.first());
                QTest::mouseClick(form->RemoveButton, Qt::LeftButton);
            } else {
                form->load({QStringLiteral("Title=Y")});
                QTest::mouseClick(form->CancelButton, Qt::LeftButton);
                // Returning here keeps the shared OK click below from running after Cancel.
                return;
            }
            QTest::mouseClick(form->OkButton, Qt::LeftButton);
        });
        // Choosing Sort1 from the open View menu opens the dialog, where the queued step then
        // runs.
        MainWindowDriver::chooseIn(view, m.findChild<QAction*>(QStringLiteral("Sort1")));
        QVERIFY(ran);
        // The dialog opened on the window's list.
        QCOMPARE(shownList, (QStringList{"Priority=N", "Title=N"}));
        QCOMPARE(run->main->sortFields(), sortList);
        QCOMPARE(treeTitles(m), titles);
    }

    void legendWhileMousePressed() {
        GuiFixture f(kLogin);
        createDatabase(f);
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        auto* trigger = child<LegendTrigger>(m, "Image1");
        QVERIFY(trigger);
        TLegend* legend = trigger->legend();
        QVERIFY(legend);
        QVERIFY(!legend->isVisible());
        // The legend shows only while the left button is held on the trigger and hides again on
        // release.
        QTest::mousePress(trigger, Qt::LeftButton);
        QVERIFY(legend->isVisible());
        QTest::mouseRelease(trigger, Qt::LeftButton);
        QVERIFY(!legend->isVisible());
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test, feeding each _data
// slot's rows to the test of the same name.
QTEST_MAIN(TestTreeSearch)
#include "tst_treesearch.moc"
