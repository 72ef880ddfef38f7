// The Predecessors/Successors page driven as a user does: the state codes and icons of the lists,
// "Select Task" under each filter, assigning, creating, removing and following links, and how
// the letters of both linked tasks follow at once.
#include "frmMain/frmMain.h"
#include "support/GuiFixture.h"
#include "support/MainWindowDriver.h"
#include "widgets/RowsModel.h"

#include <QAccessible>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using controls::NodeId;
using controls::NoNode;

namespace {
// The login each fixture opens as; createDatabase stores it as user 1, and the lookup's third
// column shows it as the assigned user's login name.
const QString kLogin = QStringLiteral("alice");
// The day stateCode pins the clock to, at noon; due dates in its rows are offsets from it, so an
// offset of 0 or below must give the overdue mark and +1 must not.
const QDate kToday(2031, 5, 6);
// No filter at all: every task of every user and status is loaded and offered.
const QByteArray kAllTasks = "Tab=0\r\n";

// One Tasks row for createDatabase. The defaults make an incomplete task (status 1) of user 1,
// outside any project (-1), with no due date and not being worked on, so {id, title, status}
// changes only the first three fields.
struct TaskRow {
    int id = 0;
    QString title;
    int status = 1;
    int user = 1;
    int project = -1;
    // A null variant is bound as SQL NULL, giving a task with no due date; stateCode and
    // pageAndEmptyLists pass ISO date strings instead.
    QVariant due = {};
    // Nonzero marks the task as being worked on, which the lists draw as a tick in their Working
    // column.
    int working = 0;
};

// alice (1) and bob (2); the projects Alpha (1) and Beta (2).
void createDatabase(const TestFolder& f, const QList<TaskRow>& tasks) {
    // The display names set next are what the lists' DisplayName column and the journal text of a
    // created task show.
    createDatabaseWith(f, {UserRow{kLogin, 1, 0, 1}, UserRow{QStringLiteral("bob")}});
    execOn(f, QStringLiteral("UPDATE Users SET DisplayName = 'Alice A.' WHERE ID = 1"));
    execOn(f, QStringLiteral("UPDATE Users SET DisplayName = 'Bob B.' WHERE ID = 2"));
    // Both projects are top-level (Parent -1) and open; ProjectSelection in the lookup tests picks
    // them by these IDs.
    execOn(f, QStringLiteral("INSERT INTO Projects (ID, Title, Parent, Status) VALUES (1, 'Alpha', -1, 1), "
                             "(2, 'Beta', -1, 1)"));
    // Priority is 5 for every task; the bound values follow the column order, so project comes
    // before user here even though TaskRow holds user first.
    for (const TaskRow& t : tasks)
        execOn(f,
               QStringLiteral(
                   "INSERT INTO Tasks (ID, Title, Status, Priority, Project, AssignedTo, Due, Working) "
                   "VALUES (?, ?, ?, 5, ?, ?, ?, ?)"),
               {t.id, t.title, t.status, t.project, t.user, t.due, t.working});
}

// Records that predecessor comes before task: link(f, 1, 2) makes task 2 a predecessor of task 1
// and task 1 a successor of task 2, which links reads back as "1<-2".
void link(const TestFolder& f, int task, int predecessor) {
    execOn(f, QStringLiteral("INSERT INTO Predecessors (TaskID, PredecessorID) VALUES (?, ?)"),
           {task, predecessor});
}

// Reads every stored link as "task<-predecessor", sorted by task then predecessor, so comparisons
// do not depend on insertion order; an empty table gives an empty list.
QStringList links(const TestFolder& f) {
    QStringList out;
    // scalarOn yields one value, so the rows are counted first and then fetched one per query
    // through OFFSET.
    const int n = scalarOn(f, QStringLiteral("SELECT Count(*) FROM Predecessors")).toInt();
    for (int i = 0; i < n; ++i)
        out << scalarOn(f,
                        QStringLiteral("SELECT TaskID || '<-' || PredecessorID FROM Predecessors "
                                       "ORDER BY TaskID, PredecessorID LIMIT 1 OFFSET ?"),
                        {i})
                   .toString();
    return out;
}

// The main window on a stored view (by default every task in the To-Do list), with the steps
// of the Predecessors/Successors page and its lookup.
struct Window : MainWindowDriver {
    // Without arguments the window opens with no filter, so every task of the fixture is in the
    // tree.
    explicit Window(const QByteArray& settings = kAllTasks) : MainWindowDriver({.settings = settings}) {}

    QString letters(qint64 id) const {
        return QString(QChar(record(id).PredState)) + QChar(record(id).SuccState);
    }
    // The ID on the row the task dataset stands on; the tests use it to see which task the detail
    // panel follows after creating, removing or jumping.
    qint64 currentTask() const { return dm().ETasks.fieldByName(QStringLiteral("ID")).asInteger(); }

    // Focuses the task and brings its Predecessors/Successors page to the front.
    void openCessors(qint64 id) const {
        // Focusing the node first makes it the current task, so the page that opens next lists
        // that task's links rather than those of the previously focused one.
        click(task(id));
        // Page 1 of the TaskDetails tabs is the Predecessors/Successors page.
        openPage("TaskDetails", 1);
    }
    // A real mouse click, so a disabled button ignores it just as it would for a user.
    void press(const char* button) const { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }
    QTableView* grid(bool predecessors) const {
        return find<QTableView>(predecessors ? "PredGrid" : "SuccGrid");
    }
    // The lists' model, cast to RowsModel so columns can be read by field name instead of
    // position.
    RowsModel* rows(bool predecessors) const { return qobject_cast<RowsModel*>(grid(predecessors)->model()); }
    // The Title field of every row in display order, used both for content checks and by rowOf to
    // find a row.
    QStringList titles(bool predecessors) const {
        QStringList out;
        for (int r = 0; r < rows(predecessors)->rowCount(); ++r)
            out << rows(predecessors)->value(r, QStringLiteral("Title")).toString();
        return out;
    }
    // The list row showing the title, -1 when none does.
    int rowOf(bool predecessors, const QString& title) const {
        // indexOf returns -1 when no row shows the title; the cast narrows its qsizetype result to
        // the int that row numbers use elsewhere.
        return int(titles(predecessors).indexOf(title));
    }
    // Column 1 is the Title column, so the default clicks a row's title cell rather than its drawn
    // Stat icon.
    QPoint cellCentre(QTableView* g, int row, int column = 1) const {
        return g->visualRect(g->model()->index(row, column)).center();
    }

    // The "Select Task" dialog that both Assign buttons open; it is looked up by object name on
    // each call, so every call sees the same instance.
    QDialog* lookup() const { return find<QDialog>("SelectCessor"); }
    controls::TreeGrid* lookupGrid() const { return lookup()->findChild<controls::TreeGrid*>("CessorGrid"); }
    // Column 0 of each top-level row of the lookup, in the order the dialog shows them, which is
    // what the filter and sort expectations compare against.
    QStringList offered() const {
        QStringList out;
        const QAbstractItemModel* model = lookupGrid()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->index(r, 0).data().toString();
        return out;
    }
    // Selects a task the way a user does, by clicking the centre of its row; a title that is not
    // on offer fails the test with that title as the message.
    void chooseInLookup(const QString& title) const {
        controls::TreeGrid* g = lookupGrid();
        const int row = int(offered().indexOf(title));
        QVERIFY2(row >= 0, qPrintable(title));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                          g->visualRect(g->model()->index(row, 0)).center());
    }
};

// Corner colour of the icon for a PS or SS letter: red for I, green for C, black for anything else
// (N).
QColor iconColourOf(char state) {
    return state == 'I' ? QColor(255, 0, 0) : state == 'C' ? QColor(0, 255, 0) : QColor(0, 0, 0);
}
// Centre colour of the icon for a status digit: 0 (Deleted) silver, 1 (Incomplete) green, 2
// (Complete) black, and any other digit, such as 3 (On Hold), yellow.
QColor statusColourOf(char digit) {
    switch (digit) {
    case '0':
        return QColor(192, 192, 192);
    case '1':
        return QColor(0, 255, 0);
    case '2':
        return QColor(0, 0, 0);
    default:
        return QColor(255, 255, 0);
    }
}
} // namespace

// Each slot builds its own fixture database and main window, so no state carries over from one
// test to the next.
class TestCessors : public QObject {
    Q_OBJECT

  private slots:
    // The state code of a list row: overdue mark, the linked task's own PS and SS letters, its
    // status; the grid draws it as the status icon and names it in words.
    void stateCode_data() {
        QTest::addColumn<bool>("predecessorList"); // the linked task X is a predecessor of the current one
        QTest::addColumn<QVariant>("due");         // of X, in days from today
        QTest::addColumn<int>("status");           // of X
        QTest::addColumn<QList<int>>("xPredecessors"); // statuses of X's own further predecessors
        QTest::addColumn<QString>("stat");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("xLetters"); // X's node letters in the tree

        const QVariant none;
        // Due today counts as overdue: offset 0 gives "O", as -1 does in the next row, while +1
        // and no due date give a blank first character.
        QTest::newRow("due today") << true << QVariant(0) << 1 << QList<int>{} << "ONI1"
                                   << "Incomplete, overdue, no predecessors, successors incomplete"
                                   << "NI";
        QTest::newRow("due yesterday") << true << QVariant(-1) << 1 << QList<int>{} << "ONI1"
                                       << "Incomplete, overdue, no predecessors, successors incomplete"
                                       << "NI";
        QTest::newRow("due tomorrow") << true << QVariant(1) << 1 << QList<int>{} << " NI1"
                                      << "Incomplete, not overdue, no predecessors, successors incomplete"
                                      << "NI";
        QTest::newRow("no due date") << true << none << 1 << QList<int>{} << " NI1"
                                     << "Incomplete, not overdue, no predecessors, successors incomplete"
                                     << "NI";
        // PS leaves deleted tasks out; the node letter counts them as not complete.
        QTest::newRow("only predecessor deleted")
            << true << none << 1 << QList<int>{0} << " NI1"
            << "Incomplete, not overdue, no predecessors, successors incomplete"
            << "II";
        QTest::newRow("complete and on-hold predecessors")
            << true << none << 1 << QList<int>{2, 3} << " II1"
            << "Incomplete, not overdue, predecessors incomplete, successors incomplete"
            << "II";
        // PS becomes C only when every counted predecessor has status 2.
        QTest::newRow("all predecessors complete")
            << true << none << 1 << QList<int>{2} << " CI1"
            << "Incomplete, not overdue, predecessors complete, successors incomplete"
            << "CI";
        // The status digit is the linked task's own status, so on hold shows as 3 in the code and
        // as "On Hold" in the words.
        QTest::newRow("on hold") << true << none << 3 << QList<int>{} << " NI3"
                                 << "On Hold, not overdue, no predecessors, successors incomplete"
                                 << "NI";
        // Here the linked task is a successor, so its own predecessor is the current task, which
        // is incomplete (I), and it has no successors (N): " IN2".
        QTest::newRow("successor, complete")
            << false << none << 2 << QList<int>{} << " IN2"
            << "Complete, not overdue, predecessors incomplete, no successors"
            << "IN";
        // The overdue mark does not depend on status: a deleted task three days past due still
        // gets "O".
        QTest::newRow("successor, deleted and overdue")
            << false << QVariant(-3) << 0 << QList<int>{} << "OIN0"
            << "Deleted, overdue, predecessors incomplete, no successors"
            << "IN";
    }
    void stateCode() {
        QFETCH(bool, predecessorList);
        QFETCH(QVariant, due);
        QFETCH(int, status);
        QFETCH(QList<int>, xPredecessors);
        QFETCH(QString, stat);
        QFETCH(QString, words);
        QFETCH(QString, xLetters);
        GuiFixture f(kLogin);
        // Noon on kToday fixes "today" for the overdue check, whatever the machine's clock says.
        f.pinClock(QDateTime(kToday, QTime(12, 0)));
        // Task 1 keeps every default; task 2 is the linked task X, owned by user 1, outside any
        // project, with its due date turned from an offset into an ISO date.
        QList<TaskRow> tasks{
            {1, QStringLiteral("Current")},
            {2, QStringLiteral("Linked"), status, 1, -1,
             due.isNull() ? QVariant() : QVariant(kToday.addDays(due.toInt()).toString(Qt::ISODate))}};
        // X's further predecessors get IDs 10, 11, ..., clear of tasks 1 and 2.
        for (int i = 0; i < xPredecessors.size(); ++i)
            tasks << TaskRow{10 + i, QStringLiteral("Further %1").arg(i), xPredecessors.at(i)};
        createDatabase(f, tasks);
        // The direction decides which of the current task's lists shows X.
        if (predecessorList)
            link(f, 1, 2);
        else
            link(f, 2, 1);
        for (int i = 0; i < xPredecessors.size(); ++i)
            link(f, 2, 10 + i);
        Window w;
        QVERIFY(w.m);
        w.openCessors(1);

        // Only the list chosen by the row may hold X, and it holds nothing else.
        RowsModel* rows = w.rows(predecessorList);
        QCOMPARE(rows->rowCount(), 1);
        QCOMPARE(w.rows(!predecessorList)->rowCount(), 0);
        QCOMPARE(rows->value(0, QStringLiteral("Stat")).toString(), stat);
        // Column 0 is the Stat column; its text is spoken through the accessible role rather than
        // written in the cell.
        const QModelIndex statCell = rows->index(0, 0);
        QCOMPARE(statCell.data(Qt::AccessibleTextRole).toString(), words);
        QVERIFY(statCell.data(Qt::DisplayRole).toString().isEmpty()); // drawn, not written
        QCOMPARE(w.letters(2), xLetters);

        // The icon as the grid draws it: frame, both corners and the centre.
        QTableView* g = w.grid(predecessorList);
        const QImage shot = g->viewport()->grab().toImage();
        const QRect cell = g->visualRect(statCell);
        // Offsets from the cell's top-left corner: (2,2) lies on the frame, (4,4) in the top-left
        // corner patch, (8,8) in the centre and (12,12) in the bottom-right corner.
        const int L = cell.left(), T = cell.top();
        // The frame is red when the code starts with "O", otherwise grey.
        QCOMPARE(shot.pixelColor(L + 2, T + 2),
                 stat.at(0) == QLatin1Char('O') ? QColor(255, 0, 0) : QColor(128, 128, 128));
        // The top-left corner follows the PS letter (index 1), the centre the status digit (index
        // 3) and the bottom-right corner the SS letter (index 2).
        QCOMPARE(shot.pixelColor(L + 4, T + 4), iconColourOf(stat.at(1).toLatin1()));
        QCOMPARE(shot.pixelColor(L + 8, T + 8), statusColourOf(stat.at(3).toLatin1()));
        QCOMPARE(shot.pixelColor(L + 12, T + 12), iconColourOf(stat.at(2).toLatin1()));
    }

    // The page as it is laid out, the drawn working mark, and a task without any links.
    void pageAndEmptyLists() {
        GuiFixture f(kLogin);
        // "Busy" belongs to user 2, has a due date and is being worked on, so the list row
        // exercises the DisplayName and Working columns.
        createDatabase(f, {{1, QStringLiteral("Current")},
                           {2, QStringLiteral("Busy"), 1, 2, -1, QStringLiteral("2031-01-02"), 1},
                           {3, QStringLiteral("Alone")}});
        // Busy becomes a predecessor of Current, so only the predecessor list gets a row.
        link(f, 1, 2);
        Window w;
        QVERIFY(w.m);
        w.openCessors(1);
        // Both lists share one layout, checked column by column.
        for (bool pred : {true, false}) {
            QTableView* g = w.grid(pred);
            QStringList captions;
            QList<int> widths;
            for (int c = 0; c < g->model()->columnCount(); ++c) {
                captions << g->model()->headerData(c, Qt::Horizontal).toString();
                widths << g->horizontalHeader()->sectionSize(c);
            }
            // The header captions are the field names themselves, not translated labels.
            QCOMPARE(captions, (QStringList{"Stat", "Title", "DisplayName", "Working", "EstComplDate"}));
            QCOMPARE(widths, (QList<int>{15, 100, 75, 15, 70}));
            QCOMPARE(g->horizontalHeader()->height(), 17);
            QCOMPARE(g->verticalHeader()->defaultSectionSize(), 17);
        }
        // Each button's object name is its action followed by Predecessor or Successor, e.g.
        // "RemoveSuccessor".
        const QString suffix[] = {QStringLiteral("Predecessor"), QStringLiteral("Successor")};
        for (const QString& which : suffix) {
            for (auto [name, text] :
                 {std::pair{"Assign", "Assign..."}, {"CreateNew", "Create New"}, {"Remove", "Remove"}}) {
                auto* b = w.m->findChild<QPushButton*>(QLatin1String(name) + which);
                QVERIFY(b);
                QCOMPARE(b->text(), QLatin1String(text));
                QVERIFY(b->isVisible());
            }
        }
        // Remove is enabled only in the list that has a row to remove.
        QVERIFY(w.find<QPushButton>("RemovePredecessor")->isEnabled());
        QVERIFY(!w.find<QPushButton>("RemoveSuccessor")->isEnabled());

        QTableView* g = w.grid(true);
        QCOMPARE(g->rowHeight(0), 17);
        QCOMPARE(w.rows(true)->index(0, 1).data().toString(), QStringLiteral("Busy"));
        // Column 2 shows the display name of the assigned user (user 2), not the login name the
        // lookup shows.
        QCOMPARE(w.rows(true)->index(0, 2).data().toString(), QStringLiteral("Bob B."));
        QCOMPARE(w.rows(true)->index(0, 3).data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("Working"));
        // The check picture's tick at the cell's corner plus the grid's margins.
        const QImage shot = g->viewport()->grab().toImage();
        const QRect working = g->visualRect(w.rows(true)->index(0, 3));
        // The box edge is grey at the cell's corner plus 2 pixels of grid margin; the tick is
        // black 9 to the right and 3 down from there.
        QCOMPARE(shot.pixelColor(working.left() + 2, working.top() + 2), QColor(128, 128, 128));   // the box
        QCOMPARE(shot.pixelColor(working.left() + 2 + 9, working.top() + 2 + 3), QColor(0, 0, 0)); // the tick

        // Task 3 has no links at all: both letters are N, both lists are empty and neither Remove
        // button can act.
        w.openCessors(3);
        QCOMPARE(w.letters(3), QStringLiteral("NN"));
        QCOMPARE(w.rows(true)->rowCount(), 0);
        QCOMPARE(w.rows(false)->rowCount(), 0);
        QVERIFY(!w.find<QPushButton>("RemovePredecessor")->isEnabled());
        QVERIFY(!w.find<QPushButton>("RemoveSuccessor")->isEnabled());
    }

    // "Select Task" offers the tasks of the current filters in title order (case and accents
    // count only between otherwise equal titles), never the current task nor one linked to it
    // either way.
    void lookupOffersFilteredUnlinkedTasks_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QStringList>("offered");
        // Ordering is case- and accent-blind at first: echo, Echo and écho sit together with
        // lowercase before uppercase before accented, and "Echo 10" comes before "Echo 2" because
        // digits compare as characters. The deleted Golf is still offered when no status filter is
        // set; Current, Bravo and Charlie are not.
        QTest::newRow("no filter") << kAllTasks
                                   << QStringList{"alpha",   "Delta",  "echo",    "Echo", "\u00e9cho",
                                                  "Echo 10", "Echo 2", "Foxtrot", "Golf"};
        // Only user 1's tasks other than 1 to 3: alpha, Echo, Foxtrot and Golf.
        QTest::newRow("users") << QByteArray("CheckedUserIDs=1\r\n")
                               << QStringList{"alpha", "Echo", "Foxtrot", "Golf"};
        // Statuses 1 and 3 drop Echo (complete) and Golf (deleted); the on-hold Foxtrot stays.
        QTest::newRow("statuses") << QByteArray("StatusSelection=1,3\r\n")
                                  << QStringList{"alpha",   "Delta",  "echo",   "\u00e9cho",
                                                 "Echo 10", "Echo 2", "Foxtrot"};
        // Of the unlinked tasks only alpha is in project 1; Foxtrot is in project 2.
        QTest::newRow("projects") << QByteArray("ProjectSelection=1\r\n") << QStringList{"alpha"};
        // The filters combine: user 1, status 1 or 3 and project 1 or 2 leave alpha (incomplete,
        // project 1) and Foxtrot (on hold, project 2).
        QTest::newRow("all three")
            << QByteArray("CheckedUserIDs=1\r\nStatusSelection=1,3\r\nProjectSelection=1,2\r\n")
            << QStringList{"alpha", "Foxtrot"};
    }
    void lookupOffersFilteredUnlinkedTasks() {
        QFETCH(QByteArray, settings);
        QFETCH(QStringList, offered);
        GuiFixture f(kLogin);
        // The current task and both linked ones pass every filter of the table.
        createDatabase(f, {{1, QStringLiteral("Current"), 1, 1, 1},
                           {2, QStringLiteral("Bravo"), 1, 1, 1},
                           {3, QStringLiteral("Charlie"), 1, 1, 1},
                           {4, QStringLiteral("alpha"), 1, 1, 1},
                           {5, QStringLiteral("Delta"), 1, 2, -1},
                           {6, QStringLiteral("Echo"), 2, 1, -1},
                           {7, QStringLiteral("Foxtrot"), 3, 1, 2},
                           {8, QStringLiteral("Golf"), 0, 1, -1},
                           {9, QStringLiteral("Echo 2"), 1, 2, -1},
                           {10, QStringLiteral("\u00e9cho"), 1, 2, -1},
                           {11, QStringLiteral("Echo 10"), 1, 2, -1},
                           {12, QStringLiteral("echo"), 1, 2, -1}});
        link(f, 1, 2); // Bravo comes before the current task
        link(f, 3, 1); // Charlie after it
        Window w(settings);
        QVERIFY(w.m);
        w.openCessors(1);
        // Opened from the successor side, the lookup must still leave out Bravo, which is linked
        // the other way.
        w.press("AssignSuccessor");
        QDialog* lookup = w.lookup();
        QVERIFY(lookup->isVisible());
        QCOMPARE(lookup->windowTitle(), QStringLiteral("Select Task"));
        QCOMPARE(w.offered(), offered);
        // Columns: the title, the status description and the assigned user's login name.
        const QAbstractItemModel* model = w.lookupGrid()->model();
        // Row 0 is alpha, incomplete and assigned to user 1.
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("Incomplete"));
        QCOMPARE(model->index(0, 2).data().toString(), kLogin);
        // Escape closes the dialog without linking anything, which the link check below proves.
        QTest::keyClick(lookup, Qt::Key_Escape);
        QVERIFY(!lookup->isVisible());
        QVERIFY(links(f) == (QStringList{"1<-2", "3<-1"}));
    }

    // Each choice links the task, leaves the list, and at once shows in the page and in the
    // letters of both tasks, without reloading the tree; Remove takes the link back.
    void assignAndRemove_data() {
        QTest::addColumn<bool>("predecessor");
        QTest::addColumn<int>("otherStatus");
        QTest::addColumn<bool>("byEnter");           // else by a click on the default button
        QTest::addColumn<QString>("currentLetters"); // of the current task once linked
        QTest::addColumn<QString>("otherLetters");
        QTest::newRow("predecessor, open") << true << 1 << true << "IN"
                                           << "NI";
        QTest::newRow("predecessor, complete") << true << 2 << false << "CN"
                                               << "NI";
        QTest::newRow("successor, open") << false << 1 << false << "NI"
                                         << "IN";
        QTest::newRow("successor, on hold") << false << 3 << true << "NI"
                                            << "IN";
    }
    void assignAndRemove() {
        QFETCH(bool, predecessor);
        QFETCH(int, otherStatus);
        QFETCH(bool, byEnter);
        QFETCH(QString, currentLetters);
        QFETCH(QString, otherLetters);
        GuiFixture f(kLogin);
        createDatabase(f, {{1, QStringLiteral("Current")},
                           {2, QStringLiteral("Other"), otherStatus},
                           {3, QStringLiteral("Spare")}});
        Window w;
        QVERIFY(w.m);
        // The number of tree loads so far; the difference at the end must be zero, showing that
        // every change updated the tree in place.
        const int loadsBefore = w.loads();
        w.openCessors(1);
        w.press(predecessor ? "AssignPredecessor" : "AssignSuccessor");
        QDialog* lookup = w.lookup();
        // Waiting until the dialog is active makes the later key clicks reach it rather than the
        // main window.
        QVERIFY(QTest::qWaitForWindowActive(lookup));
        // The same button serves both directions; only its text changes.
        auto* add = lookup->findChild<QPushButton*>(QStringLiteral("AddPredecessor"));
        QCOMPARE(add->text(),
                 predecessor ? QStringLiteral("Assign Predecessor") : QStringLiteral("Assign Successor"));
        // Being the default button is what lets Return in the grid act as a click on it.
        QVERIFY(add->isDefault());
        QList<int> widths;
        for (int c = 0; c < 3; ++c)
            widths << w.lookupGrid()->header()->sectionSize(c);
        QCOMPARE(widths, (QList<int>{150, 80, 150}));
        QCOMPARE(w.offered(), (QStringList{"Other", "Spare"}));

        // Nothing chosen: nothing happens.
        QTest::keyClick(w.lookupGrid(), Qt::Key_Return);
        // Return with no row chosen must not create a link.
        QVERIFY(links(f).isEmpty());

        w.chooseInLookup(QStringLiteral("Other"));
        if (byEnter)
            QTest::keyClick(w.lookupGrid(), Qt::Key_Return);
        else
            QTest::mouseClick(add, Qt::LeftButton);
        // Choosing Other from the predecessor side stores "1<-2"; from the successor side "2<-1".
        QCOMPARE(links(f), QStringList{predecessor ? QStringLiteral("1<-2") : QStringLiteral("2<-1")});
        // The dialog stays open for further choices, with the chosen task gone from the offer and
        // no row focused.
        QVERIFY(lookup->isVisible());
        QCOMPARE(w.offered(), QStringList{"Spare"});
        QCOMPARE(w.lookupGrid()->focusedNode(), NoNode);
        QCOMPARE(w.titles(predecessor), QStringList{"Other"});
        QVERIFY(w.titles(!predecessor).isEmpty());
        QVERIFY(w.find<QPushButton>(predecessor ? "RemovePredecessor" : "RemoveSuccessor")->isEnabled());
        QVERIFY(!w.find<QPushButton>(predecessor ? "RemoveSuccessor" : "RemovePredecessor")->isEnabled());
        // With Other open or on hold the new link reads I; a complete predecessor makes task 1's
        // PS letter C.
        QCOMPARE(w.letters(1), currentLetters);
        QCOMPARE(w.letters(2), otherLetters);
        QTest::mouseClick(lookup->findChild<QPushButton*>(QStringLiteral("Close")), Qt::LeftButton);
        QVERIFY(!lookup->isVisible());

        QTableView* g = w.grid(predecessor);
        // Selecting row 0 of the list is what tells Remove which link to take.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, w.cellCentre(g, 0));
        w.press(predecessor ? "RemovePredecessor" : "RemoveSuccessor");
        QVERIFY(links(f).isEmpty());
        QVERIFY(w.titles(predecessor).isEmpty());
        QVERIFY(!w.find<QPushButton>(predecessor ? "RemovePredecessor" : "RemoveSuccessor")->isEnabled());
        // With the only link gone, both tasks fall back to N on both sides.
        QCOMPARE(w.letters(1), QStringLiteral("NN"));
        QCOMPARE(w.letters(2), QStringLiteral("NN"));
        QCOMPARE((w.loads() - loadsBefore), 0);
        // Removing a link must not move the current task away from task 1.
        QCOMPARE(w.currentTask(), 1);
    }

    // Removing one of two links takes exactly the chosen row's link, and the letter stays as long
    // as another link asks for it.
    void removeTakesTheChosenRow() {
        GuiFixture f(kLogin);
        // Both Open (incomplete) and Done (complete) are successors of task 1.
        createDatabase(
            f, {{1, QStringLiteral("Current")}, {2, QStringLiteral("Open")}, {3, QStringLiteral("Done"), 2}});
        link(f, 2, 1);
        link(f, 3, 1);
        Window w;
        QVERIFY(w.m);
        w.openCessors(1);
        // One incomplete successor is enough to make task 1's SS letter I.
        QCOMPARE(w.letters(1), QStringLiteral("NI"));
        QTableView* g = w.grid(false);
        // The row is found by title, since the test does not rely on the list's order.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                          w.cellCentre(g, w.rowOf(false, QStringLiteral("Open"))));
        w.press("RemoveSuccessor");
        QCOMPARE(links(f), QStringList{"3<-1"});
        QCOMPARE(w.titles(false), QStringList{"Done"});
        QVERIFY(w.find<QPushButton>("RemoveSuccessor")->isEnabled());
        QCOMPARE(w.letters(1), QStringLiteral("NC"));
        QCOMPARE(w.letters(2), QStringLiteral("NN"));
        // Done still has task 1, which is incomplete, as its predecessor.
        QCOMPARE(w.letters(3), QStringLiteral("IN"));
    }

    // A link that exists by the time it is made (another copy was quicker) is refused with the
    // engine's message; nothing is reloaded and the task stays on offer.
    void existingLinkShowsTheEnginesMessage() {
        GuiFixture f(kLogin);
        createDatabase(f, {{1, QStringLiteral("Current")}, {2, QStringLiteral("Other")}});
        Window w;
        QVERIFY(w.m);
        w.openCessors(1);
        w.press("AssignPredecessor");
        QVERIFY(QTest::qWaitForWindowActive(w.lookup()));
        // The link is stored behind the window's back after the dialog opened, so Other is still
        // on offer when it is chosen.
        link(f, 1, 2);
        w.chooseInLookup(QStringLiteral("Other"));
        QTest::keyClick(w.lookupGrid(), Qt::Key_Return);
        // takeShown returns the messages the fixture caught instead of showing them; exactly one
        // must appear.
        const QStringList shown = f.takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().contains(QLatin1String("UNIQUE constraint failed")),
                 qPrintable(shown.first()));
        QCOMPARE(links(f), QStringList{"1<-2"});
        // After the refusal nothing is refreshed: Other stays on offer, the page list stays empty
        // and the letters stay NN.
        QCOMPARE(w.offered(), QStringList{"Other"});
        QVERIFY(w.lookup()->isVisible());
        QVERIFY(w.titles(true).isEmpty());
        QCOMPARE(w.letters(1), QStringLiteral("NN"));
        QTest::keyClick(w.lookup(), Qt::Key_Escape);
    }

    // A new task linked in one step: stored and journalled as an insert, its node next to the
    // focused one, its own panel shown with the title ready to be typed over.
    void createNew_data() {
        QTest::addColumn<bool>("predecessor");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("currentTitle");
        QTest::addColumn<QString>("newTitle");
        // 18 + 62 = 80 characters, the full length a title can hold.
        const QString longTitle = QStringLiteral("A very long title ") + QString(62, QLatin1Char('x'));
        // Tab 0 opens the To-Do View and tab 1 the Project View.
        QTest::newRow("predecessor, To-Do View") << true << 0 << "Current"
                                                 << "Predecessor of Current";
        QTest::newRow("successor, Project View") << false << 1 << "Current"
                                                 << "Successor to Current";
        // The current title is cut so that the whole fits the 80 characters of a title.
        QTest::newRow("predecessor, long title")
            << true << 0 << longTitle
            << QStringLiteral("Predecessor of A very long title ") + QString(44, QLatin1Char('x')) + "...";
        // 80 - 13 for "Successor to " - 3 for "..." leaves 64 characters, which end in three
        // blanks; the blanks are dropped, giving 61 y and 77 characters in all.
        QTest::newRow("successor, cut at a blank")
            << false << 0 << QString(61, QLatin1Char('y')) + QStringLiteral("       tail")
            << QStringLiteral("Successor to ") + QString(61, QLatin1Char('y')) + "...";
    }
    void createNew() {
        QFETCH(bool, predecessor);
        QFETCH(int, tab);
        QFETCH(QString, currentTitle);
        QFETCH(QString, newTitle);
        QVERIFY(newTitle.size() <= 80);
        GuiFixture f(kLogin);
        // Both tasks are in project 1, so the new task's missing project below is not inherited.
        createDatabase(f, {{1, currentTitle, 1, 1, 1}, {2, QStringLiteral("Neighbour"), 1, 1, 1}});
        Window w(QStringLiteral("Tab=%1\r\n").arg(tab).toLatin1());
        QVERIFY(w.m);
        const int loadsBefore = w.loads();
        w.openCessors(1);
        const NodeId current = w.task(1);
        // The current task's row before creation; the new node must take it.
        const int row = w.store->rowOf(current);
        w.press(predecessor ? "CreateNewPredecessor" : "CreateNewSuccessor");

        // The new task is found as the highest ID, above the two tasks of the fixture.
        const int created = scalarOn(f, QStringLiteral("SELECT max(ID) FROM Tasks")).toInt();
        QVERIFY(created > 2);
        // Stored as incomplete, priority 5, assigned to the login user and outside any project.
        QCOMPARE(scalarOn(f,
                          QStringLiteral(
                              "SELECT Title || '|' || Status || '|' || Priority || '|' || AssignedTo || "
                              "'|' || Project FROM Tasks WHERE ID = ?"),
                          {created})
                     .toString(),
                 newTitle + QStringLiteral("|1|5|1|-1"));
        // Exactly one journal entry, an insert, whose text lists each field with the user's
        // display name.
        QCOMPARE(journalOn(f, "Activity", false),
                 QStringList{QStringLiteral("I|%1|Title: %2\r\nStatus: Incomplete\r\nPriority: 5\r\n"
                                            "Assigned To: Alice A.\r\n")
                                 .arg(created)
                                 .arg(newTitle)});
        QCOMPARE(links(f), QStringList{predecessor ? QStringLiteral("1<-%1").arg(created)
                                                   : QStringLiteral("%1<-1").arg(created)});

        // Right before the focused task, under the same parent, without a project until the next load.
        const NodeId added = w.task(created);
        QVERIFY(added != NoNode);
        QCOMPARE(w.store->parentOf(added), w.store->parentOf(current));
        // The new node takes the current task's row, which pushes the current task down by one.
        QCOMPARE(w.store->rowOf(added), row);
        QCOMPARE(w.store->rowOf(current), row + 1);
        QCOMPARE(w.record(created).Title, newTitle);
        QCOMPARE(w.record(created).Project, -1);
        // Focus moves to the new task, so the panel and dataset follow it.
        QCOMPARE(w.tree->focusedNode(), added);
        QCOMPARE(w.currentTask(), created);
        QCOMPARE(w.letters(1), predecessor ? QStringLiteral("IN") : QStringLiteral("NI"));
        QCOMPARE(w.letters(created), predecessor ? QStringLiteral("NI") : QStringLiteral("IN"));
        QCOMPARE((w.loads() - loadsBefore), 0);

        // The new task's own panel: the page with its title, typed over at once.
        QCOMPARE(w.find<QTabWidget>("TaskDetails")->currentIndex(), 0);
        QCOMPARE(QApplication::focusWidget(), w.find<QLineEdit>("Title"));
        QCOMPARE(w.find<QLineEdit>("Title")->text(), newTitle);
        // The whole title is selected, so typed text replaces the proposed one.
        QCOMPARE(w.find<QLineEdit>("Title")->selectedText(), newTitle);
        // The new task's own opposite list shows the task it was created from.
        QCOMPARE(w.titles(!predecessor), QStringList{currentTitle});
        QTest::keyClicks(w.find<QLineEdit>("Title"), QStringLiteral("Real title"));
        QTest::keyClick(w.find<QLineEdit>("Title"), Qt::Key_Return);
        // Return saves the typed title both to the database and to the tree record.
        QCOMPARE(scalarOn(f, QStringLiteral("SELECT Title FROM Tasks WHERE ID = ?"), {created}).toString(),
                 QStringLiteral("Real title"));
        QCOMPARE(w.record(created).Title, QStringLiteral("Real title"));
    }

    // A double click goes to the linked task when the tree holds it; otherwise it says so and
    // leaves everything as it was. An edit in progress is saved first either way.
    void goToLinkedTask_data() {
        QTest::addColumn<bool>("predecessor");
        QTest::addColumn<QString>("title");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("message"); // empty: the task is in the tree
        // The two refusals differ in wording: the successor message has "is", the predecessor
        // message does not.
        QTest::newRow("predecessor in the tree") << true << "Before" << qint64(2) << QString();
        QTest::newRow("predecessor filtered out")
            << true << "Bob's before" << qint64(3) << "Predecessor not currently visible.";
        QTest::newRow("successor in the tree") << false << "After" << qint64(4) << QString();
        QTest::newRow("successor filtered out")
            << false << "Bob's after" << qint64(5) << "Successor is not currently visible.";
    }
    void goToLinkedTask() {
        QFETCH(bool, predecessor);
        QFETCH(QString, title);
        QFETCH(qint64, id);
        QFETCH(QString, message);
        GuiFixture f(kLogin);
        // Tasks 3 and 5 belong to user 2, so the user filter below keeps them out of the tree.
        createDatabase(f, {{1, QStringLiteral("Current")},
                           {2, QStringLiteral("Before"), 1, 1, 1},
                           {3, QStringLiteral("Bob's before"), 1, 2},
                           {4, QStringLiteral("After")},
                           {5, QStringLiteral("Bob's after"), 1, 2}});
        link(f, 1, 2);
        link(f, 1, 3);
        link(f, 4, 1);
        link(f, 5, 1);
        // Only alice's tasks are in the tree; in the Project View "Before" waits in a closed project.
        Window w(QByteArray("Tab=1\r\nCheckedUserIDs=1\r\n"));
        QVERIFY(w.m);
        // The filtered-out predecessor really has no node.
        QCOMPARE(w.task(3), NoNode);
        w.click(w.task(1));
        // An unsaved edit of task 1's title: select all, then type over it.
        QTest::mouseClick(w.find<QLineEdit>("Title"), Qt::LeftButton);
        QTest::keyClick(w.find<QLineEdit>("Title"), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w.find<QLineEdit>("Title"), QStringLiteral("Edited"));
        w.openCessors(1);
        QTableView* g = w.grid(predecessor);
        const int row = w.rowOf(predecessor, title);
        QVERIFY(row >= 0);
        // As the system delivers a double click: a click, then a second press reported as the double click.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, w.cellCentre(g, row));
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, w.cellCentre(g, row));

        // The edit is journalled once, as an edit of task 1, whether or not the jump happens.
        QCOMPARE(journalOn(f, "Activity", false), QStringList{"E|1|Title: Edited\r\n"});
        if (message.isEmpty()) {
            QCOMPARE(w.tree->focusedNode(), w.task(id));
            // The jump makes the node visible, which for Before means its closed project has been
            // opened.
            QVERIFY(w.store->isVisible(w.task(id)));
            QCOMPARE(w.currentTask(), id);
            QCOMPARE(w.find<QLineEdit>("Title")->text(), title);
            // The jumped-to task's opposite list shows task 1 under its saved new title.
            QCOMPARE(w.titles(!predecessor), QStringList{"Edited"});
        } else {
            // When the task is not in the tree, the message is shown and focus, current task, the
            // edited text and the Predecessors/Successors page all stay as they were.
            QCOMPARE(f.takeShown(), QStringList{message});
            QCOMPARE(w.tree->focusedNode(), w.task(1));
            QCOMPARE(w.currentTask(), 1);
            QCOMPARE(w.find<QLineEdit>("Title")->text(), QStringLiteral("Edited"));
            QCOMPARE(w.find<QTabWidget>("TaskDetails")->currentIndex(), 1);
        }
    }

    // What assistive tools hear: every control of the page and of "Select Task" has a name.
    void controlsAreNamed_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        // Each row is named after its control's object name; the last three belong to "Select
        // Task".
        for (auto [control, name] : {std::pair{"AssignPredecessor", "Assign Predecessor"},
                                     {"CreateNewPredecessor", "Create New Predecessor"},
                                     {"RemovePredecessor", "Remove Predecessor"},
                                     {"AssignSuccessor", "Assign Successor"},
                                     {"CreateNewSuccessor", "Create New Successor"},
                                     {"RemoveSuccessor", "Remove Successor"},
                                     {"CessorGrid", "Tasks"},
                                     {"AddPredecessor", "Assign Predecessor"},
                                     {"Close", "Close"}})
            QTest::newRow(control) << QString::fromLatin1(control) << QString::fromLatin1(name);
    }
    void controlsAreNamed() {
        QFETCH(QString, control);
        QFETCH(QString, name);
        GuiFixture f(kLogin);
        createDatabase(f, {{1, QStringLiteral("Current")}});
        Window w;
        QVERIFY(w.m);
        // Searching the main window finds the lookup's controls too without opening it, so the
        // dialog is a child of the window; each name must match exactly one widget.
        const QList<QWidget*> found = w.m->findChildren<QWidget*>(control);
        QCOMPARE(found.size(), 1);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(found.first());
        QVERIFY(a);
        // The accessible name, which can differ from the visible text, e.g. "Assign..." is named
        // "Assign Predecessor".
        QCOMPARE(a->text(QAccessible::Name), name);
    }
};

// QTEST_MAIN builds a full QApplication, which the widgets, window grabs and focus checks need.
QTEST_MAIN(TestCessors)
#include "tst_cessors.moc"
