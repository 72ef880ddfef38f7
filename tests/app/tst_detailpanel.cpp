// The detail panel of the main window driven as a user would: typing into the task's and the
// project's fields, leaving them, Enter and Esc, moving the focus, and the histories.
#include "controls/DateEdit.h"
#include "controls/ReverseSpinBox.h"
#include "controls/TreeComboBox.h"
#include "frmMain/frmMain.h"
#include "support/GuiFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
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
const QString kLogin = QStringLiteral("alice");

// alice (1, project administrator, shown as "Alice A.") and bob (2).
void createDatabase(const TestFolder& f, bool projectAdmin = true) {
    createDatabaseWith(f, {UserRow{kLogin, 1, 0, projectAdmin ? 1 : 0}, UserRow{QStringLiteral("bob")}});
    execOn(f, QStringLiteral("UPDATE Users SET DisplayName = 'Alice A.' WHERE ID = 1"));
    execOn(f, QStringLiteral("UPDATE Users SET DisplayName = 'Bob B.' WHERE ID = 2"));
    execOn(f, QStringLiteral("INSERT INTO Projects (ID, Title, Parent, Status) VALUES (1, 'Alpha', -1, 1)"));
    execOn(f, QStringLiteral("INSERT INTO Projects (ID, Title, Parent, Status) VALUES (2, 'Beta', 1, 1)"));
    for (auto [id, title, project] :
         {std::tuple{1, "First", 1}, std::tuple{2, "Second", 2}, std::tuple{3, "Third", -1}})
        execOn(f,
               QStringLiteral("INSERT INTO Tasks (ID, Title, Status, Priority, Project, AssignedTo, Working) "
                              "VALUES (?, ?, 1, 5, ?, 1, 0)"),
               {id, QString::fromLatin1(title), project});
}

// The journal rows of one task, oldest first: type, user, changes and comment joined by "|".
QStringList journal(const TestFolder& f, const char* table = "Activity") {
    QStringList out;
    const int n = scalarOn(f, QStringLiteral("SELECT Count(*) FROM %1").arg(QLatin1String(table))).toInt();
    for (int i = 0; i < n; ++i)
        out << scalarOn(
                   f,
                   QStringLiteral("SELECT ChangeType || '|' || ID || '|' || ifnull(Changes, '') || '|' || "
                                  "ifnull(Comment, '') FROM %1 ORDER BY rowid LIMIT 1 OFFSET ?")
                       .arg(QLatin1String(table)),
                   {i})
                   .toString();
    return out;
}

struct Window {
    std::unique_ptr<VorrelRun> run;
    TMain* m = nullptr;

    explicit Window(int tab = 0) {
        run = startVorrel();
        if (!run->main)
            return;
        m = run->main.get();
        m->show();
        if (!QTest::qWaitForWindowActive(m)) {
            m = nullptr;
            return;
        }
        if (m->TabControl1->currentIndex() == tab)
            m->LoadTaskList();
        else
            m->TabControl1->setCurrentIndex(tab);
    }
    NodeId task(qint64 id) const { return m->FindNode(false, id); }
    void focus(NodeId node) const { m->TaskTree->setFocusedNode(node, 0); }
    const TaskNodeData& record(qint64 id) const { return m->TaskStore->record(task(id)); }
    // Leaves the control the way a user does, by clicking back into the tree.
    void leave() const {
        m->TaskTree->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
    }
};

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
        execOn(f, QStringLiteral("UPDATE Tasks SET Description = 'line one', Due = '2026-03-04', "
                                 "DateComplete = '2026-02-01', Priority = 3 WHERE ID = 2"));
        execOn(f,
               QStringLiteral("INSERT INTO Activity (ID, User, ChangeType, Changes, Comment, ChangeDate) "
                              "VALUES (2, 2, 'E', 'Title: Second\r\n', 'older', '2026-01-01 10:00:00.000'), "
                              "(2, 1, 'X', 'Priority: 3\r\n', 'newer', '2026-01-02 10:00:00.000'), "
                              "(2, 9, 'E', 'gone user', '', '2026-01-03 10:00:00.000')"));
        execOn(f, QStringLiteral("INSERT INTO Predecessors (TaskID, PredecessorID) VALUES (2, 1)"));
        Window w(1);
        QVERIFY(w.m);
        TMain& m = *w.m;

        w.focus(m.TaskStore->firstNode()); // "Unassigned Tasks"
        QCOMPARE(m.NoTask->currentIndex(), 0);
        w.focus(w.task(2));
        QCOMPARE(m.NoTask->currentIndex(), 1);
        QCOMPARE(m.Title->text(), QStringLiteral("Second"));
        QCOMPARE(m.AssignedTo->currentText(), QStringLiteral("Alice A."));
        QCOMPARE(m.Status->currentText(), QStringLiteral("Incomplete"));
        QCOMPARE(m.Priority->value(), 3);
        QCOMPARE(m.Project->text(), QStringLiteral("Beta"));
        QCOMPARE(m.Description->toPlainText(), QStringLiteral("line one"));
        QCOMPARE(m.Due->date(), QDate(2026, 3, 4));
        QVERIFY(m.EstComplDate->isEmpty());
        QCOMPARE(m.DBEdit1->text(), QLocale::system().toString(QDate(2026, 2, 1), QLocale::ShortFormat));
        QCOMPARE(m.DBText7->text(), QStringLiteral("2"));
        QVERIFY(!m.HistoryComment->isEnabled());
        QVERIFY(!m.TaskPost->isEnabled());
        QCOMPARE(m.TaskPost->toolTip(), QStringLiteral("Save Changes (<Enter>)"));
        QCOMPARE(m.TaskCancel->toolTip(), QStringLiteral("Cancel Changes (<Esc>)"));

        // Newest first; the row of a user who no longer exists is not listed; any other code is shown as is.
        QAbstractItemModel* h = m.HistoryGrid->model();
        QCOMPARE(h->rowCount(), 2);
        QCOMPARE(h->index(0, 1).data().toString(), QStringLiteral("X"));
        QCOMPARE(h->index(0, 2).data().toString(), QStringLiteral("Alice A."));
        QCOMPARE(h->index(1, 1).data().toString(), QStringLiteral("Changed"));
        QCOMPARE(m.TaskChanges->text(), QStringLiteral("Priority: 3\r\n"));
        m.HistoryGrid->setCurrentIndex(h->index(1, 0));
        QCOMPARE(m.TaskChanges->text(), QStringLiteral("Title: Second\r\n"));
        QCOMPARE(m.TaskHistory.comment->text(), QStringLiteral("older"));

        // The dependency lists follow the task, in both directions.
        QCOMPARE(m.PredGrid->model()->rowCount(), 1);
        QCOMPARE(m.PredGrid->model()->index(0, 1).data().toString(), QStringLiteral("First"));
        QCOMPARE(m.SuccGrid->model()->rowCount(), 0);
        w.focus(w.task(1));
        QCOMPARE(m.PredGrid->model()->rowCount(), 0);
        QCOMPARE(m.SuccGrid->model()->index(0, 1).data().toString(), QStringLiteral("Second"));

        w.focus(w.task(3));
        QCOMPARE(m.HistoryGrid->model()->rowCount(), 0);
        QCOMPARE(m.TaskChanges->text(), QString());
        QCOMPARE(m.Project->text(), QStringLiteral("(no project)"));

        w.focus(m.FindProjectNode(1));
        QCOMPARE(m.NoTask->currentIndex(), 2);
        QCOMPARE(m.ProjectTitle->text(), QStringLiteral("Alpha"));
        QCOMPARE(m.ProjectStatus->currentText(), QStringLiteral("Incomplete"));
    }

    // Typing starts an edit, leaving the title shows it in the tree, Enter stores it with one journal row.
    void typingLeavingAndEnter() {
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        TMain& m = *w.m;
        w.focus(w.task(1));
        m.Title->setFocus();
        m.Title->selectAll();
        QTest::keyClicks(m.Title, QStringLiteral("Renamed"));
        QCOMPARE(dm1->ETasks.state(), engine::DatasetState::Edit);
        QVERIFY(m.HistoryComment->isEnabled());
        QVERIFY(m.TaskPost->isEnabled());
        QCOMPARE(w.record(1).Title, QStringLiteral("First"));
        w.leave();
        QCOMPARE(w.record(1).Title, QStringLiteral("Renamed")); // before the row is stored
        QCOMPARE(taskTitleInDb(f, 1), QStringLiteral("First"));

        QTest::keyClicks(m.HistoryComment, QStringLiteral("it's done"));
        QTest::keyClick(m.HistoryComment, Qt::Key_Return);
        QCOMPARE(dm1->ETasks.state(), engine::DatasetState::Browse);
        QCOMPARE(taskTitleInDb(f, 1), QStringLiteral("Renamed"));
        QCOMPARE(journal(f), QStringList{"E|1|Title: Renamed\r\n|its done"});
        QVERIFY(!m.HistoryComment->isEnabled());
        QVERIFY(m.HistoryComment->text().isEmpty());
        QCOMPARE(m.HistoryGrid->model()->index(0, 1).data().toString(), QStringLiteral("Changed"));
        QCOMPARE(m.TaskChanges->text(), QStringLiteral("Title: Renamed\r\n"));
        QCOMPARE(QApplication::focusWidget(), m.TaskTree);
    }

    // Status, priority, working and project through their controls; Esc puts row and tree back.
    void escRestoresRowAndTree() {
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        TMain& m = *w.m;
        w.focus(w.task(1));
        m.Status->setFocus();
        m.Status->setCurrentIndex(m.Status->findText(QStringLiteral("On Hold")));
        emit m.Status->activated(m.Status->currentIndex());
        m.Priority->setFocus();
        m.Priority->stepUp(); // towards 1
        QCOMPARE(dm1->ETasks.fieldByName(QStringLiteral("Priority")).asInteger(), 4);
        QTest::mouseClick(m.DBCheckBox1, Qt::LeftButton, {}, QPoint(6, m.DBCheckBox1->height() / 2));
        w.leave();
        QCOMPARE(w.record(1).Status, 3);
        QCOMPARE(w.record(1).Priority, 4);
        QVERIFY(w.record(1).Working);

        QTest::keyClick(m.TaskTree, Qt::Key_Escape);
        QCOMPARE(dm1->ETasks.state(), engine::DatasetState::Browse);
        QCOMPARE(m.Status->currentText(), QStringLiteral("Incomplete"));
        QCOMPARE(m.Priority->value(), 5);
        QVERIFY(!m.DBCheckBox1->isChecked());
        QCOMPARE(w.record(1).Status, 1);
        QCOMPARE(w.record(1).Priority, 5);
        QVERIFY(!w.record(1).Working);
        QVERIFY(journal(f).isEmpty());
    }

    void focusMovePostsAndJournals() {
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        TMain& m = *w.m;
        w.focus(w.task(1));
        m.Description->setFocus();
        QTest::keyClicks(m.Description, QStringLiteral("a"));
        QTest::keyClick(m.Description, Qt::Key_Return); // a new line, not a post
        QTest::keyClicks(m.Description, QStringLiteral("b'c"));
        QCOMPARE(dm1->ETasks.state(), engine::DatasetState::Edit);
        // Another column of the same row saves nothing.
        m.TaskTree->setFocusedNode(w.task(1), 2);
        QCOMPARE(dm1->ETasks.state(), engine::DatasetState::Edit);

        w.focus(w.task(3));
        QCOMPARE(dm1->ETasks.fieldByName(QStringLiteral("ID")).asInteger(), 3);
        QCOMPARE(scalarOn(f, QStringLiteral("SELECT Description FROM Tasks WHERE ID = 1")).toString(),
                 QStringLiteral("a\nb'c"));
        QCOMPARE(journal(f), QStringList{"E|1|Description: a bc|"});
    }

    void completionIsStampedThroughTheStatus() {
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        TMain& m = *w.m;
        w.focus(w.task(3));
        m.Status->setCurrentIndex(m.Status->findText(QStringLiteral("Complete")));
        emit m.Status->activated(m.Status->currentIndex());
        m.TaskPost->click();
        QCOMPARE(m.DBEdit1->text(), QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
        QCOMPARE(journal(f), QStringList{"E|3|Status: Complete\r\n|"});
    }

    // The insert the task commands start: defaults shown, Esc removes the node and goes back.
    void insertPostedOrCancelled() {
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        TMain& m = *w.m;
        auto startInsert = [&] {
            w.focus(w.task(3));
            m.InsertAnchor = w.task(3);
            const NodeId added = m.TaskStore->addChild(NoNode);
            m.TaskStore->record(added).ID = 0;
            m.TaskTree->setFocusedNode(added, 0);
            dm1->ETasks.insert();
            return added;
        };
        startInsert();
        QCOMPARE(m.NoTask->currentIndex(), 1);
        QCOMPARE(m.Title->text(), QStringLiteral("(New Task)"));
        QCOMPARE(m.Priority->value(), 5);
        QVERIFY(m.HistoryComment->isEnabled());
        QCOMPARE(QApplication::focusWidget(), m.Title);
        const int nodes = m.TaskStore->nodeCount();
        QTest::keyClick(m.Title, Qt::Key_Escape);
        QCOMPARE(dm1->ETasks.state(), engine::DatasetState::Browse);
        QCOMPARE(m.TaskStore->nodeCount(), nodes - 1);
        QCOMPARE(m.TaskTree->focusedNode(), w.task(3));
        QCOMPARE(m.Title->text(), QStringLiteral("Third"));
        QVERIFY(journal(f).isEmpty());

        const NodeId added = startInsert();
        QTest::keyClick(m.Title, Qt::Key_Return);
        const qint64 id = dm1->ETasks.fieldByName(QStringLiteral("ID")).asInteger();
        QCOMPARE(m.TaskStore->record(added).ID, id);
        QCOMPARE(m.TaskStore->record(added).Title, QStringLiteral("(New Task)"));
        QCOMPARE(journal(f), QStringList{QStringLiteral("I|%1|Title: (New Task)\r\nStatus: Incomplete\r\n"
                                                        "Priority: 5\r\nAssigned To: Alice A.\r\n|")
                                             .arg(id)});
    }

    // Another copy holds the task: the refusal, and nothing changes. A different task is free.
    void anotherUserEditing() {
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        TMain& m = *w.m;
        QProcess peer;
        peer.start(peerProgram(), {QStringLiteral("lock"), f.dataFolder(), QStringLiteral("1")});
        QVERIFY(peer.waitForStarted());
        QVERIFY(peer.waitForReadyRead(10000));
        QCOMPARE(peer.readLine().trimmed(), QByteArray("locked"));

        w.focus(w.task(1));
        m.Title->setFocus();
        QTest::keyClicks(m.Title, QStringLiteral("x"));
        QCOMPARE(f.shownTexts().last(), QString::fromLatin1(Tdm1::kTaskLockedMessage));
        QCOMPARE(dm1->ETasks.state(), engine::DatasetState::Browse);
        QCOMPARE(m.Title->text(), QStringLiteral("First"));
        ::kill(pid_t(peer.processId()), SIGKILL);
        QVERIFY(peer.waitForFinished(10000));

        // While this window edits task 3, another copy retitles task 2; both changes are journalled.
        w.focus(w.task(3));
        m.Title->setFocus();
        m.Title->selectAll();
        QTest::keyClicks(m.Title, QStringLiteral("Mine"));
        QProcess editor;
        editor.start(peerProgram(),
                     {QStringLiteral("edit"), f.dataFolder(), QStringLiteral("2"), QStringLiteral("Theirs")});
        QVERIFY(editor.waitForFinished(20000));
        QCOMPARE(editor.readAll().trimmed(), QByteArray("done"));
        QTest::keyClick(m.Title, Qt::Key_Return);
        QCOMPARE(journal(f), (QStringList{"E|2|Title: Theirs\r\n|", "E|3|Title: Mine\r\n|"}));
    }

    void projectEditedByAdministrator() {
        GuiFixture f(kLogin);
        createDatabase(f);
        execOn(f, QStringLiteral("INSERT INTO ProjectActivity (ID, User, ChangeType, Changes, ChangeDate) "
                                 "VALUES (1, 9, 'I', 'Title: Alpha\r\n', '2026-01-01 09:00:00.000')"));
        Window w(1);
        QVERIFY(w.m);
        TMain& m = *w.m;
        w.focus(m.FindProjectNode(1));
        QVERIFY(m.ProjectTitle->isEnabled());
        m.ProjectTitle->setFocus();
        m.ProjectTitle->selectAll();
        QTest::keyClicks(m.ProjectTitle, QStringLiteral("Alpha's"));
        QVERIFY(m.ProjectHistoryComment->isEnabled());
        QTest::keyClicks(m.ProjectHistoryComment, QStringLiteral("renamed"));
        QTest::keyClick(m.ProjectHistoryComment, Qt::Key_Return);
        QCOMPARE(dm1->EProjects.state(), engine::DatasetState::Browse);
        QCOMPARE(m.TaskStore->record(m.FindProjectNode(1)).Title, QStringLiteral("Alpha's"));
        QCOMPARE(journal(f, "ProjectActivity"),
                 (QStringList{"I|1|Title: Alpha\r\n|", "E|1|Title: Alpha's\r\n|renamed"}));
        // Oldest first; the user who is gone stays, with no name.
        QAbstractItemModel* h = m.ProjectHistory.grid->model();
        QCOMPARE(h->rowCount(), 2);
        QCOMPARE(h->index(0, 1).data().toString(), QStringLiteral("Added"));
        QCOMPARE(h->index(0, 2).data().toString(), QString());
        QCOMPARE(h->index(1, 2).data().toString(), QStringLiteral("Alice A."));
        m.ProjectHistory.grid->setCurrentIndex(h->index(1, 0));
        QCOMPARE(m.ProjectChanges->text(), QStringLiteral("Title: Alpha's\r\n"));

        // Esc discards a project edit.
        m.ProjectTitle->setFocus();
        QTest::keyClicks(m.ProjectTitle, QStringLiteral("!"));
        QTest::keyClick(m.ProjectTitle, Qt::Key_Escape);
        QCOMPARE(m.ProjectTitle->text(), QStringLiteral("Alpha's"));
        QCOMPARE(journal(f, "ProjectActivity").size(), 2);
    }

    void projectFieldsOnlyForProjectAdministrators() {
        GuiFixture f(kLogin);
        createDatabase(f, false);
        Window w(1);
        QVERIFY(w.m);
        TMain& m = *w.m;
        w.focus(m.FindProjectNode(1));
        for (QWidget* field :
             std::initializer_list<QWidget*>{m.ProjectTitle, m.ProjectOwner, m.ProjectStatus, m.ProjectStart,
                                             m.ProjectDue, m.ProjectComplete})
            QVERIFY2(!field->isEnabled(), qPrintable(field->objectName()));
        QVERIFY(!m.ProjectHistoryComment->isEnabled());
    }

    // A task deleted elsewhere after the load: its node must not show another task's fields.
    void taskGoneSinceTheLoad() {
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        w.focus(w.task(1));
        execOn(f, QStringLiteral("DELETE FROM Tasks WHERE ID = 2"));
        w.focus(w.task(2));
        QCOMPARE(w.m->NoTask->currentIndex(), 0);
        w.focus(w.task(3));
        QCOMPARE(w.m->NoTask->currentIndex(), 1);
        QCOMPARE(w.m->Title->text(), QStringLiteral("Third"));
    }

    void closingSavesThePendingEdit() {
        GuiFixture f(kLogin);
        createDatabase(f);
        {
            Window w;
            QVERIFY(w.m);
            w.focus(w.task(2));
            w.m->Title->setFocus();
            w.m->Title->selectAll();
            QTest::keyClicks(w.m->Title, QStringLiteral("Kept"));
            w.m->close();
        }
        QCOMPARE(taskTitleInDb(f, 2), QStringLiteral("Kept"));
        QCOMPARE(journal(f), QStringList{"E|2|Title: Kept\r\n|"});
    }
};

QTEST_MAIN(TestDetailPanel)
#include "tst_detailpanel.moc"
