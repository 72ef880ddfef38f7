// The detail panel of the main window driven as a user would: typing into the task's and the
// project's fields, leaving them, Enter and Esc, moving the focus, and the histories.
#include "controls/DateEdit.h"
#include "controls/ReverseSpinBox.h"
#include "controls/TreeComboBox.h"
#include "frmMain/frmMain.h"
#include "os/Os.h"
#include "support/GuiFixture.h"
#include "support/MainWindowDriver.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <csignal>

using controls::NodeId;
using controls::NoNode;

namespace {
// Login for every fixture in this file, and the login of user row 1 that createDatabase makes.
const QString kLogin = QStringLiteral("alice");

// alice (1, project administrator, shown as "Alice A.") and bob (2).
void createDatabase(const TestFolder& f, bool projectAdmin = true) {
    // Alice's row passes projectAdmin as 1 or 0 in its fourth field, and
    // projectFieldsOnlyForProjectAdministrators turns it off. Bob's row gives only a login.
    createDatabaseWith(f, {UserRow{kLogin, 1, 0, projectAdmin ? 1 : 0}, UserRow{QStringLiteral("bob")}});
    execOn(f, QStringLiteral("UPDATE Users SET DisplayName = 'Alice A.' WHERE ID = 1"));
    execOn(f, QStringLiteral("UPDATE Users SET DisplayName = 'Bob B.' WHERE ID = 2"));
    // Beta is a child of Alpha (Parent 1), and Alpha has Parent -1. Under tab 1 this gives the
    // nesting that rowGoneSinceTheLoad describes. Status 1 on every row is shown as "Incomplete".
    execOn(f, QStringLiteral("INSERT INTO Projects (ID, Title, Parent, Status) VALUES (1, 'Alpha', -1, 1)"));
    execOn(f, QStringLiteral("INSERT INTO Projects (ID, Title, Parent, Status) VALUES (2, 'Beta', 1, 1)"));
    // Task 1 lies in Alpha, task 2 in Beta, and task 3 has project -1. Project -1 is shown as "(no
    // project)" and places the task under "Unassigned Tasks". All three tasks have priority 5, are
    // assigned to alice and are not being worked on.
    for (auto [id, title, project] :
         {std::tuple{1, "First", 1}, std::tuple{2, "Second", 2}, std::tuple{3, "Third", -1}})
        execOn(f,
               QStringLiteral("INSERT INTO Tasks (ID, Title, Status, Priority, Project, AssignedTo, Working) "
                              "VALUES (?, ?, 1, 5, ?, 1, 0)"),
               {id, QString::fromLatin1(title), project});
}

// The main window, and the controls of its detail panel found by their object names.
struct Window : MainWindowDriver {
    // The view loaded as a user loads it.
    explicit Window(int tab = 0) : MainWindowDriver({.tab = tab}) { findControls(); }
    // The settings file loads the list as the window shows.
    explicit Window(const QByteArray& settings) : MainWindowDriver({.settings = settings}) { findControls(); }

    // Each pointer stays null when the window failed to open, because findControls returns early
    // in that case. Every test therefore checks w.m before using any of them.
    QStackedWidget* NoTask = nullptr;
    QLineEdit* Title = nullptr;
    QComboBox* AssignedTo = nullptr;
    QComboBox* Status = nullptr;
    controls::ReverseSpinBox* Priority = nullptr;
    controls::DateEdit* EstComplDate = nullptr;
    QCheckBox* DBCheckBox1 = nullptr;
    controls::DateEdit* Due = nullptr;
    controls::TreeComboBox* Project = nullptr;
    QPlainTextEdit* Description = nullptr;
    QLineEdit* DBEdit1 = nullptr;
    QLineEdit* DBText7 = nullptr;
    QToolButton* TaskPost = nullptr;
    QToolButton* TaskCancel = nullptr;
    QLineEdit* HistoryComment = nullptr;
    QTableView* PredGrid = nullptr;
    QTableView* SuccGrid = nullptr;
    QTableView* HistoryGrid = nullptr;
    QLineEdit* HistoryGridComment = nullptr;
    QLabel* TaskChanges = nullptr;
    QLineEdit* ProjectTitle = nullptr;
    QComboBox* ProjectOwner = nullptr;
    QComboBox* ProjectStatus = nullptr;
    controls::DateEdit* ProjectStart = nullptr;
    controls::DateEdit* ProjectDue = nullptr;
    controls::DateEdit* ProjectComplete = nullptr;
    QLineEdit* ProjectHistoryComment = nullptr;
    QTableView* ProjectHistoryGrid = nullptr;
    QLabel* ProjectChanges = nullptr;

    // Every control is looked up by its object name. Renaming a widget in the form leaves its
    // pointer null here, and also breaks the name-based rows of the accessibility tests.
    void findControls() {
        if (!m)
            return;
        NoTask = find<QStackedWidget>("NoTask");
        Title = find<QLineEdit>("Title");
        AssignedTo = find<QComboBox>("AssignedTo");
        Status = find<QComboBox>("Status");
        Priority = find<controls::ReverseSpinBox>("Priority");
        EstComplDate = find<controls::DateEdit>("EstComplDate");
        DBCheckBox1 = find<QCheckBox>("DBCheckBox1");
        Due = find<controls::DateEdit>("Due");
        Project = find<controls::TreeComboBox>("Project");
        Description = find<QPlainTextEdit>("Description");
        DBEdit1 = find<QLineEdit>("DBEdit1");
        DBText7 = find<QLineEdit>("DBText7");
        TaskPost = find<QToolButton>("TaskPost");
        TaskCancel = find<QToolButton>("TaskCancel");
        HistoryComment = find<QLineEdit>("HistoryComment");
        PredGrid = find<QTableView>("PredGrid");
        SuccGrid = find<QTableView>("SuccGrid");
        HistoryGrid = find<QTableView>("HistoryGrid");
        HistoryGridComment = find<QLineEdit>("HistoryGridComment");
        TaskChanges = find<QLabel>("TaskChanges");
        ProjectTitle = find<QLineEdit>("ProjectTitle");
        ProjectOwner = find<QComboBox>("ProjectOwner");
        ProjectStatus = find<QComboBox>("ProjectStatus");
        ProjectStart = find<controls::DateEdit>("ProjectStart");
        ProjectDue = find<controls::DateEdit>("ProjectDue");
        ProjectComplete = find<controls::DateEdit>("ProjectComplete");
        ProjectHistoryComment = find<QLineEdit>("ProjectHistoryComment");
        ProjectHistoryGrid = find<QTableView>("ProjectHistoryGrid");
        ProjectChanges = find<QLabel>("ProjectChanges");
    }

    // Clicks into a text field and selects all of it.
    static void enter(QWidget* field) {
        // The click gives the field the focus, and Ctrl+A selects its whole text, so the keys
        // typed next replace the text instead of adding to it. For example, typing "Renamed" over
        // "First" leaves "Renamed", not "FirstRenamed".
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    }
    // This clicks the centre of column 0 of the given row. The grid has to be on the page in front
    // first, which is why tests call openPage before it.
    static void clickRow(QTableView* grid, int row) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(row, 0)).center());
    }
};

// This reads the stored title straight from the database file, not through the window. That lets a
// test tell what is stored apart from what the tree shows.
QString taskTitleInDb(const TestFolder& f, int id) {
    return scalarOn(f, QStringLiteral("SELECT Title FROM Tasks WHERE ID = ?"), {id}).toString();
}
} // namespace

class TestDetailPanel : public QObject {
    Q_OBJECT

  private slots:
    void panelShowsTheFocusedNode() {
        GuiFixture f(kLogin);
        createDatabase(f);
        // Only task 2 gets a description, a due date, a completion date and priority 3. Its
        // estimated completion date is left unset, so that control must show as empty.
        execOn(f, QStringLiteral("UPDATE Tasks SET Description = 'line one', Due = '2026-03-04', "
                                 "DateComplete = '2026-02-01', Priority = 3 WHERE ID = 2"));
        // There are three journal rows for task 2. User 9 does not exist, so only two rows are
        // listed. The 'E' code is shown as "Changed", while the unknown 'X' code is shown
        // unchanged. Because the list is newest first, row 0 is alice's 'X' row from the second
        // day.
        execOn(f,
               QStringLiteral("INSERT INTO Activity (ID, User, ChangeType, Changes, Comment, ChangeDate) "
                              "VALUES (2, 2, 'E', 'Title: Second\r\n', 'older', '2026-01-01 10:00:00.000'), "
                              "(2, 1, 'X', 'Priority: 3\r\n', 'newer', '2026-01-02 10:00:00.000'), "
                              "(2, 9, 'E', 'gone user', '', '2026-01-03 10:00:00.000')"));
        execOn(f, QStringLiteral("INSERT INTO Predecessors (TaskID, PredecessorID) VALUES (2, 1)"));
        // Tab 1 is the view whose tree nests tasks under their projects, so it offers both task
        // and project nodes.
        Window w(1);
        QVERIFY(w.m);

        // The NoTask stack shows page 0 for a node that is neither a task nor a project, page 1
        // for a task and page 2 for a project.
        w.click(w.store->firstNode()); // "Unassigned Tasks"
        QCOMPARE(w.NoTask->currentIndex(), 0);
        w.click(w.task(2));
        QCOMPARE(w.NoTask->currentIndex(), 1);
        QCOMPARE(w.Title->text(), QStringLiteral("Second"));
        QCOMPARE(w.AssignedTo->currentText(), QStringLiteral("Alice A."));
        QCOMPARE(w.Status->currentText(), QStringLiteral("Incomplete"));
        QCOMPARE(w.Priority->value(), 3);
        QCOMPARE(w.Project->text(), QStringLiteral("Beta"));
        QCOMPARE(w.Description->toPlainText(), QStringLiteral("line one"));
        QCOMPARE(w.Due->date(), QDate(2026, 3, 4));
        QVERIFY(w.EstComplDate->isEmpty());
        // The completion date is compared in the system locale's short format, so the test passes
        // under any locale.
        QCOMPARE(w.DBEdit1->text(), QLocale::system().toString(QDate(2026, 2, 1), QLocale::ShortFormat));
        QCOMPARE(w.DBText7->text(), QStringLiteral("2"));
        // Nothing has been typed yet, so the history comment and the Post button both stay
        // disabled until an edit starts.
        QVERIFY(!w.HistoryComment->isEnabled());
        QVERIFY(!w.TaskPost->isEnabled());
        QCOMPARE(w.TaskPost->toolTip(), QStringLiteral("Save Changes (<Enter>)"));
        QCOMPARE(w.TaskCancel->toolTip(), QStringLiteral("Cancel Changes (<Esc>)"));

        // Newest first; the row of a user who no longer exists is not listed; any other code is shown as is.
        QAbstractItemModel* h = w.HistoryGrid->model();
        QCOMPARE(h->rowCount(), 2);
        QCOMPARE(h->index(0, 1).data().toString(), QStringLiteral("X"));
        QCOMPARE(h->index(0, 2).data().toString(), QStringLiteral("Alice A."));
        QCOMPARE(h->index(1, 1).data().toString(), QStringLiteral("Changed"));
        // The change text follows the current history row, which starts as row 0, the newest one.
        QCOMPARE(w.TaskChanges->text(), QStringLiteral("Priority: 3\r\n"));
        // Page 2 of TaskDetails holds the history grid. It must be in front for clickRow to hit a
        // visible row. Row 1 is bob's older 'E' row.
        w.openPage("TaskDetails", 2);
        w.clickRow(w.HistoryGrid, 1);
        QCOMPARE(w.TaskChanges->text(), QStringLiteral("Title: Second\r\n"));
        QCOMPARE(w.HistoryGridComment->text(), QStringLiteral("older"));

        // The dependency lists follow the task, in both directions.
        QCOMPARE(w.PredGrid->model()->rowCount(), 1);
        QCOMPARE(w.PredGrid->model()->index(0, 1).data().toString(), QStringLiteral("First"));
        QCOMPARE(w.SuccGrid->model()->rowCount(), 0);
        w.click(w.task(1));
        QCOMPARE(w.PredGrid->model()->rowCount(), 0);
        QCOMPARE(w.SuccGrid->model()->index(0, 1).data().toString(), QStringLiteral("Second"));

        // Task 3 has no journal rows, so the change label must be cleared rather than keep text
        // from an earlier task.
        w.click(w.task(3));
        QCOMPARE(w.HistoryGrid->model()->rowCount(), 0);
        QCOMPARE(w.TaskChanges->text(), QString());
        QCOMPARE(w.Project->text(), QStringLiteral("(no project)"));

        w.click(w.project(1));
        QCOMPARE(w.NoTask->currentIndex(), 2);
        QCOMPARE(w.ProjectTitle->text(), QStringLiteral("Alpha"));
        QCOMPARE(w.ProjectStatus->currentText(), QStringLiteral("Incomplete"));
    }

    // Typing starts an edit, leaving the title shows it in the tree, Enter stores it with one journal row.
    void typingLeavingAndEnter() {
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        w.click(w.task(1));
        w.enter(w.Title);
        QTest::keyClicks(w.Title, QStringLiteral("Renamed"));
        // The first keystroke in a field puts the task dataset into Edit and enables both the
        // comment and the Post button.
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Edit);
        QVERIFY(w.HistoryComment->isEnabled());
        QVERIFY(w.TaskPost->isEnabled());
        QCOMPARE(w.record(1).Title, QStringLiteral("First"));
        // Leaving the field copies the new title into the tree's record, while the database still
        // holds "First". Only the post that follows writes it.
        w.leave();
        QCOMPARE(w.record(1).Title, QStringLiteral("Renamed")); // before the row is stored
        QCOMPARE(taskTitleInDb(f, 1), QStringLiteral("First"));

        // Return in the history comment posts the edit. The expected journal entry reads as change
        // type, task ID, change text and comment, joined by bars, and its comment appears as "its
        // done" without the apostrophe.
        QTest::keyClicks(w.HistoryComment, QStringLiteral("it's done"));
        QTest::keyClick(w.HistoryComment, Qt::Key_Return);
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Browse);
        QCOMPARE(taskTitleInDb(f, 1), QStringLiteral("Renamed"));
        QCOMPARE(journalOn(f), QStringList{"E|1|Title: Renamed\r\n|its done"});
        QVERIFY(!w.HistoryComment->isEnabled());
        QVERIFY(w.HistoryComment->text().isEmpty());
        QCOMPARE(w.HistoryGrid->model()->index(0, 1).data().toString(), QStringLiteral("Changed"));
        QCOMPARE(w.TaskChanges->text(), QStringLiteral("Title: Renamed\r\n"));
        // After a post from the comment field, the focus goes back to the tree.
        QCOMPARE(QApplication::focusWidget(), w.tree);
    }

    // Status, priority, working and project through their controls; Esc puts row and tree back.
    void escRestoresRowAndTree() {
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        w.click(w.task(1));
        // Incomplete, Complete, On Hold: the list is in the order of the status codes.
        QTest::keyClick(w.Status, Qt::Key_Down);
        QTest::keyClick(w.Status, Qt::Key_Down);
        QCOMPARE(w.Status->currentText(), QStringLiteral("On Hold"));
        // On this spin box, Up lowers the number, so priority goes from 5 to 4.
        QTest::keyClick(w.Priority, Qt::Key_Up); // towards 1
        QCOMPARE(w.dm().ETasks.fieldByName(QStringLiteral("Priority")).asInteger(), 4);
        // The click lands 6 pixels in from the left at mid-height, where the box itself sits, so
        // it toggles the Working flag.
        QTest::mouseClick(w.DBCheckBox1, Qt::LeftButton, {}, QPoint(6, w.DBCheckBox1->height() / 2));
        w.leave();
        QCOMPARE(w.record(1).Status, 3);
        QCOMPARE(w.record(1).Priority, 4);
        QVERIFY(w.record(1).Working);

        // Esc on the tree cancels the edit. It restores the controls and the tree's record alike,
        // and leaves no journal row.
        QTest::keyClick(w.tree, Qt::Key_Escape);
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Browse);
        QCOMPARE(w.Status->currentText(), QStringLiteral("Incomplete"));
        QCOMPARE(w.Priority->value(), 5);
        QVERIFY(!w.DBCheckBox1->isChecked());
        QCOMPARE(w.record(1).Status, 1);
        QCOMPARE(w.record(1).Priority, 5);
        QVERIFY(!w.record(1).Working);
        QVERIFY(journalOn(f).isEmpty());
    }

    void focusMovePostsAndJournals() {
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        w.click(w.task(1));
        // Description is a plain text editor, so the click goes to its viewport, and Return adds a
        // line break instead of posting.
        QTest::mouseClick(w.Description->viewport(), Qt::LeftButton);
        QTest::keyClicks(w.Description, QStringLiteral("a"));
        QTest::keyClick(w.Description, Qt::Key_Return); // a new line, not a post
        QTest::keyClicks(w.Description, QStringLiteral("b'c"));
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Edit);
        // Another column of the same row saves nothing.
        w.click(w.task(1), 2);
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Edit);

        // Moving to a different task posts the pending edit before the dataset moves on to task 3.
        w.click(w.task(3));
        QCOMPARE(w.dm().ETasks.fieldByName(QStringLiteral("ID")).asInteger(), 3);
        // The stored description keeps both the line break and the apostrophe.
        QCOMPARE(scalarOn(f, QStringLiteral("SELECT Description FROM Tasks WHERE ID = 1")).toString(),
                 QStringLiteral("a\nb'c"));
        // The journal text is expected with the line break turned into a space and the apostrophe
        // dropped.
        QCOMPARE(journalOn(f), QStringList{"E|1|Description: a bc|"});
    }

    void completionIsStampedThroughTheStatus() {
        GuiFixture f(kLogin);
        createDatabase(f);
        // The clock is pinned so that the completion date stamped on posting is known in advance.
        f.pinClock(QDateTime(QDate(2031, 5, 6), QTime(23, 59)));
        Window w;
        QVERIFY(w.m);
        w.click(w.task(3));
        // One Down from "Incomplete" reaches "Complete".
        QTest::keyClick(w.Status, Qt::Key_Down);
        QCOMPARE(w.Status->currentText(), QStringLiteral("Complete"));
        QTest::mouseClick(w.TaskPost, Qt::LeftButton);
        QCOMPARE(w.DBEdit1->text(), QLocale::system().toString(QDate(2031, 5, 6), QLocale::ShortFormat));
        // Only the status appears in the journal row, even though the completion date was set as
        // well.
        QCOMPARE(journalOn(f), QStringList{"E|3|Status: Complete\r\n|"});
    }

    // The insert the task commands start: defaults shown, Esc removes the node and goes back.
    void insertPostedOrCancelled() {
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        // Ins in the task tree, on the third task.
        auto startInsert = [&] {
            w.click(w.task(3));
            QTest::keyClick(w.tree, Qt::Key_Insert);
            return w.tree->focusedNode();
        };
        const int before = w.store->nodeCount();
        startInsert();
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Insert);
        QCOMPARE(w.store->nodeCount(), before + 1);
        // The new node is anchored to the task that had the focus when Ins was pressed.
        QCOMPARE(w.main().insertAnchor(), w.task(3));
        QCOMPARE(w.NoTask->currentIndex(), 1);
        QCOMPARE(w.Title->text(), QStringLiteral("(New Task)"));
        QCOMPARE(w.Priority->value(), 5);
        QVERIFY(w.HistoryComment->isEnabled());
        // The insert opens with the focus in Title and the placeholder shown.
        QCOMPARE(QApplication::focusWidget(), w.Title);
        const int nodes = w.store->nodeCount();
        // Esc on the new row removes its node, so the count drops back by one and the focus
        // returns to task 3.
        QTest::keyClick(w.Title, Qt::Key_Escape);
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Browse);
        QCOMPARE(w.store->nodeCount(), nodes - 1);
        QCOMPARE(w.tree->focusedNode(), w.task(3));
        QCOMPARE(w.Title->text(), QStringLiteral("Third"));
        QVERIFY(journalOn(f).isEmpty());

        // What the user types replaces the placeholder title.
        startInsert();
        // No Ctrl+A is sent here, yet the typed text replaces the placeholder, so the insert must
        // leave the whole title selected.
        QTest::keyClicks(w.Title, QStringLiteral("Order paper"));
        QCOMPARE(w.Title->text(), QStringLiteral("Order paper"));
        QTest::keyClick(w.Title, Qt::Key_Escape);
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Browse);
        QVERIFY(journalOn(f).isEmpty());

        const NodeId added = startInsert();
        // Return in Title posts the insert. The ID is read afterwards, and the new node's record
        // must carry that same ID.
        QTest::keyClick(w.Title, Qt::Key_Return);
        const qint64 id = w.dm().ETasks.fieldByName(QStringLiteral("ID")).asInteger();
        QCOMPARE(w.store->record(added).ID, id);
        QCOMPARE(w.store->record(added).Title, QStringLiteral("(New Task)"));
        // An insert is journalled as 'I', listing title, status, priority and assignee, with the
        // assignee given by display name.
        QCOMPARE(journalOn(f), QStringList{QStringLiteral("I|%1|Title: (New Task)\r\nStatus: Incomplete\r\n"
                                                          "Priority: 5\r\nAssigned To: Alice A.\r\n|")
                                               .arg(id)});
    }

    // Another copy holds the task: the refusal, and nothing changes. A different task is free.
    void anotherUserEditing() {
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        // The peer program takes the lock on task 1 in the same data folder. It prints "locked"
        // once it holds the lock, and the test waits for that line before going on.
        QProcess peer;
        peer.start(peerProgram(), {QStringLiteral("lock"), f.dataFolder(), QStringLiteral("1")});
        QVERIFY(peer.waitForStarted());
        QVERIFY(peer.waitForReadyRead(10000));
        QCOMPARE(peer.readLine().trimmed(), QByteArray("locked"));

        w.click(w.task(1));
        // There is no Ctrl+A here, since the typed character is meant to be refused anyway. It
        // triggers a single refusal message, and the title returns to "First".
        QTest::mouseClick(w.Title, Qt::LeftButton);
        QTest::keyClicks(w.Title, QStringLiteral("x"));
        QCOMPARE(f.takeShown(), QStringList{QString::fromLatin1(Tdm1::kTaskLockedMessage)});
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Browse);
        QCOMPARE(w.Title->text(), QStringLiteral("First"));
        ::kill(pid_t(peer.processId()), SIGKILL);
        QVERIFY(peer.waitForFinished(10000));

        // While this window edits task 3, another copy retitles task 2; both changes are journalled.
        w.click(w.task(3));
        w.enter(w.Title);
        QTest::keyClicks(w.Title, QStringLiteral("Mine"));
        QProcess editor;
        // A second peer retitles task 2 to "Theirs" and prints "done" when finished. It runs while
        // this window holds an open edit on task 3.
        editor.start(peerProgram(),
                     {QStringLiteral("edit"), f.dataFolder(), QStringLiteral("2"), QStringLiteral("Theirs")});
        QVERIFY(editor.waitForFinished(20000));
        QCOMPARE(editor.readAll().trimmed(), QByteArray("done"));
        QTest::keyClick(w.Title, Qt::Key_Return);
        // Both rows must be in the journal, so neither copy's post hides the other.
        QCOMPARE(journalOn(f), (QStringList{"E|2|Title: Theirs\r\n|", "E|3|Title: Mine\r\n|"}));
    }

    void projectEditedByAdministrator() {
        GuiFixture f(kLogin);
        createDatabase(f);
        // This is an older project journal row by user 9, who does not exist.
        execOn(f, QStringLiteral("INSERT INTO ProjectActivity (ID, User, ChangeType, Changes, ChangeDate) "
                                 "VALUES (1, 9, 'I', 'Title: Alpha\r\n', '2026-01-01 09:00:00.000')"));
        Window w(1);
        QVERIFY(w.m);
        w.click(w.project(1));
        // Alice is a project administrator here, so the project fields are enabled.
        QVERIFY(w.ProjectTitle->isEnabled());
        w.enter(w.ProjectTitle);
        QTest::keyClicks(w.ProjectTitle, QStringLiteral("Alpha's"));
        QVERIFY(w.ProjectHistoryComment->isEnabled());
        QTest::keyClicks(w.ProjectHistoryComment, QStringLiteral("renamed"));
        // As with tasks, Return in the project comment posts, and the comment "renamed" ends the
        // journal entry.
        QTest::keyClick(w.ProjectHistoryComment, Qt::Key_Return);
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Browse);
        QCOMPARE(w.store->record(w.project(1)).Title, QStringLiteral("Alpha's"));
        QCOMPARE(journalOn(f, "ProjectActivity"),
                 (QStringList{"I|1|Title: Alpha\r\n|", "E|1|Title: Alpha's\r\n|renamed"}));
        // Oldest first; the user who is gone stays, with no name.
        QAbstractItemModel* h = w.ProjectHistoryGrid->model();
        QCOMPARE(h->rowCount(), 2);
        QCOMPARE(h->index(0, 1).data().toString(), QStringLiteral("Added"));
        QCOMPARE(h->index(0, 2).data().toString(), QString());
        QCOMPARE(h->index(1, 2).data().toString(), QStringLiteral("Alice A."));
        w.openPage("ProjectPages", 1);
        w.clickRow(w.ProjectHistoryGrid, 1);
        QCOMPARE(w.ProjectChanges->text(), QStringLiteral("Title: Alpha's\r\n"));

        // Esc discards a project edit.
        w.openPage("ProjectPages", 0);
        QTest::mouseClick(w.ProjectTitle, Qt::LeftButton);
        // End moves the cursor to the end so that "!" is appended. Esc then discards it, and no
        // third journal row appears.
        QTest::keyClick(w.ProjectTitle, Qt::Key_End);
        QTest::keyClicks(w.ProjectTitle, QStringLiteral("!"));
        QTest::keyClick(w.ProjectTitle, Qt::Key_Escape);
        QCOMPARE(w.ProjectTitle->text(), QStringLiteral("Alpha's"));
        QCOMPARE(journalOn(f, "ProjectActivity").size(), 2);
    }

    void projectFieldsOnlyForProjectAdministrators() {
        GuiFixture f(kLogin);
        // Here alice is not a project administrator.
        createDatabase(f, false);
        Window w(1);
        QVERIFY(w.m);
        w.click(w.project(1));
        // The failure message names the field that is still enabled.
        for (QWidget* field :
             std::initializer_list<QWidget*>{w.ProjectTitle, w.ProjectOwner, w.ProjectStatus, w.ProjectStart,
                                             w.ProjectDue, w.ProjectComplete})
            QVERIFY2(!field->isEnabled(), qPrintable(field->objectName()));
        QVERIFY(!w.ProjectHistoryComment->isEnabled());
    }

    // A task deleted elsewhere after the load: its node must not show another task's fields.
    void taskGoneSinceTheLoad() {
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        // The focus starts on task 1, so the dataset is not on task 2 when that task is deleted.
        w.click(w.task(1));
        execOn(f, QStringLiteral("DELETE FROM Tasks WHERE ID = 2"));
        // Task 2's node still exists from the load, but its page must be 0, not another row's
        // fields.
        w.click(w.task(2));
        QCOMPARE(w.NoTask->currentIndex(), 0);
        w.click(w.task(3));
        QCOMPARE(w.NoTask->currentIndex(), 1);
        QCOMPARE(w.Title->text(), QStringLiteral("Third"));
    }

    // The first task row of the table is also the first node: the table stands on it from the
    // start, and its lists must still be read when it gets the focus.
    void firstFocusedTaskShowsItsLists() {
        GuiFixture f(kLogin);
        createDatabase(f);
        execOn(f,
               QStringLiteral("INSERT INTO Activity (ID, User, ChangeType, Changes, Comment, ChangeDate) "
                              "VALUES (1, 2, 'E', 'Title: First\r\n', 'by bob', '2026-01-01 10:00:00.000')"));
        // The pair (1, 2) gives task 1 the predecessor "Second", and the pair (3, 1) gives it the
        // successor "Third".
        execOn(f, QStringLiteral("INSERT INTO Predecessors (TaskID, PredecessorID) VALUES (1, 2), (3, 1)"));
        // All priorities are equal, so the title decides the order: First, Second, Third. Task 1
        // is then both the first node and the first row, which is the case this test covers.
        Window w(QByteArray("Tab=0\r\nSortFields=Priority=N,Title=N\r\n"));
        QVERIFY(w.m);
        QCOMPARE(w.tree->focusedNode(), w.task(1));
        QCOMPARE(w.store->firstNode(), w.task(1));
        QCOMPARE(w.dm().ETasks.fieldByName(QStringLiteral("ID")).asInteger(), 1);

        const QAbstractItemModel* pred = w.find<QTableView>("PredGrid")->model();
        QCOMPARE(pred->rowCount(), 1);
        QCOMPARE(pred->index(0, 1).data().toString(), QStringLiteral("Second"));
        const QAbstractItemModel* succ = w.find<QTableView>("SuccGrid")->model();
        QCOMPARE(succ->rowCount(), 1);
        QCOMPARE(succ->index(0, 1).data().toString(), QStringLiteral("Third"));
        const QAbstractItemModel* history = w.find<QTableView>("HistoryGrid")->model();
        QCOMPARE(history->rowCount(), 1);
        QCOMPARE(history->index(0, 2).data().toString(), QStringLiteral("Bob B."));
        QCOMPARE(w.find<QLabel>("TaskChanges")->text(), QStringLiteral("Title: First\r\n"));
        QCOMPARE(w.find<QLineEdit>("HistoryGridComment")->text(), QStringLiteral("by bob"));
    }

    // Another program removes or guards the row while it is being edited: whatever would leave the
    // task shows why the save failed, once, and keeps everything as the user left it.
    void failedSaveKeepsTheFocus_data() {
        // "meanwhile" is the SQL another program runs after the edit. "action" selects what tries
        // to leave the task.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("reason"); // part of the one message shown
        QTest::addColumn<QString>("action");
        const QString deleted = QStringLiteral("DELETE FROM Tasks WHERE ID = 1");
        // This trigger aborts every update of Tasks with the text the message must contain.
        const QString guarded = QStringLiteral("CREATE TRIGGER Guard BEFORE UPDATE ON Tasks "
                                               "BEGIN SELECT RAISE(ABORT, 'tasks are frozen'); END");
        const QString gone = QStringLiteral("deleted by another user");
        const QString frozen = QStringLiteral("tasks are frozen");
        // Each of the two failures is paired with one of five ways to leave, which gives six runs.
        QTest::newRow("row deleted, Down") << deleted << gone << "Down";
        QTest::newRow("change refused, Down") << guarded << frozen << "Down";
        QTest::newRow("row deleted, click on another task") << deleted << gone << "click";
        QTest::newRow("change refused, Project View tab") << guarded << frozen << "tab";
        QTest::newRow("row deleted, Refresh") << deleted << gone << "refresh";
        QTest::newRow("change refused, closing the window") << guarded << frozen << "close";
    }
    void failedSaveKeepsTheFocus() {
        QFETCH(QString, meanwhile);
        QFETCH(QString, reason);
        QFETCH(QString, action);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        auto* title = w.find<QLineEdit>("Title");
        auto* tabs = w.find<QTabBar>("TabControl1");
        w.click(w.task(1));
        w.enter(title);
        QTest::keyClicks(title, QStringLiteral("Mine"));
        // Leaving the field puts "Mine" into the tree's record without storing it, so the save is
        // only attempted by the action.
        w.leave();
        execOn(f, meanwhile);
        // The load count lets the test show that the failed save stopped any reload, including the
        // one Refresh asks for.
        const int loads = w.loads();

        // "Down" and "click" move the focus in the tree, and "tab" clicks tab 1 of TabControl1.
        // close() must return false, and any other action presses Ctrl+R.
        if (action == QLatin1String("Down"))
            QTest::keyClick(w.tree, Qt::Key_Down);
        else if (action == QLatin1String("click"))
            w.click(w.task(3));
        else if (action == QLatin1String("tab"))
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        else if (action == QLatin1String("close"))
            QVERIFY(!w.m->close());
        else
            QTest::keyClick(w.m, Qt::Key_R, Qt::ControlModifier);
        QVERIFY(w.m->isVisible());
        QCOMPARE(w.tree->focusedNode(), w.task(1));
        const QStringList shown = f.takeShown();
        // The reason must be shown exactly once, whichever action failed.
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().contains(reason), qPrintable(shown.first()));
        QCOMPARE(w.loads(), loads);
        QCOMPARE(tabs->currentIndex(), 0);
        // The edit stays open on task 1 with "Mine" in the dataset, the field, the tree's record
        // and the enabled Post button.
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Edit);
        QCOMPARE(w.dm().ETasks.fieldByName(QStringLiteral("ID")).asInteger(), 1);
        QCOMPARE(w.dm().ETasks.fieldByName(QStringLiteral("Title")).asString(), QStringLiteral("Mine"));
        QCOMPARE(title->text(), QStringLiteral("Mine"));
        QCOMPARE(w.record(1).Title, QStringLiteral("Mine"));
        QCOMPARE(w.find<QStackedWidget>("NoTask")->currentIndex(), 1);
        QVERIFY(w.find<QToolButton>("TaskPost")->isEnabled());
        QVERIFY(journalOn(f).isEmpty());
        // Nothing was written, so no row carries the new title.
        QCOMPARE(scalarOn(f, QStringLiteral("SELECT Count(*) FROM Tasks WHERE Title = 'Mine'")).toInt(), 0);

        // Esc gives the edit up; then the focus moves on.
        QTest::keyClick(w.tree, Qt::Key_Escape);
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Browse);
        QCOMPARE(w.record(1).Title, QStringLiteral("First"));
        // With the edit gone, Down moves on to task 2, which follows task 1 on tab 0.
        QTest::keyClick(w.tree, Qt::Key_Down);
        QCOMPARE(w.tree->focusedNode(), w.task(2));
        QCOMPARE(title->text(), QStringLiteral("Second"));
        QVERIFY(journalOn(f).isEmpty());
    }

    // A task or project removed by another copy since the load, whether or not its table stood on
    // it: its node shows no fields at all, so none of another row can be seen or changed.
    void rowGoneSinceTheLoad_data() {
        // "project" selects which kind of row is deleted. "wasCurrent" selects whether its dataset
        // stood on that row when it was deleted.
        QTest::addColumn<bool>("project");
        QTest::addColumn<bool>("wasCurrent");
        QTest::newRow("task, another one current") << false << false;
        QTest::newRow("task, itself current") << false << true;
        QTest::newRow("project, another one current") << true << false;
        QTest::newRow("project, itself current") << true << true;
    }
    void rowGoneSinceTheLoad() {
        QFETCH(bool, project);
        QFETCH(bool, wasCurrent);
        GuiFixture f(kLogin);
        createDatabase(f);
        // Unassigned Tasks (Third), Alpha (First, Beta (Second)).
        Window w(1);
        QVERIFY(w.m);
        // The row to delete is project 2 (Beta) or task 2 (Second).
        const NodeId gone = project ? w.project(2) : w.task(2);
        // Clicking the row first and then a node of the other kind leaves the dataset of the row's
        // kind standing on it. The other branch moves that dataset to a different row of the same
        // kind.
        if (wasCurrent) {
            w.click(gone);
            // A node of the other kind: the table keeps standing on the row.
            w.click(project ? w.task(3) : w.project(1));
        } else {
            w.click(project ? w.project(1) : w.task(1));
        }
        execOn(f, project ? QStringLiteral("DELETE FROM Projects WHERE ID = 2")
                          : QStringLiteral("DELETE FROM Tasks WHERE ID = 2"));

        // The focus still moves to the gone node. The panel shows page 0, and the status panel
        // explains why.
        w.click(gone);
        QCOMPARE(w.tree->focusedNode(), gone);
        auto* pages = w.find<QStackedWidget>("NoTask");
        QCOMPARE(pages->currentIndex(), 0);
        QCOMPARE(w.find<QLabel>("StatusPanel0")->text(),
                 QStringLiteral("This %1 no longer exists.  Refresh the view (Ctrl+R).")
                     .arg(project ? QStringLiteral("project") : QStringLiteral("task")));

        // A row that is still there shows as before.
        if (project) {
            // Deleting Beta leaves its parent Alpha in place, and Alpha still shows its own
            // fields.
            w.click(w.project(1));
            QCOMPARE(pages->currentIndex(), 2);
            QCOMPARE(w.find<QLineEdit>("ProjectTitle")->text(), QStringLiteral("Alpha"));
        } else {
            w.click(w.task(3));
            QCOMPARE(pages->currentIndex(), 1);
            QCOMPARE(w.find<QLineEdit>("Title")->text(), QStringLiteral("Third"));
        }
        // Visiting a gone row must not open an edit on either dataset.
        QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Browse);
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Browse);
    }

    // What a screen reader says for each control of the panels: its caption, not its content.
    void controlsNamedByTheirCaptions_data() {
        // Each row gives a widget's object name and the accessible name it must report.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        const QList<std::pair<const char*, const char*>> rows{
            {"Title", "Task"},
            {"AssignedTo", "Assigned To"},
            {"Status", "Status"},
            {"Priority", "Priority"},
            {"EstComplDate", "Est. Compl. Date"},
            {"DBCheckBox1", "Working"},
            {"Due", "Due"},
            {"Project", "Project"},
            {"Description", "Description"},
            {"DBEdit1", "Date Completed"},
            {"HistoryComment", "History Comment"},
            {"PredGrid", "Predecessors"},
            {"SuccGrid", "Successors"},
            {"HistoryGrid", "History"},
            {"HistoryGridAction", "Action"},
            {"HistoryGridDate", "Date"},
            {"HistoryGridUser", "User"},
            {"HistoryGridComment", "Comment"},
            {"ProjectTitle", "Title"},
            {"ProjectOwner", "Owner"},
            {"ProjectStatus", "Status"},
            {"ProjectStart", "Start"},
            {"ProjectDue", "Due"},
            {"ProjectComplete", "Complete"},
            {"ProjectHistoryComment", "Project History Comment"},
            {"ProjectHistoryGridAction", "Action"},
            {"ProjectHistoryGridDate", "Date"},
            {"ProjectHistoryGridUser", "User"},
            {"ProjectHistoryGridComment", "Comment"}};
        for (const auto& [control, name] : rows)
            QTest::newRow(control) << QString::fromLatin1(control) << QString::fromLatin1(name);
    }
    void controlsNamedByTheirCaptions() {
        QFETCH(QString, control);
        QFETCH(QString, name);
        GuiFixture f(kLogin);
        createDatabase(f);
        // Giving every project an owner makes the owner combo box show a user instead of staying
        // empty.
        execOn(f, QStringLiteral("UPDATE Projects SET AssignedTo = 2"));
        Window w(1);
        QVERIFY(w.m);
        // Rows whose fields all hold something: every combo box shows a user, a status or a project.
        w.click(w.project(2));
        w.click(w.task(2));
        // Exactly one widget may have each object name, so the name identifies the control.
        const QList<QWidget*> found = w.m->findChildren<QWidget*>(control);
        QCOMPARE(found.size(), 1);
        // The widget and, where it hands its focus on, the one that takes it.
        for (QWidget* widget : {found.first(), found.first()->focusProxy()}) {
            if (!widget)
                continue;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
            QVERIFY(a);
            QCOMPARE(a->text(QAccessible::Name), name);
        }
    }

    // Every caption of the panels names the control it stands for.
    void everyCaptionNamesItsControl() {
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w(1);
        QVERIFY(w.m);
        w.click(w.task(2));
        int captions = 0;
        // Only labels with a buddy count as captions. The ampersand marking the shortcut and a
        // final colon are stripped, so "&Due:" would be compared as "Due".
        for (const QLabel* label : w.find<QStackedWidget>("NoTask")->findChildren<QLabel*>()) {
            if (!label->buddy())
                continue;
            ++captions;
            QString caption = label->text().remove(QLatin1Char('&'));
            if (caption.endsWith(QLatin1Char(':')))
                caption.chop(1);
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(label->buddy());
            QVERIFY(a);
            QCOMPARE(a->text(QAccessible::Name), caption);
        }
        // The count of 17 makes the test fail when a caption loses its buddy, which would
        // otherwise pass silently.
        QCOMPARE(captions, 17);
    }

    // Tab walks each info page from its first field down, as the captions read.
    void tabFollowsTheCaptions_data() {
        QTest::addColumn<bool>("project");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("task") << false << QStringList{"Title",    "AssignedTo",  "Status",
                                                      "Priority", "DBCheckBox1", "EstComplDate",
                                                      "Due",      "Project",     "Description"};
        QTest::newRow("project") << true << QStringList{"ProjectTitle", "ProjectOwner", "ProjectStatus",
                                                        "ProjectStart", "ProjectDue",   "ProjectComplete"};
    }
    void tabFollowsTheCaptions() {
        QFETCH(bool, project);
        QFETCH(QStringList, order);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w(1);
        QVERIFY(w.m);
        w.click(project ? w.project(1) : w.task(2));
        // The first name in each order list is a line edit, and clicking it starts the walk.
        QTest::mouseClick(w.find<QLineEdit>(order.first()), Qt::LeftButton);
        // The control that holds the focus, an editor's inner field counting as its editor.
        const auto focused = [&order] {
            for (QWidget* x = QApplication::focusWidget(); x; x = x->parentWidget())
                if (order.contains(x->objectName()))
                    return x->objectName();
            return QStringLiteral("(elsewhere)");
        };
        QStringList walked{focused()};
        // Tab is pressed one time fewer than the list length. For the task list of nine names,
        // that is eight presses.
        while (walked.size() < order.size()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << focused();
        }
        QCOMPARE(walked, order);
    }

    // The history's column widths come back after a restart, the last one too, and a width the
    // user drags is the one kept.
    void historyWidthsSurviveRestart() {
        GuiFixture f(kLogin);
        createDatabase(f);
        // The window is 1200 by 700 and the right side 560 wide. The four history columns add up
        // to 337.
        const QByteArray settings = "MainLeft=0\r\nMainTop=0\r\nMainWidth=1200\r\nMainHeight=700\r\n"
                                    "RightWidth=560\r\nHistoryCol0Width=90\r\nHistoryCol1Width=50\r\n"
                                    "HistoryCol2Width=60\r\nHistoryCol3Width=137\r\n";
        // This opens task 2's history page and reads back every column width.
        auto widths = [](const Window& w) {
            w.click(w.task(2));
            w.openPage("TaskDetails", 2);
            const QHeaderView* header = w.HistoryGrid->horizontalHeader();
            QList<int> out;
            for (int i = 0; i < header->count(); ++i)
                out << header->sectionSize(i);
            return out;
        };
        QByteArray saved;
        {
            Window w(settings);
            QVERIFY(w.m);
            QCOMPARE(widths(w), (QList<int>{90, 50, 60, 137}));
            // The grid is wider than its columns: a stretched last column would have taken the rest.
            QVERIFY(w.HistoryGrid->viewport()->width() > 90 + 50 + 60 + 137 + 40);
            QHeaderView* header = w.HistoryGrid->horizontalHeader();
            QWidget* vp = header->viewport();
            // This is the last pixel of column 3 in header viewport coordinates, where a press
            // starts a resize.
            const QPoint edge(header->sectionViewportPosition(3) + header->sectionSize(3) - 1,
                              vp->height() / 2);
            QTest::mousePress(vp, Qt::LeftButton, {}, edge);
            QTest::mouseMove(vp, edge + QPoint(20, 0));
            QTest::mouseMove(vp, edge + QPoint(40, 0));
            // Dragging the edge 40 pixels to the right makes column 3 137 + 40 = 177 wide.
            QTest::mouseRelease(vp, Qt::LeftButton, {}, edge + QPoint(40, 0));
            QCOMPARE(header->sectionSize(3), 177);
            // Closing writes the settings file, which is read back while the window still exists.
            w.close();
            QFile file(os::settingsFilePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            saved = file.readAll();
        }
        QVERIFY2(saved.contains("HistoryCol3Width=177\r\n"), saved.constData());
        // The second window is given the saved bytes themselves, so it must restore 177 along with
        // the other widths.
        Window again(saved);
        QVERIFY(again.m);
        QCOMPARE(widths(again), (QList<int>{90, 50, 60, 177}));
    }

    void closingSavesThePendingEdit() {
        GuiFixture f(kLogin);
        createDatabase(f);
        {
            Window w;
            QVERIFY(w.m);
            w.click(w.task(2));
            w.enter(w.Title);
            QTest::keyClicks(w.Title, QStringLiteral("Kept"));
            // Closing with an open edit posts it, whereas in failedSaveKeepsTheFocus a failed save
            // refuses the close.
            w.close();
        }
        QCOMPARE(taskTitleInDb(f, 2), QStringLiteral("Kept"));
        QCOMPARE(journalOn(f), QStringList{"E|2|Title: Kept\r\n|"});
    }
};

QTEST_MAIN(TestDetailPanel)
#include "tst_detailpanel.moc"
