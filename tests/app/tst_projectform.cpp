// The projects window driven as a user drives it: opened from the main window's menu, its status
// drop-down ticked by mouse and keyboard, its tree and commands used through clicks, keys,
// its menus and drags, with the database read afterwards.
// Mouse events go through the window system's path, so that a right click opens the popup, a click
// outside an open list closes it, and a press and move on a header section drags it.
#define QTEST_QPA_MOUSE_HANDLING

#include "app/ProjectWindowFixture.h"
#include "controls/CheckComboBox.h"
#include "controls/DateEdit.h"
#include "frmProjects/frmProjects.h"
#include "support/GuiFixture.h"
#include "support/MainWindowDriver.h"
#include "widgets/RowsModel.h"

#include "controls/Dialogs.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using controls::DropPosition;
using controls::NodeId;
using controls::NoNode;
using namespace projectwindow;

// Each test builds its own GuiFixture for kLogin and a fresh database, then drives the window
// through Window w and reads the tables back; opening alone passes false to Window and calls
// openForm itself.
class TestProjectForm : public QObject {
    Q_OBJECT

  private slots:
    // QtTest calls this after every test function and after each of its data rows, so a popup left
    // open by a failed row is closed before the next row.
    void cleanup() {
        // A test that failed with a menu or list open must not leave it to the next one.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    // Only project administrators reach the window; they find the projects of the first two
    // statuses as a collapsed tree, the first one focused and shown on the "Project Info" page.
    void opening_data() {
        QTest::addColumn<bool>("admin");
        QTest::newRow("project administrator") << true;
        QTest::newRow("plain user") << false;
    }
    void opening() {
        QFETCH(bool, admin);
        GuiFixture f(kLogin);
        // The second argument decides whether the logged-in user is a project administrator.
        createDatabase(f, admin);
        Window w(false);
        QVERIFY(w.m);
        // The main window's Projects menu is shown only to an administrator.
        QCOMPARE(w.driver.menu("Projects2")->menuAction()->isVisible(), admin);
        if (!admin) {
            // Its menu is hidden; should the command run all the same, it refuses.
            w.driver.action("Projects1")->trigger();
            QCOMPARE(f.takeShown(),
                     QStringList{QStringLiteral("Only project administrators may maintain projects.")});
            // The window stays hidden after the refusal.
            QVERIFY(!MainWindowDriver::topLevel(QStringLiteral("ProjectForm"))->isVisible());
            return;
        }
        QVERIFY(w.openForm());
        QVERIFY(f.takeShown().isEmpty());
        QCOMPARE(w.form->windowTitle(), QStringLiteral("Projects"));
        // The window is application-modal and has no parent widget.
        QCOMPARE(w.form->windowModality(), Qt::ApplicationModal);
        QVERIFY(w.form->parentWidget() == nullptr);
        // The drop-down starts with Incomplete and Complete ticked, which yields kDefaultTree.
        QCOMPARE(w.form->StatusSelection->checkedText(), QStringLiteral("Incomplete;Complete"));
        QCOMPARE(w.titles(), kDefaultTree);
        // Every node starts collapsed, with the focus on the first project.
        QCOMPARE(w.expandedCount(), 0);
        QCOMPARE(w.focusedTitle(), QStringLiteral("Alpha"));
        QStringList headers;
        for (int c = 0; c < 6; ++c)
            headers << w.store->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"Project Title", "Status", "Owner", "Start Date", "Due Date",
                                       "Date Complete"}));

        const NodeId alpha = w.node(QStringLiteral("Alpha"));
        QCOMPARE(w.cell(alpha, 1), QStringLiteral("Incomplete"));
        QCOMPARE(w.cell(alpha, 2), QStringLiteral("Alice A."));
        // The tree's date cells use shortDate, whereas the page's date editor shows a fixed form.
        QCOMPARE(w.cell(alpha, 3), shortDate(QDate(2031, 1, 2)));
        QCOMPARE(w.cell(alpha, 4), shortDate(QDate(2031, 3, 4)));
        // A project without a completion date shows an empty cell.
        QCOMPARE(w.cell(alpha, 5), QString());
        const NodeId delta = w.node(QStringLiteral("Delta"));
        QCOMPARE(w.cell(delta, 1), QStringLiteral("Complete"));
        QCOMPARE(w.cell(delta, 2), QStringLiteral("Bob B."));
        QCOMPARE(w.cell(delta, 5), shortDate(QDate(2031, 2, 3)));
        // The record carries the parent's ID; Held's parent is Main, ID 4.
        QCOMPARE(w.store->record(w.node(QStringLiteral("Held"))).Parent, 4);

        // The page follows the focused project.
        QCOMPARE(w.form->ProjectTabs->currentIndex(), 0);
        QCOMPARE(w.form->Title->text(), QStringLiteral("Alpha"));
        QCOMPARE(w.form->IDLabel->text(), QStringLiteral("1"));
        w.click(delta);
        QCOMPARE(w.form->Title->text(), QStringLiteral("Delta"));
        QCOMPARE(w.form->Status->currentText(), QStringLiteral("Complete"));
        QCOMPARE(w.form->AssignedTo->currentText(), QStringLiteral("Bob B."));
        // QDate(2031, 2, 3) shows as "02/03/2031", month before day, in the page's date editor.
        QCOMPARE(w.form->DateComplete->editor()->text(), QStringLiteral("02/03/2031"));
        QCOMPARE(w.form->IDLabel->text(), QStringLiteral("3"));
        // A plain click starts no edit, so Post stays disabled, and a click on the title cell
        // opens no cell editor, so shownEditor returns -1.
        QVERIFY(!w.form->Post->isEnabled());
        QCOMPARE(w.shownEditor(), -1);
    }

    // Ticking statuses, by mouse or by keyboard, and leaving the drop-down builds the tree again
    // from the chosen statuses; ancestors of another status come along with their descendants.
    void statusChoice_data() {
        QTest::addColumn<bool>("keyboard");
        QTest::addColumn<QList<int>>("ticks"); // items toggled in order; 3 "Select all", 4 "Deselect all"
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tree");
        // In the expected trees, items are separated by ';' and each level of depth adds two
        // leading spaces.
        const QString onHold = QStringLiteral("Main;  Held;Archive;  Paused");
        const QString every = QStringLiteral(
            "Alpha;  Beta;    Delta;      Cue;  Projects plan;Archive;  Paused;Main;  Held;    Leaf;Old;Pro");
        const QString incomplete =
            QStringLiteral("Alpha;  Beta;    Delta;      Cue;  Projects plan;Main;  Held;    Leaf;Pro");
        const QString complete = QStringLiteral("Archive;Alpha;  Beta;    Delta");
        const QString three = QStringLiteral(
            "Alpha;  Beta;    Delta;      Cue;  Projects plan;Archive;  Paused;Main;  Held;    Leaf;Pro");
        for (bool keyboard : {false, true}) {
            const char* how = keyboard ? "keys" : "mouse";
            QTest::addRow("%s: On Hold only", how) << keyboard << QList<int>{0, 1, 2} << "On Hold" << onHold;
            // Ticks 1 then 0 clear Complete and then Incomplete, so nothing is ticked, and an
            // empty choice shows every project.
            QTest::addRow("%s: nothing", how) << keyboard << QList<int>{1, 0} << "" << every;
            QTest::addRow("%s: Incomplete only", how)
                << keyboard << QList<int>{1} << "Incomplete" << incomplete;
            QTest::addRow("%s: Complete only", how) << keyboard << QList<int>{0} << "Complete" << complete;
            // Item 3 ticks all three statuses, and item 4 in the next row clears them all, which
            // again shows every project.
            QTest::addRow("%s: Select all", how)
                << keyboard << QList<int>{3} << "Incomplete;Complete;On Hold" << three;
            QTest::addRow("%s: Deselect all", how) << keyboard << QList<int>{4} << "" << every;
            // Ticking item 2 twice restores the starting choice, so the tree must stay as it was
            // and not be rebuilt.
            QTest::addRow("%s: ticked and cleared again", how)
                << keyboard << QList<int>{2, 2} << "Incomplete;Complete" << kDefaultTree;
        }
    }
    void statusChoice() {
        QFETCH(bool, keyboard);
        QFETCH(QList<int>, ticks);
        QFETCH(QString, text);
        QFETCH(QString, tree);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        controls::CheckComboBox* combo = w.form->StatusSelection;
        QAbstractItemView* view = combo->view();
        w.click(w.node(QStringLiteral("Main")));
        // Counts rebuilds of the tree, which must happen only once the list is closed.
        QSignalSpy reset(w.store, &QAbstractItemModel::modelReset);

        if (keyboard) {
            // From the first cell of the first project, Shift+Tab goes back to the drop-down.
            w.click(w.store->firstNode());
            pressKey(Qt::Key_Backtab);
            QCOMPARE(focusedWidget(), combo);
            // Alt+Down opens the list, and processEvents lets it finish showing before keys reach
            // it.
            pressKey(Qt::Key_Down, Qt::AltModifier);
            QTRY_VERIFY(view->isVisible());
            QCoreApplication::processEvents();
            for (int item : ticks) {
                // The arrow keys move the current row to the item, and Space toggles its tick.
                while (view->currentIndex().row() < item)
                    pressKey(Qt::Key_Down);
                while (view->currentIndex().row() > item)
                    pressKey(Qt::Key_Up);
                QCOMPARE(view->currentIndex().row(), item);
                pressKey(Qt::Key_Space);
            }
            QVERIFY(view->isVisible()); // the list stays open while items are ticked
            QCOMPARE(combo->checkedText(), text);
            // No rebuild happens while the list is still open.
            QCOMPARE(reset.count(), 0);
            // Return closes the list and leaves the focus on the drop-down; Tab then moves on to
            // the tree.
            pressKey(Qt::Key_Return);
            QTRY_VERIFY(!view->isVisible());
            QCOMPARE(focusedWidget(), combo);
            pressKey(Qt::Key_Tab);
            QCOMPARE(focusedWidget(), w.tree);
        } else {
            QTest::mouseClick(combo, Qt::LeftButton, {}, combo->rect().center());
            QTRY_VERIFY(view->isVisible());
            QCoreApplication::processEvents();
            for (int item : ticks)
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                                  view->visualRect(view->model()->index(item, 0)).center());
            QVERIFY(view->isVisible());
            QCOMPARE(combo->checkedText(), text);
            QCOMPARE(reset.count(), 0);
            // Leaving by a click into the tree, below the list, closes the list.
            QTest::mouseClick(w.tree->viewport(), Qt::LeftButton, {},
                              QPoint(w.tree->viewport()->width() / 2, w.tree->viewport()->height() - 5));
            QTRY_VERIFY(!view->isVisible());
        }
        QCOMPARE(combo->checkedText(), text);
        QCOMPARE(w.titles(), tree);
        // The tree is rebuilt once only when the choice changed what it shows.
        QCOMPARE(reset.count(), tree == kDefaultTree ? 0 : 1);
        if (tree != kDefaultTree) {
            QCOMPARE(w.expandedCount(), 0);
            // After a rebuild the tree is collapsed again, with the first project focused and
            // shown on the page.
            QCOMPARE(w.tree->focusedNode(), w.store->firstNode());
            QCOMPARE(w.form->Title->text(), w.focusedTitle());
        }
        QVERIFY(journalOn(f, "ProjectActivity").isEmpty());
        QVERIFY(f.takeShown().isEmpty());
    }

    // The pop-up menu offers Move to Root Level only for a sub-project and Delete only with a
    // project focused; a right click focuses the project under the mouse first.
    void popupEnabling_data() {
        QTest::addColumn<QString>("node"); // "" for an empty tree
        QTest::addColumn<QString>("enabled");
        // Commands enabled in every row, including the row with an empty tree.
        const QString always = QStringLiteral("InsertSibling1 InsertChild1 ");
        // A top-level project gets no Move to Root Level.
        QTest::newRow("top-level project") << "Main" << always + "FullExpand1 Delete1";
        QTest::newRow("sub-project") << "Held" << always + "MovetoRootLevel1 FullExpand1 Delete1";
        QTest::newRow("sub-project under a collapsed one")
            << "Cue" << always + "MovetoRootLevel1 FullExpand1 Delete1";
        // With no project, the right click focuses nothing, so Delete and Move to Root Level stay
        // disabled.
        QTest::newRow("no project") << "" << always + "FullExpand1";
    }
    void popupEnabling() {
        QFETCH(QString, node);
        QFETCH(QString, enabled);
        GuiFixture f(kLogin);
        createDatabase(f);
        // Empties the table before the window opens, so the tree has no nodes.
        if (node.isEmpty())
            execOn(f, QStringLiteral("DELETE FROM Projects"));
        Window w;
        QVERIFY(w.m);
        const NodeId n = w.node(node);
        QMenu* popup = w.openPopup(n);
        QVERIFY(popup);
        QCOMPARE(w.focusedTitle(), node.isEmpty() ? QStringLiteral("(none)") : node);
        // Copying is offered always; the scratchpad checks the right when it runs.
        QCOMPARE(enabledItems(popup), enabled + QStringLiteral(" CopyProjecttoProjectScratchPad1"));
        QTest::keyClick(popup, Qt::Key_Escape);
        QTRY_VERIFY(!popup->isVisible());
    }

    // A new sibling or child starts as "(new project)" in place, with the Title field to type in;
    // Enter stores it with its journal row and the node takes its id, Esc takes the node away again.
    void insert_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("child");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("finish"); // the key that ends the insert
        // Expected place as placeOf gives it: the parent's title and the row under it, with an
        // empty title for the top level.
        QTest::addColumn<QString>("place");
        QTest::addColumn<int>("parent");
        const int enter = Qt::Key_Return, esc = Qt::Key_Escape;
        // A new sibling takes its anchor's row and pushes the anchor down: Beta sat at row 0 under
        // Alpha, ID 1.
        QTest::newRow("sibling, Ins, Enter") << "key" << false << "Beta" << enter << "Alpha/0" << 1;
        QTest::newRow("sibling, popup, top level, Enter")
            << "popup" << false << "Main" << enter << "/2" << -1;
        QTest::newRow("sibling, Edit menu, Esc") << "menu" << false << "Beta" << esc << "Alpha/0" << 1;
        QTest::newRow("sibling, Ins, Esc") << "key" << false << "Leaf" << esc << "Held/0" << 7;
        // A new child goes to row 0 under the focused project, even when that project had no
        // children before, as Pro shows.
        QTest::newRow("child, Shift+Ins, Enter") << "key" << true << "Beta" << enter << "Beta/0" << 2;
        QTest::newRow("child, popup, childless, Enter") << "popup" << true << "Pro" << enter << "Pro/0" << 9;
        QTest::newRow("child, popup, Esc") << "popup" << true << "Main" << esc << "Main/0" << 4;
        QTest::newRow("child, Shift+Ins, Esc") << "key" << true << "Cue" << esc << "Cue/0" << 12;
    }
    void insert() {
        QFETCH(QString, how);
        QFETCH(bool, child);
        QFETCH(QString, focus);
        QFETCH(int, finish);
        QFETCH(QString, place);
        QFETCH(int, parent);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        const NodeId anchor = w.node(focus);
        w.click(anchor);
        // The titles and node count are kept so that Esc can be checked to restore them.
        const QString before = w.titles();
        const int count = w.store->nodeCount();

        if (child)
            w.command(how, "InsertChild1", "", QKeySequence(Qt::SHIFT | Qt::Key_Insert));
        else
            w.command(how, "InsertSibling1", "AddProject1", QKeySequence(Qt::Key_Insert));
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Insert);
        const NodeId added = w.tree->focusedNode();
        QVERIFY(added != anchor);
        QCOMPARE(w.store->nodeCount(), count + 1);
        QCOMPARE(w.placeOf(added), place);
        QCOMPARE(w.store->record(added).Parent, parent);
        QCOMPARE(w.cell(added, 0), QStringLiteral("(new project)"));
        QCOMPARE(w.cell(added, 1), QStringLiteral("Incomplete"));
        // The form remembers the focused node from before the insert; Esc returns the focus to it.
        QCOMPARE(w.form->NodeBeforeInsert, anchor);
        QCOMPARE(w.form->ProjectTabs->currentIndex(), 0);
        QCOMPARE(focusedWidget(), w.form->Title);
        QCOMPARE(w.form->Title->text(), QStringLiteral("(new project)"));
        QVERIFY(w.form->Post->isEnabled());
        QVERIFY(w.form->HistoryComment->isEnabled());
        // The sibling rows also check that Insert is ignored while a new project is pending: the
        // node count and the focus stay as they were.
        if (!child) {
            // A second new project is not started while one is pending.
            w.click(added);
            QCOMPARE(focusedWidget(), w.tree);
            pressKey(Qt::Key_Insert);
            QCOMPARE(w.store->nodeCount(), count + 1);
            QCOMPARE(w.tree->focusedNode(), added);
            QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Insert);
            QTest::mouseClick(w.form->Title, Qt::LeftButton, {}, w.form->Title->rect().center());
            QCOMPARE(focusedWidget(), w.form->Title);
        }
        // Nothing reaches the table before the finishing key.
        QCOMPARE(projectCount(f), 12);

        pressKey(finish);
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Browse);
        QVERIFY(f.takeShown().isEmpty());
        if (finish == Qt::Key_Escape) {
            // After Esc, the added node is no longer valid in the store, and the focus, tree and
            // page are back on the anchor.
            QVERIFY(!w.store->isValid(added));
            QCOMPARE(w.titles(), before);
            QCOMPARE(w.tree->focusedNode(), anchor);
            QCOMPARE(w.form->Title->text(), focus);
            QCOMPARE(projectCount(f), 12);
            QVERIFY(journalOn(f, "ProjectActivity").isEmpty());
            return;
        }
        QCOMPARE(w.tree->focusedNode(), added);
        // Stored as the thirteenth project, the node takes ID 13, and FindInProjectTree maps that
        // ID back to the same node.
        QCOMPARE(w.store->record(added).ID, 13);
        QCOMPARE(w.form->FindInProjectTree(13), added);
        QCOMPARE(w.form->IDLabel->text(), QStringLiteral("13"));
        QCOMPARE(projectValue(f, "Title", 13).toString(), QStringLiteral("(new project)"));
        QCOMPARE(projectValue(f, "Parent", 13).toInt(), parent);
        QCOMPARE(projectValue(f, "Status", 13).toInt(), 1);
        // A new project has no owner, stored as -1.
        QCOMPARE(projectValue(f, "AssignedTo", 13).toInt(), -1);
        // The insert row names the parent only for a sub-project, followed by an empty line; a
        // top-level project has no Project line.
        const QString parentLine =
            parent == -1
                ? QString()
                : QStringLiteral("Project: %1\r\n\r\n").arg(w.titleOf(w.form->FindInProjectTree(parent)));
        QCOMPARE(journalOn(f, "ProjectActivity"),
                 QStringList{QStringLiteral("I|13|Title: (new project)\r\nStatus: Incomplete\r\n") +
                             parentLine + QLatin1Char('|')});
        // Once the insert is stored, the comment field is disabled again.
        QVERIFY(!w.form->HistoryComment->isEnabled());
        // The next showing finds it where it was put.
        w.form->close();
        QVERIFY(w.openForm());
        const NodeId again = w.node(QStringLiteral("(new project)"));
        QVERIFY(again != NoNode);
        // After reopening, only the parent's title is compared, not the row under it.
        QCOMPARE(w.placeOf(again).section(QLatin1Char('/'), 0, 0), place.section(QLatin1Char('/'), 0, 0));
    }

    // Move to Root Level goes straight to the table without a journal row; dragging a project
    // anywhere stores its new parent through the record, journalled, the top level as -1.
    void reparent_data() {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target"); // "" for Move to Root Level
        QTest::addColumn<DropPosition>("where");
        QTest::addColumn<QString>("place");
        QTest::addColumn<int>("parent");
        QTest::addColumn<QString>("journal");
        const auto above = DropPosition::Above, on = DropPosition::On, below = DropPosition::Below;
        // Move to Root Level puts Delta at the top of the top level, with parent -1 and no journal
        // row.
        QTest::newRow("Move to Root Level") << "Delta"
                                            << "" << on << "/0" << -1 << "";
        QTest::newRow("Move to Root Level, two levels down") << "Leaf"
                                                             << "" << on << "/0" << -1 << "";
        // A drop above a top-level project makes the dragged one top-level at that row, journalled
        // as "-1".
        QTest::newRow("dragged above a top-level project") << "Delta"
                                                           << "Alpha" << above << "/0" << -1 << "-1";
        // Pro is the fourth top-level project, at row 3, so a drop below it lands at row 4.
        QTest::newRow("dragged below the last project") << "Delta"
                                                        << "Pro" << below << "/4" << -1 << "-1";
        QTest::newRow("dragged on a project") << "Main"
                                              << "Alpha" << on << "Alpha/0" << 1 << "Alpha";
        // Held was Main's row 0, so Pro dropped above it takes row 0 under Main, ID 4.
        QTest::newRow("dragged above a sub-project") << "Pro"
                                                     << "Held" << above << "Main/0" << 4 << "Main";
        // Leaf is Held's row 0, so Cue dropped below it takes row 1 under Held, ID 7, even though
        // Cue has another status.
        QTest::newRow("dragged below a sub-project of another status")
            << "Cue"
            << "Leaf" << below << "Held/1" << 7 << "Held";
        QTest::newRow("dragged on a childless project") << "Alpha"
                                                        << "Pro" << on << "Pro/0" << 9 << "Pro";
    }
    void reparent() {
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        QFETCH(DropPosition, where);
        QFETCH(QString, place);
        QFETCH(int, parent);
        QFETCH(QString, journal);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        const NodeId node = w.node(dragged);
        // The ID is read before the move, to check the table afterwards.
        const int id = int(w.store->record(node).ID);
        if (target.isEmpty()) {
            w.click(node);
            QMenu* popup = w.openPopup(node);
            QVERIFY(popup);
            choose(popup, w.action("MovetoRootLevel1"));
        } else {
            // w.drag returns whether the drop was accepted.
            QVERIFY(w.drag(node, w.node(target), where));
        }
        QCOMPARE(w.placeOf(node), place);
        QCOMPARE(w.store->record(node).Parent, parent);
        QCOMPARE(w.tree->focusedNode(), node);
        QCOMPARE(projectValue(f, "Parent", id).toInt(), parent);
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Browse);
        // A drag writes an edit row whose only line is the new parent's title, or -1 for the top
        // level, followed by an empty line.
        QCOMPARE(::journalOn(f, "ProjectActivity"),
                 journal.isEmpty()
                     ? QStringList()
                     : QStringList{QStringLiteral("E|%1|Project: %2\r\n\r\n|").arg(id).arg(journal)});
        QVERIFY(f.takeShown().isEmpty());
        // The next showing agrees with the tree.
        w.form->close();
        QVERIFY(w.openForm());
        const NodeId again = w.node(dragged);
        // After reopening, the node's parent must have the title in the first part of place, or be
        // NoNode at the top level.
        const NodeId up = w.store->parentOf(again);
        QCOMPARE(up == NoNode ? QString() : w.titleOf(up), place.section(QLatin1Char('/'), 0, 0));
    }

    // No project becomes its own ancestor, and a drop beside the nodes changes nothing.
    void refusedDrops_data() {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target"); // "" for the empty area below the rows
        QTest::addColumn<DropPosition>("where");
        const auto above = DropPosition::Above, on = DropPosition::On, below = DropPosition::Below;
        QTest::newRow("on itself") << "Beta"
                                   << "Beta" << on;
        QTest::newRow("on its child") << "Beta"
                                      << "Delta" << on;
        // Cue lies three levels below Alpha, under Beta and Delta.
        QTest::newRow("on a grandchild's child") << "Alpha"
                                                 << "Cue" << on;
        QTest::newRow("above its child") << "Alpha"
                                         << "Beta" << above;
        // Leaf lies two levels below Main, under Held.
        QTest::newRow("below a descendant") << "Main"
                                            << "Leaf" << below;
        QTest::newRow("beside the nodes") << "Beta"
                                          << "" << on;
    }
    void refusedDrops() {
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        QFETCH(DropPosition, where);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        const NodeId node = w.node(dragged);
        // Cue and Leaf are revealed first, so they are shown as rows that can be dropped on.
        revealNode(*w.tree, w.node(QStringLiteral("Cue")));
        revealNode(*w.tree, w.node(QStringLiteral("Leaf")));
        const QString before = w.titles();
        // Every refused drop makes w.drag return false and leaves the titles, the focus and the
        // dataset as they were.
        QVERIFY(!w.drag(node, w.node(target), where));
        QCOMPARE(w.titles(), before);
        QCOMPARE(w.focusedTitle(), dragged);
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Browse);
        QVERIFY(journalOn(f, "ProjectActivity").isEmpty());
        // The parents as created: the table must still hold exactly this string after the refused
        // drop.
        QCOMPARE(
            scalarOn(f, QStringLiteral("SELECT group_concat(ID || ':' || Parent) FROM Projects")).toString(),
            QStringLiteral("1:-1,2:1,3:2,4:-1,5:-1,6:5,7:4,8:7,9:-1,10:1,11:-1,12:3"));
        QVERIFY(f.takeShown().isEmpty());
    }

    // "Delete Project?" guards the delete: No keeps everything, Yes journals the delete, leaves the
    // project's tasks without a project and its children at the top level, in the table and (this
    // window's choice) in the tree; the focus goes to the next project, else the one before.
    void deleteProject_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QString>("focus");
        // Deleting Beta moves its child Delta, with Cue still under it, to the end of the top
        // level, and the focus goes to Delta.
        QTest::newRow("Shift+Del, sub-project")
            << "key"
            << "Beta"
            << "Alpha;  Projects plan;Archive;Main;  Held;    Leaf;Pro;Delta;  Cue"
            << "Delta";
        // Deleting Main moves Held, with Leaf, to the end of the top level, and Held takes the
        // focus.
        QTest::newRow("popup, top level")
            << "popup"
            << "Main"
            << "Alpha;  Beta;    Delta;      Cue;  Projects plan;Archive;Pro;Held;  Leaf"
            << "Held";
        // Pro is the last project, so the focus goes to the one before it in tree order, Leaf.
        QTest::newRow("Edit menu, the last one")
            << "menu"
            << "Pro"
            << "Alpha;  Beta;    Delta;      Cue;  Projects plan;Archive;Main;  Held;    Leaf"
            << "Leaf";
    }
    void deleteProject() {
        QFETCH(QString, how);
        QFETCH(QString, node);
        QFETCH(QString, tree);
        QFETCH(QString, focus);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        const NodeId n = w.node(node);
        const int id = int(w.store->record(n).ID);
        w.click(n);
        // Each project's ID and parent before the delete, compared again after No and used to
        // check every parent after Yes.
        const QStringList parentsBefore =
            columnOn(f, QStringLiteral("SELECT ID || ':' || Parent FROM Projects ORDER BY ID"));

        // Queues No for the confirmation; nothing may change.
        controls::Dialogs::pushAnswer(controls::Button::No);
        w.command(how, "Delete1", "DeleteProject1", QKeySequence(Qt::SHIFT | Qt::Key_Delete));
        QCOMPARE(f.takeShown(), QStringList{QStringLiteral("Delete Project?")});
        QCOMPARE(w.titles(), kDefaultTree);
        QCOMPARE(w.focusedTitle(), node);
        QCOMPARE(columnOn(f, QStringLiteral("SELECT ID || ':' || Parent FROM Projects ORDER BY ID")),
                 parentsBefore);
        QVERIFY(journalOn(f, "ProjectActivity").isEmpty());

        controls::Dialogs::pushAnswer(controls::Button::Yes);
        w.command(how, "Delete1", "DeleteProject1", QKeySequence(Qt::SHIFT | Qt::Key_Delete));
        QCOMPARE(f.takeShown(), QStringList{QStringLiteral("Delete Project?")});
        QCOMPARE(w.titles(), tree);
        QCOMPARE(w.focusedTitle(), focus);
        QCOMPARE(w.form->Title->text(), focus);
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Browse);
        // The row is gone, so reading its ID gives a null QVariant.
        QCOMPARE(projectValue(f, "ID", id), QVariant());
        // A delete row carries no changed fields and no comment.
        QCOMPARE(journalOn(f, "ProjectActivity"), QStringList{QStringLiteral("D|%1||").arg(id)});
        QCOMPARE(scalarOn(f, QStringLiteral("SELECT Count(*) FROM Tasks WHERE Project = ?"), {id}).toInt(),
                 0);
        // The project's tasks are moved to Project -1; of the three rows, only Beta, ID 2, has
        // tasks, two of them.
        QCOMPARE(scalarOn(f, QStringLiteral("SELECT Count(*) FROM Tasks WHERE Project = -1")).toInt(),
                 id == 2 ? 2 : 0);
        // Direct children go to the top level; theirs keep their parent.
        for (const QString& row : parentsBefore) {
            const int child = row.section(QLatin1Char(':'), 0, 0).toInt();
            const int was = row.section(QLatin1Char(':'), 1).toInt();
            if (child == id)
                continue;
            // Only direct children of the deleted project move to -1; every other project keeps
            // its parent in the table and, where it is in the tree, in its record.
            QCOMPARE(projectValue(f, "Parent", child).toInt(), was == id ? -1 : was);
            const NodeId c = w.form->FindInProjectTree(child);
            // Projects of statuses not shown are not in the tree and are skipped there.
            if (c != NoNode)
                QCOMPARE(w.store->record(c).Parent, was == id ? -1 : was);
        }
    }

    // A child started while a new project is pending stores that one first, and goes under it.
    void childOfNewProject() {
        // Insert beside Beta starts the first new project, and 'x' is typed as its title; the
        // click back on its node gives the focus to the tree for Shift+Ins.
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        const NodeId beta = w.node(QStringLiteral("Beta"));
        w.click(beta);
        pressKey(Qt::Key_Insert);
        const NodeId first = w.tree->focusedNode();
        QCOMPARE(focusedWidget(), w.form->Title);
        typeText(QStringLiteral("x"));
        w.click(first);
        QCOMPARE(focusedWidget(), w.tree);
        // Shift+Ins with the insert pending first stores x as ID 13 and then starts the child
        // under it.
        pressKey(Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Insert);
        const NodeId child = w.tree->focusedNode();
        QCOMPARE(w.titleOf(first), QStringLiteral("x"));
        QCOMPARE(w.store->record(first).ID, 13);
        QCOMPARE(w.placeOf(child), QStringLiteral("x/0"));
        // The remembered node is x, so Esc on the child would return to it.
        QCOMPARE(w.form->NodeBeforeInsert, first);
        pressKey(Qt::Key_Return);
        // Enter stores the child as ID 14 with parent 13, and each insert writes its own journal
        // row naming its parent.
        QCOMPARE(w.store->record(child).ID, 14);
        QCOMPARE(projectValue(f, "Parent", 14).toInt(), 13);
        QCOMPARE(
            journalOn(f, "ProjectActivity"),
            (QStringList{QStringLiteral("I|13|Title: x\r\nStatus: Incomplete\r\nProject: Alpha\r\n\r\n|"),
                         QStringLiteral("I|14|Title: (new project)\r\nStatus: Incomplete\r\n"
                                        "Project: x\r\n\r\n|")}));
        QVERIFY(f.takeShown().isEmpty());
    }
};

QTEST_MAIN(TestProjectForm)
#include "tst_projectform.moc"
