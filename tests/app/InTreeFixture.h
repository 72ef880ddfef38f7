#pragma once

// The main window with a small task list for editing in the task tree's cells, and the steps a
// user takes there, shared by the tests of in-cell editing.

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

namespace intree {

using controls::NodeId;
using controls::NoNode;

inline const QString kLogin = QStringLiteral("alice");
// Pinned, so that an empty date's calendar opens on a known month.
inline const QDate kToday(2031, 5, 6);
inline const QDate kPicked(2031, 5, 15);

inline const char* const kEditorNames[] = {
    "",        "GridStatus", "GridPriority", "GridWorking", "GridAssignedTo", "GridEstComplDate",
    "GridDue", "GridProject"};
// The detail panel's control of the same field.
inline const char* const kPanelNames[] = {"Title",      "Status",       "Priority", "DBCheckBox1",
                                          "AssignedTo", "EstComplDate", "Due",      "Project"};

// alice (1, "Alice A.") and bob (2, "Bob B."); project Alpha holding project Beta; three open tasks
// of alice's, priority 5, no dates. To-Do View: Apple (1), Banana (2), Cherry (3). Project View:
//   Unassigned Tasks (Cherry)  Alpha (Beta (Banana)  Apple)
inline void createDatabase(const TestFolder& f) {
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
inline QString stored(const TestFolder& f, const QString& field, int id) {
    return scalarOn(f,
                    QStringLiteral("SELECT ifnull(substr(%1, 1, 10), '(null)') FROM Tasks WHERE ID = ?")
                        .arg(field),
                    {id})
        .toString();
}

inline QString shortDate(const QDate& d) {
    return QLocale::system().toString(d, QLocale::ShortFormat);
}

// What an editor shows.
inline QString shownValue(const QWidget* w) {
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
inline void dragSectionEdge(QHeaderView* header, int logical, int dx) {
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
inline void pickDay(controls::DateEdit* date, int day) {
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
inline QPoint upArrowOf(const QSpinBox* spin) {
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
inline void verifyEditorOpen(const Window& w, int column) {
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
inline void verifyNoEditor(const Window& w) {
    QCOMPARE(w.shownEditor(), -1);
    QCOMPARE(focusedWidget(), w.tree);
}

// Changes the value in the open editor of column with the keyboard or the mouse, as a user does:
// status On Hold, priority 3, working ticked, assigned to Bob B., the dates kPicked, project Beta.
inline void changeInEditor(const Window& w, int column) {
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
} // namespace intree
