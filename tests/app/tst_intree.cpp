// Editing task fields in the cells of the main window's task tree, driven as a user would: clicks on
// cells and header sections, Tab, Shift+Tab and the arrow keys, Enter and Esc, and a second copy of
// the program holding a task's lock.
// Mouse events go through the window system's path, so that a press and move on the header drags or
// resizes a section, and clicks reach popups as they do for a user.
#define QTEST_QPA_MOUSE_HANDLING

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

namespace {
const QString kLogin = QStringLiteral("alice");
// Pinned, so that an empty date's calendar opens on a known month.
const QDate kToday(2031, 5, 6);
const QDate kPicked(2031, 5, 15);

const char* const kEditorNames[] = {
    "",        "GridStatus", "GridPriority", "GridWorking", "GridAssignedTo", "GridEstComplDate",
    "GridDue", "GridProject"};
// The detail panel's control of the same field.
const char* const kPanelNames[] = {"Title",      "Status",       "Priority", "DBCheckBox1",
                                   "AssignedTo", "EstComplDate", "Due",      "Project"};

// alice (1, "Alice A.") and bob (2, "Bob B."); project Alpha holding project Beta; three open tasks
// of alice's, priority 5, no dates. To-Do View: Apple (1), Banana (2), Cherry (3). Project View:
//   Unassigned Tasks (Cherry)  Alpha (Beta (Banana)  Apple)
void createDatabase(const TestFolder& f) {
    createDatabaseWith(f, {UserRow{kLogin, 1, 0, 1}, UserRow{QStringLiteral("bob")}});
    execOn(f, QStringLiteral("UPDATE Users SET DisplayName = 'Alice A.' WHERE ID = 1"));
    execOn(f, QStringLiteral("UPDATE Users SET DisplayName = 'Bob B.' WHERE ID = 2"));
    execOn(f, QStringLiteral("INSERT INTO Projects (ID, Title, Parent, Status) VALUES (1, 'Alpha', -1, 1)"));
    execOn(f, QStringLiteral("INSERT INTO Projects (ID, Title, Parent, Status) VALUES (2, 'Beta', 1, 1)"));
    for (auto [id, title, project] :
         {std::tuple{1, "Apple", 1}, std::tuple{2, "Banana", 2}, std::tuple{3, "Cherry", -1}})
        execOn(f,
               QStringLiteral("INSERT INTO Tasks (ID, Title, Status, Priority, Project, AssignedTo, Working) "
                              "VALUES (?, ?, 1, 5, ?, 1, 0)"),
               {id, QString::fromLatin1(title), project});
}

// The task journal, oldest first: type, task and changes joined by "|".
// A stored field of a task as text; dates as their day.
QString stored(const TestFolder& f, const QString& field, int id) {
    return scalarOn(f,
                    QStringLiteral("SELECT ifnull(substr(%1, 1, 10), '(null)') FROM Tasks WHERE ID = ?")
                        .arg(field),
                    {id})
        .toString();
}

QString shortDate(const QDate& d) {
    return QLocale::system().toString(d, QLocale::ShortFormat);
}

// What an editor shows.
QString shownValue(const QWidget* w) {
    if (auto* t = qobject_cast<const controls::TreeComboBox*>(w))
        return t->text();
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    if (auto* s = qobject_cast<const QSpinBox*>(w))
        return QString::number(s->value());
    if (auto* b = qobject_cast<const QCheckBox*>(w))
        return b->isChecked() ? QStringLiteral("ticked") : QStringLiteral("clear");
    if (auto* d = qobject_cast<const controls::DateEdit*>(w))
        return d->text();
    return QStringLiteral("?");
}

// Drags the right edge of header section logical by dx pixels, with the mouse.
void dragSectionEdge(QHeaderView* header, int logical, int dx) {
    QWidget* vp = header->viewport();
    const int y = vp->height() / 2;
    const QPoint from(header->sectionViewportPosition(logical) + header->sectionSize(logical) - 1, y);
    const QPoint to = from + QPoint(dx, 0);
    QTest::mousePress(vp, Qt::LeftButton, {}, from);
    QTest::mouseMove(vp, from + QPoint(dx / 2, 0));
    QTest::mouseMove(vp, to);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
}

// Opens a date editor's calendar by its arrow and clicks a day of the month it shows; the calendar
// closes, whether the task takes the date or refuses it.
void pickDay(controls::DateEdit* date, int day) {
    QDateEdit* edit = date->editor();
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 5, edit->height() / 2));
    QCalendarWidget* calendar = edit->calendarWidget();
    QTRY_VERIFY(calendar->isVisible());
    auto* days = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(days);
    const QAbstractItemModel* model = days->model();
    QModelIndex cell;
    for (int r = 0; r < model->rowCount() && !cell.isValid(); ++r)
        for (int c = 0; c < model->columnCount() && !cell.isValid(); ++c)
            if (model->index(r, c).data().toString() == QString::number(day))
                cell = model->index(r, c);
    QVERIFY2(cell.isValid(), "the day is not in the calendar");
    QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, days->visualRect(cell).center());
    QTRY_VERIFY_WITH_TIMEOUT(!calendar->isVisible(), 1000);
}

// The middle of a spin box's up arrow (which lowers a priority).
QPoint upArrowOf(const QSpinBox* spin) {
    QStyleOptionSpinBox opt;
    opt.initFrom(spin);
    opt.rect = spin->rect();
    opt.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame;
    opt.buttonSymbols = spin->buttonSymbols();
    opt.frame = spin->hasFrame();
    opt.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    return spin->style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxUp, spin).center();
}

// Another copy of the program holding a task's edit lock for as long as this lives.
struct PeerLock {
    QProcess peer;
    bool start(const TestFolder& f, int task) {
        peer.start(peerProgram(), {QStringLiteral("lock"), f.dataFolder(), QString::number(task)});
        return peer.waitForStarted() && peer.waitForReadyRead(10000) &&
               peer.readLine().trimmed() == QByteArray("locked");
    }
    void stop() {
        if (peer.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(peer.processId()), SIGKILL);
        peer.waitForFinished(10000);
    }
    ~PeerLock() { stop(); }
};

// The main window at the given width (0: as it comes) with the view loaded as a user loads it.
struct Window : MainWindowDriver {
    explicit Window(int tab = 0, int width = 1500)
        : MainWindowDriver({.tab = tab, .size = width > 0 ? QSize(width, 600) : QSize()}) {}

    QWidget* editor(int column) const {
        return column > 0 && column <= ColProject ? find<QWidget>(kEditorNames[column]) : nullptr;
    }
    QWidget* panel(int column) const { return find<QWidget>(kPanelNames[column]); }
    // The column whose editor is shown: -1 none, -2 more than one.
    int shownEditor() const {
        int shown = -1;
        for (int c = ColStatus; c <= ColProject; ++c)
            if (editor(c)->isVisible())
                shown = shown == -1 ? c : -2;
        return shown;
    }
    bool editorHasFocus(int column) const {
        QWidget* e = editor(column);
        return e && (e == focusedWidget() || e->isAncestorOf(focusedWidget()));
    }
    // What the tree shows in a cell (the working mark as it is read out).
    QString taskCell(qint64 id, int column) const {
        const QModelIndex i = store->indexOf(task(id), column);
        return column == ColWorking ? i.data(Qt::AccessibleTextRole).toString() : i.data().toString();
    }

    // Clicks a cell, first opening its collapsed parents and scrolling it into view, as a user must.
    void click(NodeId node, int column = 0) const {
        revealNode(*tree, node);
        const QModelIndex index = store->indexOf(node, column);
        if (!tree->viewport()->rect().contains(tree->visualRect(index)))
            tree->scrollTo(index);
        clickNode(*tree, node, column);
    }
    // Leaves an editor the way a user does, by a click on the first cell of its row.
    void leave() const { click(tree->focusedNode(), ColTitle); }
};

// The focused cell's editor is shown, alone, holds the keyboard focus and covers its cell.
void verifyEditorOpen(const Window& w, int column) {
    QCOMPARE(w.tree->focusedColumn(), column);
    QCOMPARE(w.shownEditor(), column);
    QVERIFY(w.editorHasFocus(column));
    QWidget* e = w.editor(column);
    QCOMPARE(e->parentWidget(), w.tree->viewport());
    const QRect row = w.tree->visualRect(w.tree->currentIndex());
    const int inset = column == ColWorking ? w.tree->textMargin() : 0;
    const int left = w.tree->columnViewportPosition(column);
    QCOMPARE(e->geometry().left(), left + inset);
    QCOMPARE(e->geometry().right(), left + w.tree->columnWidth(column) - 1);
    QCOMPARE(e->geometry().top(), row.top());
    QVERIFY(e->geometry().height() >= row.height());
}

// No editor is shown and the tree has the keyboard focus.
void verifyNoEditor(const Window& w) {
    QCOMPARE(w.shownEditor(), -1);
    QCOMPARE(focusedWidget(), w.tree);
}

// Changes the value in the open editor of column with the keyboard or the mouse, as a user does:
// status On Hold, priority 3, working ticked, assigned to Bob B., the dates kPicked, project Beta.
void changeInEditor(const Window& w, int column) {
    switch (column) {
    case ColStatus:
        typeText(QStringLiteral("o"));
        break;
    case ColPriority:
        typeText(QStringLiteral("3")); // the editor gets the focus with its text selected
        break;
    case ColWorking:
        pressKey(Qt::Key_Space);
        break;
    case ColAssignedTo:
        typeText(QStringLiteral("b"));
        break;
    case ColEstComplDate:
    case ColDue:
        pickDay(static_cast<controls::DateEdit*>(w.editor(column)), kPicked.day());
        break;
    case ColProject: {
        pressKey(Qt::Key_Space);
        auto* project = static_cast<controls::TreeComboBox*>(w.editor(column));
        QTRY_VERIFY(project->isPopupVisible());
        // The window system's events of the opened popup arrive while it is open, as for a user
        // (the offscreen platform would otherwise activate it after it has closed).
        QCoreApplication::processEvents();
        typeText(QStringLiteral("Be"));
        pressKey(Qt::Key_Return);
        QTRY_VERIFY(!project->isPopupVisible());
        break;
    }
    default:
        QFAIL("no editor in this column");
    }
}
} // namespace

class TestInTree : public QObject {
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

    // Each editor writes its field into the focused task; leaving it shows the value in the tree
    // (the Due editor excepted); Enter stores the row with one journal row. When another copy of
    // the program holds the task, the change is refused with the lock's message and the editor
    // shows the stored value again.
    void editorWritesItsField_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");   // stored afterwards
        QTest::addColumn<QString>("shown");   // in the tree's cell after leaving the editor
        QTest::addColumn<QString>("changes"); // of the journal row
        const QString day = shortDate(kPicked);
        const QList<std::tuple<int, const char*, QString, QString, QString>> rows{
            {ColStatus, "Status", "3", "On Hold", "Status: On Hold"},
            {ColPriority, "Priority", "3", "3", "Priority: 3"},
            {ColWorking, "Working", "1", "Working", "Working: 1"},
            {ColAssignedTo, "AssignedTo", "2", "Bob B.", "Assigned To: Bob B."},
            {ColEstComplDate, "EstComplDate", kPicked.toString(Qt::ISODate), day, "Est. Compl. Date: " + day},
            {ColDue, "Due", kPicked.toString(Qt::ISODate), QString(), "Due: " + day},
            {ColProject, "Project", "2", "Beta", "Project: Beta"}};
        for (const auto& [column, field, value, shown, changes] : rows) {
            for (bool locked : {false, true})
                QTest::addRow("%s%s", field, locked ? ", locked" : "")
                    << column << locked << QString::fromLatin1(field) << value << shown
                    << changes + QStringLiteral("\r\n");
        }
    }
    void editorWritesItsField() {
        QFETCH(int, column);
        QFETCH(bool, locked);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QFETCH(QString, changes);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        PeerLock peer;
        if (locked)
            QVERIFY(peer.start(f, 1));
        const QString storedBefore = stored(f, field, 1);
        const QString cellBefore = w.taskCell(1, column);
        w.click(w.task(1), column);
        verifyEditorOpen(w, column);
        QWidget* editor = w.editor(column);
        const QString before = shownValue(editor);

        changeInEditor(w, column);
        if (QTest::currentTestFailed())
            return;
        if (locked) {
            QCOMPARE(f.takeShown(), QStringList{QString::fromLatin1(Tdm1::kTaskLockedMessage)});
            QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Browse);
            QCOMPARE(shownValue(editor), before);
            verifyEditorOpen(w, column);
            w.leave();
            QCOMPARE(w.taskCell(1, column), cellBefore);
            QCOMPARE(stored(f, field, 1), storedBefore);
            QVERIFY(journalOn(f, "Activity", false).isEmpty());

            // Once the other copy lets go, the same change goes through.
            peer.stop();
            // Typed letters after a pause start a new search in the lists.
            QTest::qWait(QApplication::keyboardInputInterval() + 100);
            w.click(w.task(1), column);
            changeInEditor(w, column);
            QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Edit);
            QVERIFY(shownValue(editor) != before);
            return;
        }
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Edit);
        QVERIFY(shownValue(editor) != before);
        // The detail panel shows the change before the row is saved.
        QCOMPARE(shownValue(w.panel(column)), shownValue(editor));
        QVERIFY(w.editorHasFocus(column));
        w.leave();
        QCOMPARE(w.taskCell(1, column), column == ColDue ? cellBefore : shown);
        QCOMPARE(stored(f, field, 1), storedBefore);

        pressKey(Qt::Key_Return);
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Browse);
        QCOMPARE(stored(f, field, 1), value);
        QCOMPARE(journalOn(f, "Activity", false), QStringList{QStringLiteral("E|1|") + changes});
        if (column == ColDue)
            QCOMPARE(w.taskCell(1, column), shortDate(kPicked));
        else
            QCOMPARE(w.taskCell(1, column), shown);
    }

    // Moving to another row saves the edit first, journal and all; another cell of the same row
    // saves nothing.
    void leavingTheRowSaves_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("toColumn");
        QTest::newRow("Down") << 1 << int(Qt::Key_Down) << 2 << int(ColPriority);
        QTest::newRow("Up") << 2 << int(Qt::Key_Up) << 1 << int(ColPriority);
        QTest::newRow("Right, same row") << 2 << int(Qt::Key_Right) << 2 << int(ColWorking);
        QTest::newRow("Tab, same row") << 2 << int(Qt::Key_Tab) << 2 << int(ColWorking);
    }
    void leavingTheRowSaves() {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, to);
        QFETCH(int, toColumn);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        w.click(w.task(from), ColPriority);
        typeText(QStringLiteral("2"));
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Edit);
        pressKey(key);
        QCOMPARE(w.focusedId(), qint64(to));
        verifyEditorOpen(w, toColumn);
        QCOMPARE(w.record(from).Priority, 2);
        const bool saved = to != from;
        QCOMPARE(w.dm().ETasks.state(), saved ? engine::DatasetState::Browse : engine::DatasetState::Edit);
        QCOMPARE(stored(f, QStringLiteral("Priority"), from), saved ? "2" : "5");
        QCOMPARE(journalOn(f, "Activity", false),
                 saved ? QStringList{QStringLiteral("E|%1|Priority: 2\r\n").arg(from)} : QStringList{});
    }

    // The working box keeps Enter and Esc: they neither store nor discard while it has the focus.
    void workingBoxKeepsEnterAndEsc() {
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        w.click(w.task(1), ColWorking);
        verifyEditorOpen(w, ColWorking);
        auto* box = static_cast<QCheckBox*>(w.editor(ColWorking));
        pressKey(Qt::Key_Space);
        QVERIFY(box->isChecked());
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Edit);
        for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            pressKey(key);
            QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Edit);
            QVERIFY(box->isChecked());
            verifyEditorOpen(w, ColWorking);
        }
        QVERIFY(journalOn(f, "Activity", false).isEmpty());
        // In the next cell Enter stores the row.
        pressKey(Qt::Key_Right);
        verifyEditorOpen(w, ColAssignedTo);
        QCOMPARE(w.taskCell(1, ColWorking), QStringLiteral("Working"));
        pressKey(Qt::Key_Return);
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Browse);
        QCOMPARE(stored(f, QStringLiteral("Working"), 1), QStringLiteral("1"));
        QCOMPARE(journalOn(f, "Activity", false), QStringList{QStringLiteral("E|1|Working: 1\r\n")});
    }

    // A field changed in the detail panel while its cell's editor is open shows in the editor at
    // once, so that leaving the editor does not write the old value back.
    void panelChangeShowsInOpenEditor() {
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        w.click(w.task(1), ColPriority);
        verifyEditorOpen(w, ColPriority);
        const QString before = shownValue(w.editor(ColPriority));
        QWidget* panel = w.panel(ColPriority);
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(5, panel->height() / 2));
        QTRY_VERIFY(panel->hasFocus() || panel->isAncestorOf(focusedWidget()));
        pressKey(Qt::Key_A, Qt::ControlModifier);
        typeText(QStringLiteral("3"));
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Edit);
        QCOMPARE(w.shownEditor(), ColPriority);
        QVERIFY(shownValue(w.editor(ColPriority)) != before);
        QCOMPARE(shownValue(w.editor(ColPriority)), shownValue(panel));
        pressKey(Qt::Key_Return);
        QCOMPARE(stored(f, QStringLiteral("Priority"), 1), QStringLiteral("3"));
    }

    // Opening an empty date's calendar shows today's month without choosing today: closed with
    // Esc, it leaves the task as it was.
    void calendarClosedWithEscChangesNothing() {
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        w.click(w.task(1), ColDue);
        verifyEditorOpen(w, ColDue);
        QDateEdit* edit = static_cast<controls::DateEdit*>(w.editor(ColDue))->editor();
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 5, edit->height() / 2));
        QCalendarWidget* calendar = edit->calendarWidget();
        QTRY_VERIFY(calendar->isVisible());
        QCOMPARE(calendar->selectedDate(), kToday);
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Browse);
        auto* days = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
        QVERIFY(days);
        QTest::keyClick(days, Qt::Key_Escape);
        QTRY_VERIFY(!calendar->isVisible());
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Browse);
        QCOMPARE(shownValue(w.editor(ColDue)), QStringLiteral("(empty)"));
        w.leave();
        QCOMPARE(stored(f, QStringLiteral("Due"), 1), QStringLiteral("(null)"));
        QVERIFY(journalOn(f, "Activity", false).isEmpty());
    }

    // A task is working only when Working is 1, as the tree shows it: the cell's box and the
    // panel's agree with the tree, and opening and leaving the cell changes nothing.
    void workingBoxAgreesWithTree_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("working");
        QTest::newRow("1") << 1 << true;
        QTest::newRow("0") << 0 << false;
        QTest::newRow("-1, as another program writes true") << -1 << false;
        QTest::newRow("2") << 2 << false;
    }
    void workingBoxAgreesWithTree() {
        QFETCH(int, stored);
        QFETCH(bool, working);
        GuiFixture f(kLogin);
        createDatabase(f);
        execOn(f, QStringLiteral("UPDATE Tasks SET Working = ? WHERE ID = 2"), {stored});
        Window w;
        QVERIFY(w.m);
        const QString mark = working ? QStringLiteral("Working") : QStringLiteral("Not working");
        QCOMPARE(w.taskCell(2, ColWorking), mark);
        w.click(w.task(2), ColWorking);
        verifyEditorOpen(w, ColWorking);
        QCOMPARE(static_cast<QCheckBox*>(w.editor(ColWorking))->isChecked(), working);
        QCOMPARE(static_cast<QCheckBox*>(w.panel(ColWorking))->isChecked(), working);
        w.leave();
        verifyNoEditor(w);
        QCOMPARE(w.taskCell(2, ColWorking), mark);
        // Another task, so that the row is saved if anything was changed.
        w.click(w.task(1));
        QCOMPARE(w.taskCell(2, ColWorking), mark);
        QCOMPARE(scalarOn(f, QStringLiteral("SELECT Working FROM Tasks WHERE ID = 2")).toInt(), stored);
        QVERIFY(journalOn(f, "Activity", false).isEmpty());
    }

    // A priority changed in its cell, then Enter pressed there: stored with one journal row, the
    // tree showing it.
    void priorityThenEnter_data() {
        QTest::addColumn<bool>("byArrow"); // the spin box's up arrow; else typed
        QTest::addColumn<int>("priority");
        QTest::newRow("typed") << false << 3;
        QTest::newRow("up arrow clicked") << true << 4;
    }
    void priorityThenEnter() {
        QFETCH(bool, byArrow);
        QFETCH(int, priority);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        w.click(w.task(2), ColPriority);
        verifyEditorOpen(w, ColPriority);
        auto* spin = static_cast<QSpinBox*>(w.editor(ColPriority));
        QCOMPARE(spin->value(), 5);
        if (byArrow)
            QTest::mouseClick(spin, Qt::LeftButton, {}, upArrowOf(spin));
        else
            typeText(QString::number(priority));
        QCOMPARE(spin->value(), priority);
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Edit);
        QCOMPARE(w.dm().ETasks.fieldByName(QStringLiteral("Priority")).asInteger(), priority);
        QVERIFY(w.editorHasFocus(ColPriority));

        pressKey(Qt::Key_Enter);
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Browse);
        QCOMPARE(stored(f, QStringLiteral("Priority"), 2), QString::number(priority));
        QCOMPARE(journalOn(f, "Activity", false),
                 QStringList{QStringLiteral("E|2|Priority: %1\r\n").arg(priority)});
        QCOMPARE(w.record(2).Priority, priority);
        QCOMPARE(w.taskCell(2, ColPriority), QString::number(priority));
        QCOMPARE(spin->value(), priority);
        // A second Enter has nothing more to store.
        pressKey(Qt::Key_Enter);
        QCOMPARE(journalOn(f, "Activity", false).size(), 1);
    }

    // Esc after a status change in the cell: the row and the tree show the old status again,
    // whether the editor was left first or not, and nothing is stored.
    void escRestoresStatus_data() {
        QTest::addColumn<bool>("fromList"); // picked in the opened list; else typed
        QTest::addColumn<bool>("leaveFirst");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("shown"); // in the tree's cell
        QTest::newRow("typed, Esc in the editor") << false << false << "On Hold"
                                                  << "On Hold";
        QTest::newRow("typed, editor left, Esc in the tree") << false << true << "On Hold"
                                                             << "On Hold";
        QTest::newRow("picked from the list, Esc in the editor") << true << false << "Complete"
                                                                 << "Completed";
        QTest::newRow("picked from the list, editor left, Esc in the tree") << true << true << "Complete"
                                                                            << "Completed";
    }
    void escRestoresStatus() {
        QFETCH(bool, fromList);
        QFETCH(bool, leaveFirst);
        QFETCH(QString, chosen);
        QFETCH(QString, shown);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        w.click(w.task(2), ColStatus);
        verifyEditorOpen(w, ColStatus);
        auto* status = static_cast<QComboBox*>(w.editor(ColStatus));
        QCOMPARE(status->currentText(), QStringLiteral("Incomplete"));
        if (fromList) {
            QTest::mouseClick(status, Qt::LeftButton);
            QTRY_VERIFY(status->view()->isVisible());
            QTest::keyClick(status->view(), Qt::Key_Down); // Incomplete to Complete
            QTest::keyClick(status->view(), Qt::Key_Return);
            QTRY_VERIFY(!status->view()->isVisible());
        } else {
            typeText(QStringLiteral("o"));
        }
        QCOMPARE(status->currentText(), chosen);
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Edit);
        QVERIFY(w.editorHasFocus(ColStatus));
        if (leaveFirst) {
            w.leave();
            QCOMPARE(w.taskCell(2, ColStatus), shown);
        } else {
            QCOMPARE(w.taskCell(2, ColStatus), QStringLiteral("Incomplete"));
        }

        pressKey(Qt::Key_Escape);
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Browse);
        QCOMPARE(w.dm().ETasks.fieldByName(QStringLiteral("Status")).asInteger(), 1);
        QCOMPARE(w.record(2).Status, 1);
        QCOMPARE(w.taskCell(2, ColStatus), QStringLiteral("Incomplete"));
        QCOMPARE(status->currentText(), QStringLiteral("Incomplete"));
        QCOMPARE(w.find<QComboBox>("Status")->currentText(), QStringLiteral("Incomplete"));
        QCOMPARE(stored(f, QStringLiteral("Status"), 2), QStringLiteral("1"));
        QVERIFY(journalOn(f, "Activity", false).isEmpty());
    }

    // A date chosen in the Due cell puts the task in edit with the new Due at once; the tree shows
    // it only once the row is stored or another editor of the row is left.
    void dueShowsLate_data() {
        QTest::addColumn<QString>("then");
        QTest::newRow("Enter") << "Enter";
        QTest::newRow("another editor of the row left") << "other editor";
        QTest::newRow("another task clicked") << "other task";
    }
    void dueShowsLate() {
        QFETCH(QString, then);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        w.click(w.task(1), ColDue);
        verifyEditorOpen(w, ColDue);
        auto* due = static_cast<controls::DateEdit*>(w.editor(ColDue));
        QVERIFY(due->isEmpty());
        QCOMPARE(due->text(), QStringLiteral("(empty)"));

        pickDay(due, kPicked.day());
        QCOMPARE(due->date(), kPicked);
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Edit);
        QCOMPARE(w.dm().ETasks.fieldByName(QStringLiteral("Due")).asDateTime(),
                 engine::toDateTimeNumber(kPicked));
        QCOMPARE(w.record(1).Due, 0.0);
        w.leave();
        QCOMPARE(w.record(1).Due, 0.0);
        QCOMPARE(w.taskCell(1, ColDue), QString());

        if (then == QLatin1String("Enter")) {
            pressKey(Qt::Key_Return);
            QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Browse);
        } else if (then == QLatin1String("other editor")) {
            w.click(w.task(1), ColPriority);
            verifyEditorOpen(w, ColPriority);
            QCOMPARE(w.record(1).Due, 0.0);
            w.leave();
            QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Edit);
        } else {
            w.click(w.task(2), ColTitle);
            QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Browse);
        }
        QCOMPARE(w.record(1).Due, engine::toDateTimeNumber(kPicked));
        QCOMPARE(w.taskCell(1, ColDue), shortDate(kPicked));
        const bool posted = then != QLatin1String("other editor");
        QCOMPARE(stored(f, QStringLiteral("Due"), 1), posted ? kPicked.toString(Qt::ISODate) : "(null)");
        QCOMPARE(journalOn(f, "Activity", false),
                 posted ? QStringList{"E|1|Due: " + shortDate(kPicked) + "\r\n"} : QStringList{});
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

QTEST_MAIN(TestInTree)
#include "tst_intree.moc"
