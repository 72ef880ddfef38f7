// Moving between the cells of the main window's task tree, driven as a user would: Tab, Shift+Tab
// and the arrow keys in the header's display order and across nodes, cells that open no editor,
// and an editor that follows its column as the column is resized.
// Mouse events go through the window system's path, so that a press and move on the header drags or
// resizes a section, and clicks reach popups as they do for a user.
#define QTEST_QPA_MOUSE_HANDLING

#include "app/InTreeFixture.h"
#include "controls/DateEdit.h"
#include "controls/ReverseSpinBox.h"
#include "controls/TreeComboBox.h"
#include "engine/DateTimeNumber.h"
#include "frmMain/frmMain.h"
#include "os/Os.h"
#include "support/GuiFixture.h"
#include "support/MainWindowDriver.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QStackedWidget>
#include <QStyleOptionSpinBox>
#include <QTabBar>
#include <QTableView>
#include <QtTest>

#include <csignal>

using controls::NodeId;
using controls::NoNode;
using namespace intree;

class TestInCellWalk : public QObject {
    Q_OBJECT

    // Every case runs at the same moment; each case's fixture starts from it.
    TestEnvironment m_moment;

  private slots:
    void initTestCase() { m_moment.pinClock(QDateTime(kToday, QTime(10, 0))); }

    // Tab from the first cell walks the row in the header's display order, each cell with its
    // editor, then goes on to the next node; Shift+Tab from there comes back to the first cell of
    // the row, and from the last cell walks the row backwards.
    void tabFollowsDisplayOrder_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("dragged"); // dropped before Status; -1: no drag
        QTest::addColumn<int>("from");    // task id
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<int>("next"); // task id
        const QList<int> designed{1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("To-Do View") << 0 << 1500 << -1 << 1 << designed << 2;
        QTest::newRow("To-Do View, Due dragged before Status")
            << 0 << 1500 << int(ColDue) << 1 << QList<int>{6, 1, 2, 3, 4, 5, 7} << 2;
        QTest::newRow("To-Do View, Project dragged before Status")
            << 0 << 1500 << int(ColProject) << 2 << QList<int>{7, 1, 2, 3, 4, 5, 6} << 3;
        // The last columns lie beyond the tree's right edge: the tree scrolls to them.
        QTest::newRow("To-Do View, narrow window") << 0 << 700 << -1 << 1 << designed << 2;
        QTest::newRow("Project View (no Project column)")
            << 1 << 1500 << -1 << 2 << QList<int>{1, 2, 3, 4, 5, 6} << 1;
    }
    void tabFollowsDisplayOrder() {
        QFETCH(int, tab);
        QFETCH(int, width);
        QFETCH(int, dragged);
        QFETCH(int, from);
        QFETCH(QList<int>, order);
        QFETCH(int, next);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w(tab, width);
        QVERIFY(w.m);
        QHeaderView* header = w.tree->header();
        if (dragged >= 0) {
            dragSection(header, dragged, ColStatus);
            QCOMPARE(header->visualIndex(dragged), 1);
            QCOMPARE(header->visualIndex(ColStatus), 2);
        }
        w.click(w.task(from), ColTitle);
        verifyNoEditor(w);
        for (int column : order) {
            pressKey(Qt::Key_Tab);
            QCOMPARE(w.focusedId(), qint64(from));
            verifyEditorOpen(w, column);
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(shownValue(w.editor(column)), shownValue(w.panel(column)));
        }
        pressKey(Qt::Key_Tab);
        QCOMPARE(w.focusedId(), qint64(next));
        QCOMPARE(w.tree->focusedColumn(), 0);
        verifyNoEditor(w);
        QCOMPARE(w.dm().ETasks.fieldByName(QStringLiteral("ID")).asInteger(), next);

        // Shift+Tab on the first cell goes to the first cell of the node before, not to its last.
        pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(w.focusedId(), qint64(from));
        QCOMPARE(w.tree->focusedColumn(), 0);
        verifyNoEditor(w);

        // Backwards from the last cell of the row.
        w.click(w.task(from), order.last());
        verifyEditorOpen(w, order.last());
        for (qsizetype i = order.size() - 2; i >= 0; --i) {
            pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
            verifyEditorOpen(w, order.at(i));
            if (QTest::currentTestFailed())
                return;
        }
        pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(w.focusedId(), qint64(from));
        verifyNoEditor(w);
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Browse);
        QVERIFY(journalOn(f, "Activity", false).isEmpty());
    }

    // Tab past the last cell and Shift+Tab before the first go on to the next or previous node in
    // tree order, collapsed or not, into its first cell; the node is opened to be seen. One more
    // Tab opens an editor there only on a task.
    void tabCrossesNodes_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("from");   // task id, or minus the project id; 0: Unassigned Tasks
        QTest::addColumn<int>("column"); // where the walk starts
        QTest::addColumn<bool>("backward");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("opened"); // the node reached was inside a collapsed node
        QTest::newRow("To-Do, last cell of a task") << 0 << 1 << int(ColProject) << false << 2 << false;
        QTest::newRow("To-Do, first cell of a task") << 0 << 3 << 0 << true << 2 << false;
        QTest::newRow("Project View, Unassigned Tasks into its task")
            << 1 << 0 << int(ColDue) << false << 3 << true;
        QTest::newRow("Project View, task to the next project")
            << 1 << 3 << int(ColDue) << false << -1 << false;
        QTest::newRow("Project View, collapsed project into its project")
            << 1 << -1 << int(ColDue) << false << -2 << true;
        QTest::newRow("Project View, back from a project into collapsed Unassigned Tasks")
            << 1 << -1 << 0 << true << 3 << true;
    }
    void tabCrossesNodes() {
        QFETCH(int, tab);
        QFETCH(int, from);
        QFETCH(int, column);
        QFETCH(bool, backward);
        QFETCH(int, to);
        QFETCH(bool, opened);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w(tab);
        QVERIFY(w.m);
        auto nodeOf = [&](int id) {
            return id > 0 ? w.task(id) : id == 0 ? w.store->firstNode() : w.project(-id);
        };
        const NodeId target = nodeOf(to);
        const NodeId parent = w.store->parentOf(target);
        QCOMPARE(parent != NoNode && !w.tree->isExpanded(w.store->indexOf(parent)), opened);
        w.click(nodeOf(from), column);
        QCOMPARE(w.tree->focusedColumn(), column);
        QCOMPARE(w.shownEditor(), from > 0 && column > 0 ? column : -1);

        pressKey(backward ? Qt::Key_Backtab : Qt::Key_Tab, backward ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(w.tree->focusedNode(), target);
        QCOMPARE(w.tree->focusedColumn(), 0);
        verifyNoEditor(w);
        QVERIFY(!w.tree->visualRect(w.store->indexOf(target)).isEmpty());
        QCOMPARE(w.find<QStackedWidget>("NoTask")->currentIndex(), to > 0 ? 1 : 2);

        pressKey(Qt::Key_Tab);
        QCOMPARE(w.tree->focusedNode(), target);
        if (to > 0) {
            verifyEditorOpen(w, ColStatus);
            QCOMPARE(w.dm().ETasks.fieldByName(QStringLiteral("ID")).asInteger(), to);
        } else {
            QCOMPARE(w.tree->focusedColumn(), 1);
            verifyNoEditor(w);
        }
    }

    // Left and Right walk the cells as Shift+Tab and Tab do, Down and Up go to the same column of
    // the next or previous row; none of them changes the value. The Due editor keeps its arrow
    // keys, and keys with Shift stay with the editor.
    void arrowKeysMoveBetweenCells_data() {
        QTest::addColumn<int>("from"); // task id
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<int>("to"); // task id
        QTest::addColumn<int>("toColumn");
        const int none = Qt::NoModifier;
        QTest::newRow("Right in Assigned To")
            << 1 << int(ColAssignedTo) << int(Qt::Key_Right) << none << 1 << int(ColEstComplDate);
        QTest::newRow("Left in Assigned To")
            << 1 << int(ColAssignedTo) << int(Qt::Key_Left) << none << 1 << int(ColWorking);
        QTest::newRow("Left in Status") << 2 << int(ColStatus) << int(Qt::Key_Left) << none << 2 << 0;
        QTest::newRow("Right in Working")
            << 2 << int(ColWorking) << int(Qt::Key_Right) << none << 2 << int(ColAssignedTo);
        QTest::newRow("Right in Est. Compl. Date")
            << 2 << int(ColEstComplDate) << int(Qt::Key_Right) << none << 2 << int(ColDue);
        QTest::newRow("Right in Project, the last cell")
            << 1 << int(ColProject) << int(Qt::Key_Right) << none << 2 << 0;
        QTest::newRow("Down in Priority")
            << 1 << int(ColPriority) << int(Qt::Key_Down) << none << 2 << int(ColPriority);
        QTest::newRow("Up in Status")
            << 3 << int(ColStatus) << int(Qt::Key_Up) << none << 2 << int(ColStatus);
        QTest::newRow("Down in Working")
            << 2 << int(ColWorking) << int(Qt::Key_Down) << none << 3 << int(ColWorking);
        QTest::newRow("Down in Project")
            << 2 << int(ColProject) << int(Qt::Key_Down) << none << 3 << int(ColProject);
        QTest::newRow("Down on the last row")
            << 3 << int(ColPriority) << int(Qt::Key_Down) << none << 3 << int(ColPriority);
        QTest::newRow("Down in Assigned To on the last row")
            << 3 << int(ColAssignedTo) << int(Qt::Key_Down) << none << 3 << int(ColAssignedTo);
        QTest::newRow("Up on the first row")
            << 1 << int(ColEstComplDate) << int(Qt::Key_Up) << none << 1 << int(ColEstComplDate);
        QTest::newRow("Right in Due stays")
            << 2 << int(ColDue) << int(Qt::Key_Right) << none << 2 << int(ColDue);
        QTest::newRow("Left in Due stays")
            << 2 << int(ColDue) << int(Qt::Key_Left) << none << 2 << int(ColDue);
        QTest::newRow("Shift+Right in Assigned To stays")
            << 2 << int(ColAssignedTo) << int(Qt::Key_Right) << int(Qt::ShiftModifier) << 2
            << int(ColAssignedTo);
    }
    void arrowKeysMoveBetweenCells() {
        QFETCH(int, from);
        QFETCH(int, column);
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(int, to);
        QFETCH(int, toColumn);
        GuiFixture f(kLogin);
        createDatabase(f);
        // Different values in every row, so that an editor showing the wrong row is seen.
        execOn(f, QStringLiteral("UPDATE Tasks SET Status = 3, Working = 1, Project = -1, "
                                 "EstComplDate = '2031-06-01' WHERE ID = 2"));
        Window w;
        QVERIFY(w.m);
        w.click(w.task(from), column);
        verifyEditorOpen(w, column);
        const QString before = shownValue(w.editor(column));

        pressKey(key, Qt::KeyboardModifiers(mods));
        QCOMPARE(w.focusedId(), qint64(to));
        if (toColumn == 0) {
            QCOMPARE(w.tree->focusedColumn(), 0);
            verifyNoEditor(w);
        } else {
            verifyEditorOpen(w, toColumn);
        }
        if (to == from && toColumn == column)
            QCOMPARE(shownValue(w.editor(column)), before);
        if (toColumn > 0) {
            // The editor shows the row it stands on, as the detail panel does.
            QCOMPARE(shownValue(w.editor(toColumn)), shownValue(w.panel(toColumn)));
        }
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Browse);
        QCOMPARE(w.dm().ETasks.fieldByName(QStringLiteral("ID")).asInteger(), to);
        QVERIFY(journalOn(f, "Activity", false).isEmpty());
    }

    // Cells without an editor: project nodes, "Unassigned Tasks", and any cell while a new task is
    // being inserted (an editor that was open goes away).
    void noEditor_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("column");
        for (int column : {int(ColStatus), int(ColPriority), int(ColEstComplDate)}) {
            QTest::addRow("project, column %d", column) << 1 << "project" << column;
            QTest::addRow("Unassigned Tasks, column %d", column) << 1 << "unassigned" << column;
            QTest::addRow("inserting, column %d", column) << 0 << "insert" << column;
        }
    }
    void noEditor() {
        QFETCH(int, tab);
        QFETCH(QString, where);
        QFETCH(int, column);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w(tab);
        QVERIFY(w.m);
        if (where == QLatin1String("insert")) {
            w.click(w.task(1), column);
            verifyEditorOpen(w, column);
            pressKey(Qt::Key_Insert);
            QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Insert);
            QCOMPARE(w.shownEditor(), -1);
            QCOMPARE(focusedWidget(), w.find<QLineEdit>("Title"));
            const NodeId added = w.tree->focusedNode();
            QCOMPARE(w.store->record(added).ID, 0);
            w.click(added, column);
            QCOMPARE(w.tree->focusedNode(), added);
            QCOMPARE(w.tree->focusedColumn(), column);
            verifyNoEditor(w);
            QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Insert);
            pressKey(Qt::Key_Tab);
            QCOMPARE(w.shownEditor(), -1);
            QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Insert);
            return;
        }
        const NodeId node = where == QLatin1String("project") ? w.project(1) : w.store->firstNode();
        w.click(w.task(3), column); // an editor is open before
        verifyEditorOpen(w, column);
        w.click(node, column);
        QCOMPARE(w.tree->focusedNode(), node);
        QCOMPARE(w.tree->focusedColumn(), column);
        verifyNoEditor(w);
        // Nor do the keys open one.
        pressKey(Qt::Key_Tab);
        verifyNoEditor(w);
        pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        verifyNoEditor(w);
        QCOMPARE(w.tree->focusedColumn(), column);
    }

    // Resizing a column with the mouse keeps the open editor over its cell.
    void editorFollowsColumnResize_data() {
        QTest::addColumn<int>("column");  // whose editor is open
        QTest::addColumn<int>("resized"); // the section dragged wider or narrower
        QTest::addColumn<int>("dx");
        QTest::newRow("a column before it, wider") << int(ColAssignedTo) << int(ColStatus) << 40;
        QTest::newRow("a column before it, narrower") << int(ColAssignedTo) << int(ColTitle) << -60;
        QTest::newRow("its own column, wider") << int(ColAssignedTo) << int(ColAssignedTo) << 50;
        QTest::newRow("its own column, narrower") << int(ColPriority) << int(ColPriority) << -20;
        QTest::newRow("a column after it") << int(ColStatus) << int(ColDue) << 30;
        QTest::newRow("working box, a column before it") << int(ColWorking) << int(ColPriority) << 35;
    }
    void editorFollowsColumnResize() {
        QFETCH(int, column);
        QFETCH(int, resized);
        QFETCH(int, dx);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        w.click(w.task(2), column);
        verifyEditorOpen(w, column);
        const QString value = shownValue(w.editor(column));
        const QRect before = w.editor(column)->geometry();
        const int size = w.tree->header()->sectionSize(resized);
        dragSectionEdge(w.tree->header(), resized, dx);
        QCOMPARE(w.tree->header()->sectionSize(resized), size + dx);
        verifyEditorOpen(w, column);
        QCOMPARE(w.editor(column)->geometry() != before, resized <= column);
        QCOMPARE(shownValue(w.editor(column)), value);
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Browse);
    }
};

QTEST_MAIN(TestInCellWalk)
#include "tst_incellwalk.moc"
