// Editing task fields in the cells of the main window's task tree, driven as a user would: clicks on
// cells, the editors' own keys, Enter and Esc, leaving a row, and a second copy of the program
// holding a task's lock.
// Mouse events go through the window system's path, so that clicks reach popups as they do for a user.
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

class TestInTree : public QObject {
    Q_OBJECT

    // Every case runs at the same moment; each case's fixture starts from it.
    TestEnvironment m_moment;

  private slots:
    void initTestCase() { m_moment.pinClock(QDateTime(kToday, QTime(10, 0))); }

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
};

QTEST_MAIN(TestInTree)
#include "tst_intree.moc"
