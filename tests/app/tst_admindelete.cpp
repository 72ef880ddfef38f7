// Deleting users and purging tasks driven as a user does: the rules for deleting a user, the
// reassignment of open tasks, administrators deleting each other from two copies, the delete
// dialog and the purge of old tasks.
#include "app/AdminFixture.h"

#include <QtTest>

using namespace adminfixture;

class TestAdminDelete : public QObject {
    Q_OBJECT

    // Every case runs at the same moment; each case's fixture starts from it.
    TestEnvironment m_moment;

  private slots:
    void initTestCase() { m_moment.pinClock(QDateTime(kToday, QTime(9, 30))); }

    void deleteUser_data();
    void deleteUser();
    void deleteAndReassignmentTogether();
    void administratorsDeletingEachOther();
    void deleteDialog();
    void purge_data();
    void purge();
};

// Each row deletes one user through the user window. The last column lists the owner of tasks 1 to
// 7. In the starting data bob owns the open tasks 1 and 2 and the closed tasks 3 and 4, alice owns
// 5, and carol owns the closed tasks 6 and 7.
void TestAdminDelete::deleteUser_data() {
    QTest::addColumn<QString>("setupSql");
    QTest::addColumn<QString>("login");
    QTest::addColumn<int>("answer");       // to "Delete this user?"
    QTest::addColumn<QString>("inDialog"); // "" no dialog expected; "first", "last", "nobody", "cancel"
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("logins");     // left in the table
    QTest::addColumn<QStringList>("assignedTo"); // of tasks 1 to 7

    // The owners before any delete. A row expects this list whenever the delete is refused,
    // answered No or cancelled in the reassignment dialog.
    const QStringList asBefore{"2", "2", "2", "2", "1", "3", "3"};
    const QStringList all{"alice", "bob", "carol", "dave"};
    // Every row expects this question first, because the confirmation comes before any rule is
    // checked or the dialog is shown.
    const QString question = QString::fromLatin1(UserRules::kDeleteQuestion);

    // Answering No ends the delete before the reassignment dialog would appear, so bob keeps his
    // row and his tasks.
    QTest::newRow("answered No") << QString() << "bob" << int(Button::No) << "" << QStringList{question}
                                 << all << asBefore;
    // carol owns only closed tasks, so no dialog appears, and tasks 6 and 7 keep the id 3 of a
    // user who no longer exists.
    QTest::newRow("only closed tasks: no dialog, they keep the old id")
        << QString() << "carol" << int(Button::Yes) << "" << QStringList{question}
        << QStringList{"alice", "bob", "dave"} << asBefore;
    // The dialog lists the other users by display name, so for bob the first entry is "Alice A.",
    // id 1. Tasks 1 and 2 change from 2 to 1, while the closed tasks 3 and 4 keep 2.
    QTest::newRow("open tasks to the first user, preselected")
        << QString() << "bob" << int(Button::Yes) << "first" << QStringList{question}
        << QStringList{"alice", "carol", "dave"} << QStringList{"1", "1", "2", "2", "1", "3", "3"};
    // The last entry is "Zoe C.", which is carol's display name (id 3), so tasks 1 and 2 become 3.
    QTest::newRow("open tasks to another user")
        << QString() << "bob" << int(Button::Yes) << "last" << QStringList{question}
        << QStringList{"alice", "carol", "dave"} << QStringList{"3", "3", "2", "2", "1", "3", "3"};
    // The "nobody" radio button stores -1 as the owner of each open task.
    QTest::newRow("open tasks to nobody")
        << QString() << "bob" << int(Button::Yes) << "nobody" << QStringList{question}
        << QStringList{"alice", "carol", "dave"} << QStringList{"-1", "-1", "2", "2", "1", "3", "3"};
    QTest::newRow("reassignment cancelled")
        << QString() << "bob" << int(Button::Yes) << "cancel" << QStringList{question} << all << asBefore;
    // Administrators count here whether enabled or not: dave lets alice go.
    QTest::newRow("administrator while a disabled one remains")
        << QString() << "alice" << int(Button::Yes) << "first" << QStringList{question}
        << QStringList{"bob", "carol", "dave"} << QStringList{"2", "2", "2", "2", "2", "3", "3"};
    // The setup takes dave's flag away, which leaves alice as the only administrator. The refusal
    // then comes after the question but before any dialog, so inDialog is empty.
    QTest::newRow("last administrator")
        << QStringLiteral("UPDATE Users SET Administrator = 0 WHERE ID = 4") << "alice" << int(Button::Yes)
        << "" << QStringList{question, UserRules::kLastAdministrator} << all << asBefore;
}

void TestAdminDelete::deleteUser() {
    QFETCH(QString, setupSql);
    QFETCH(QString, login);
    QFETCH(int, answer);
    QFETCH(QString, inDialog);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, logins);
    QFETCH(QStringList, assignedTo);

    // The setup SQL is applied by the session before the user window opens.
    Session s(1, setupSql);
    QVERIFY(s.ready());
    UserWindow w(s.app);
    QVERIFY(w.grid);
    w.clickCell(login, 0);
    QStringList listed;
    QString chosenText;
    // The handler runs while the modal dialog is open, so the listed items, the default choice and
    // the chosen text are all captured before the dialog closes.
    OnModal<TTaskReassignment> dialog([&](TTaskReassignment& d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("User has active tasks"));
        QCOMPARE(d.Label1->text(),
                 QStringLiteral("Active tasks exist that are assigned to the user you are "
                                "deleting.  Would you like to assign these tasks to another "
                                "user?"));
        for (int i = 0; i < d.AssignTo->count(); ++i)
            listed << d.AssignTo->itemText(i);
        QVERIFY(d.AssignTasks->isChecked());
        QCOMPARE(d.AssignTo->currentIndex(), 0);
        // Escape rejects the dialog, which is expected to abandon the whole delete, not just the
        // reassignment.
        if (inDialog == "cancel") {
            QTest::keyClick(&d, Qt::Key_Escape);
            return;
        }
        if (inDialog == "last") {
            d.AssignTo->setFocus();
            // End moves the combo box to its last item, which is the last display name in sorted
            // order.
            QTest::keyClick(d.AssignTo, Qt::Key_End);
        } else if (inDialog == "nobody") {
            // Choosing nobody disables the list, so the text read below is not what gets stored.
            clickMark(d.RadioButton1);
            QVERIFY(!d.AssignTo->isEnabled());
        }
        chosenText = d.AssignTo->currentText();
        // Return goes to whichever widget has focus; it accepts the dialog through its default
        // button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    // The queued answer is taken by the "Delete this user?" question that the Ctrl+Delete shortcut
    // raises.
    Dialogs::pushAnswer(Button(answer));
    QTest::keyClick(w.grid, Qt::Key_Delete, Qt::ControlModifier);

    // The dialog appears exactly when the expected row names a choice. It does not appear for a No
    // answer, a refusal or a user without open tasks.
    QCOMPARE(dialog.ran, !inDialog.isEmpty());
    if (dialog.ran) {
        // Everybody else, by display name.
        const QStringList others = login == "bob" ? QStringList{"Alice A.", "Dave D.", "Zoe C."}
                                                  : QStringList{"Bob B.", "Dave D.", "Zoe C."};
        QCOMPARE(listed, others);
        if (inDialog == "last")
            QCOMPARE(chosenText, QStringLiteral("Zoe C."));
    }
    QCOMPARE(s.folder.takeShown(), shown);
    // The table, the open grid and the panel must all agree after the delete or the refusal.
    QCOMPARE(s.column("SELECT Username FROM Users ORDER BY Username"), logins);
    QCOMPARE(s.column("SELECT AssignedTo FROM Tasks ORDER BY ID"), assignedTo);
    QCOMPARE(w.logins(), logins);
    // The panel shows a row that is there.
    QVERIFY(logins.contains(w.form.Username->text()));
}

// The reassignment and the delete must succeed or fail together. A row lock held by another
// session makes the delete fail after the dialog has already been accepted.
void TestAdminDelete::deleteAndReassignmentTogether() {
    Session s;
    QVERIFY(s.ready());
    // Another copy of the program is editing bob's row, so his row cannot go.
    engine::Database other(records::catalog(), "other-session");
    other.open(s.folder.dataFolder());
    engine::TableDataset otherUsers(other, "OtherUsers", "Users");
    // Row locking makes edit() take a lock on bob's row that lasts until cancel(). That lock is
    // what the user window's delete runs into.
    otherUsers.setRowLocking(true);
    otherUsers.open();
    QVERIFY(otherUsers.locate("ID", 2));
    otherUsers.edit();
    QVERIFY(otherUsers.editing());

    UserWindow w(s.app);
    QVERIFY(w.grid);
    w.clickCell("bob", 0);
    OnModal<TTaskReassignment> dialog([](TTaskReassignment& d) { QTest::keyClick(&d, Qt::Key_Return); });
    Dialogs::pushAnswer(Button::Yes);
    QTest::keyClick(w.grid, Qt::Key_Delete, Qt::ControlModifier);
    QVERIFY(dialog.ran);
    const QStringList shown = s.folder.takeShown();
    // The first message is the delete question; the second is the engine's lock error, checked
    // only for the word "locked".
    QCOMPARE(shown.size(), 2);
    QVERIFY2(shown[1].contains("locked"), qPrintable(shown[1]));
    // The tasks were not moved without the delete.
    QCOMPARE(s.column("SELECT AssignedTo FROM Tasks ORDER BY ID"),
             (QStringList{"2", "2", "2", "2", "1", "3", "3"}));
    QCOMPARE(s.column("SELECT count(*) FROM Users WHERE ID = 2"), QStringList{"1"});
    // Releases the lock so that the other session does not outlive the case while still editing.
    otherUsers.cancel();
}

// alice and bob are the only administrators and delete each other at once, each from a copy of
// their own. alice's delete passed its first check and waits on the reassignment dialog while
// bob's commits; inside its transaction it then finds no other administrator and is refused.
void TestAdminDelete::administratorsDeletingEachOther() {
    // bob becomes an administrator and dave stops being one, so alice and bob are the only two
    // administrators.
    Session s(
        1, "UPDATE Users SET Administrator = 1 WHERE ID = 2;UPDATE Users SET Administrator = 0 WHERE ID = 4");
    QVERIFY(s.ready());
    UserWindow w(s.app);
    QVERIFY(w.grid);
    // A second database session stands in for bob's copy of the program, with its own row locks on
    // Users.
    engine::Database bobsCopy(records::catalog(), "bobs-copy");
    bobsCopy.open(s.folder.dataFolder());
    engine::TableDataset bobsUsers(bobsCopy, "BobsUsers", "Users");
    bobsUsers.setRowLocking(true);
    bobsUsers.open();

    w.clickCell("bob", 0);
    QString bobsError = "not run";
    // bob's delete of alice runs and commits inside the dialog handler, which is the moment
    // alice's delete has passed its first check but not yet committed.
    OnModal<TTaskReassignment> dialog([&](TTaskReassignment& d) {
        try {
            if (bobsUsers.locate("ID", 1)) {
                UserRules::deleteUser(bobsUsers, std::nullopt, 2);
                bobsError.clear();
            }
        } catch (const engine::EngineError& e) {
            bobsError = e.message();
        }
        QTest::keyClick(&d, Qt::Key_Return);
    });
    Dialogs::pushAnswer(Button::Yes);
    QTest::keyClick(w.grid, Qt::Key_Delete, Qt::ControlModifier);
    QVERIFY(dialog.ran);
    // An empty error proves that bob's delete went through. The refusal checked next therefore
    // comes from alice's second check, the one made inside her transaction.
    QCOMPARE(bobsError, QString());
    QCOMPARE(s.folder.takeShown(), (QStringList{kDeleteQuestion, UserRules::kLastAdministrator}));
    // alice's row is gone and bob's stayed, so bob is still an administrator.
    QCOMPARE(s.column("SELECT Username FROM Users WHERE Administrator = 1"), QStringList{"bob"});
    // bob's open tasks were not handed on without the delete.
    QCOMPARE(s.column("SELECT AssignedTo FROM Tasks ORDER BY ID"), kTaskOwners);
    // Closes bob's dataset so that its session leaves no open rows behind.
    bobsUsers.close();
}

// The purge dialog shown on its own. Its default cut-off date is one year back plus one day: with
// the clock pinned at 2025-01-31 it shows 2024-02-01.
void TestAdminDelete::deleteDialog() {
    Session s;
    QVERIFY(s.ready());
    TDeleteForm form(s.app);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(form.windowTitle(), QStringLiteral("Delete Tasks"));
    QCOMPARE(form.Label1->text(), QStringLiteral("Tasks not modified since "));
    QCOMPARE(form.Label2->text(),
             QStringLiteral(
                 "This option will permantly delete tasks from the database.  It is recommended that it "
                 "be run periodically to free space used by old deleted and completed tasks. The "
                 "history for these tasks will also be deleted. It is recommended that you back up the "
                 "database prior to continuing."));
    QCOMPARE(form.DeletedTasks->text(), QStringLiteral("Deleted Tasks"));
    QCOMPARE(form.CompletedTasks->text(), QStringLiteral("Completed Tasks"));
    QVERIFY(form.DeletedTasks->isChecked() && form.CompletedTasks->isChecked());
    // The boxes for open and held tasks exist but are hidden and unticked, so only deleted and
    // completed tasks can ever be purged.
    QVERIFY(!form.IncompleteTasks->isVisible() && !form.TasksOnHold->isVisible());
    QVERIFY(!form.IncompleteTasks->isChecked() && !form.TasksOnHold->isChecked());
    QCOMPARE(form.Button1->text(), QStringLiteral("Delete Tasks"));
    QVERIFY(form.Button1->isDefault());
    QCOMPARE(form.Button2->text(), QStringLiteral("Cancel"));
    QCOMPARE(form.PriorTo->date(), QDate(2023, 6, 16));
    QVERIFY(form.minimumSize() == form.maximumSize()); // a fixed frame

    // Every showing starts a year back again.
    form.PriorTo->editor()->setFocus();
    // Deleting the text leaves the date empty; the purge rows use an empty date to mean that no
    // cut-off applies.
    QTest::keyClick(form.PriorTo->editor(), Qt::Key_Delete);
    QVERIFY(form.PriorTo->isEmpty());
    QTest::keyClick(&form, Qt::Key_Escape);
    QVERIFY(!form.isVisible());
    // The clock is moved while the form is hidden, so the next showing must compute its date again
    // instead of keeping the cleared one.
    s.folder.pinClock(QDateTime(QDate(2025, 1, 31), QTime(8, 0)));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.PriorTo->date(), QDate(2024, 2, 1));
    form.hide();
}

// Each row runs the purge on the users' tasks 1 to 7 plus tasks 10 to 16 added by purge(). By
// default, deleted and completed tasks not changed since the cut-off go: 3, 4, 6, 7, 10, 11 and
// 15, which is seven tasks.
void TestAdminDelete::purge_data() {
    QTest::addColumn<QString>("setupSql");
    QTest::addColumn<QStringList>("clicks"); // boxes of the dialog, or "clear date", or "escape"
    QTest::addColumn<int>("answer");         // to the confirmation
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("tasks"); // left, by id
    // While the confirmation is up: "changed" reopens 10 and another process holds 11 in edit;
    // "demoted" takes alice's right away.
    QTest::addColumn<QString>("meanwhile");

    const QStringList all{"1", "2", "3", "4", "5", "6", "7", "10", "11", "12", "13", "14", "15", "16"};
    const QString kTwoKept =
        QStringLiteral("5 tasks deleted.  2 tasks were kept because they have changed since "
                       "they were found or are being updated by another user.");
    // Task 12 stays because its last journal row is from yesterday. Tasks 13 and 14 stay because
    // open and held tasks are never candidates.
    QTest::newRow("defaults") << QString() << QStringList() << int(Button::Yes)
                              << QStringList{"7 tasks found.  Delete?"}
                              << QStringList{"1", "2", "5", "12", "13", "14", "16"} << QString();
    QTest::newRow("confirmation cancelled") << QString() << QStringList() << int(Button::Cancel)
                                            << QStringList{"7 tasks found.  Delete?"} << all << QString();
    // Unticking the deleted box leaves only the completed tasks 3, 6, 10 and 15. So 4, 7 and 11
    // are the deleted-status tasks.
    QTest::newRow("completed only") << QString() << QStringList{"DeletedTasks"} << int(Button::Yes)
                                    << QStringList{"4 tasks found.  Delete?"}
                                    << QStringList{"1", "2", "4", "5", "7", "11", "12", "13", "14", "16"}
                                    << QString();
    // Without a date only tasks without any journal row qualify.
    QTest::newRow("no date") << QString() << QStringList{"clear date"} << int(Button::Yes)
                             << QStringList{"5 tasks found.  Delete?"}
                             << QStringList{"1", "2", "5", "10", "11", "12", "13", "14", "16"} << QString();
    // With tasks below 10 and task 15 removed first, only 10 and the recent 12 are complete, and
    // just 10 is old. The message reads "1 tasks" because the count is simply placed in the text.
    QTest::newRow("one task") << QStringLiteral("DELETE FROM Tasks WHERE ID < 10 OR ID = 15")
                              << QStringList{"DeletedTasks"} << int(Button::Yes)
                              << QStringList{"1 tasks found.  Delete?"}
                              << QStringList{"11", "12", "13", "14", "16"} << QString();
    // Every candidate is reopened, so the search finds none and no confirmation is asked.
    QTest::newRow("nothing found") << QStringLiteral(
                                          "UPDATE Tasks SET Status = 1 WHERE ID IN (3, 4, 6, 7, 10, 11, 15)")
                                   << QStringList() << int(Button::Yes) << QStringList{Purge::kNoTasksMessage}
                                   << all << QString();
    // Unticking both boxes is refused before any search, which is why no count appears.
    QTest::newRow("neither box") << QString() << QStringList{"DeletedTasks", "CompletedTasks"}
                                 << int(Button::Yes) << QStringList{Purge::kNoKindMessage} << all
                                 << QString();
    QTest::newRow("dialog cancelled")
        << QString() << QStringList{"escape"} << int(Button::Yes) << QStringList() << all << QString();
    // Of the seven tasks found, 10 no longer qualifies and 11 is locked by the peer process. Each
    // is kept and counted in the second message instead of failing the purge.
    QTest::newRow("changed or in edit meanwhile")
        << QString() << QStringList() << int(Button::Yes) << QStringList{"7 tasks found.  Delete?", kTwoKept}
        << QStringList{"1", "2", "5", "10", "11", "12", "13", "14", "16"} << QStringLiteral("changed");
    // The administrator right is checked again after the confirmation, so the demotion stops the
    // purge with nothing deleted.
    QTest::newRow("right taken away meanwhile")
        << QString() << QStringList() << int(Button::Yes)
        << QStringList{"7 tasks found.  Delete?", kOnlyAdministrators} << all << QStringLiteral("demoted");
}

void TestAdminDelete::purge() {
    QFETCH(QString, setupSql);
    QFETCH(QStringList, clicks);
    QFETCH(int, answer);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, tasks);
    QFETCH(QString, meanwhile);

    // Beside the users' tasks (none journalled): 10 complete and 11 deleted, changed two years
    // ago; 12 complete, changed yesterday; 13 open and 14 on hold, old; 15 complete, never
    // journalled; 16 open, after 10 and after 12. 10 comes after 12.
    QString sql = QStringLiteral(
        "INSERT INTO Tasks (ID, Title, Status, Priority) VALUES (10, 'Old done', 2, 5), (11, 'Old deleted', "
        "0, 5), "
        "(12, 'Recent done', 2, 5), (13, 'Old open', 1, 5), (14, 'Old held', 3, 5), (15, 'Unjournalled', 2, "
        "5), "
        "(16, 'Waiting', 1, 5);"
        "INSERT INTO Activity (ID, ChangeDate, User, ChangeType) VALUES (10, '2022-06-01 10:00:00.000', 1, "
        "'E'), "
        "(11, '2022-01-01 10:00:00.000', 1, 'D'), (12, '2022-01-01 10:00:00.000', 1, 'I'), "
        "(12, '2024-06-14 17:00:00.000', 1, 'E'), (13, '2022-01-01 10:00:00.000', 1, 'I'), "
        "(14, '2022-01-01 10:00:00.000', 1, 'I');"
        "INSERT INTO ProjectActivity (ID, ChangeDate, User, ChangeType) VALUES (10, '2022-01-01 "
        "10:00:00.000', 1, 'I');"
        "INSERT INTO Predecessors (TaskID, PredecessorID) VALUES (16, 10), (16, 12), (10, 12)");
    if (!setupSql.isEmpty())
        sql += ';' + setupSql;
    // Session applies the joined statements in order, so the setup SQL of a row can delete or
    // change the tasks just inserted.
    Session s(1, sql);
    QVERIFY(s.ready());
    TDeleteForm form(s.app);
    // The handler ticks or unticks in the order of the list and then accepts with Return. "escape"
    // ends the handler at once and leaves the rest of the list unused.
    OnModal<TDeleteForm> dialog([&](TDeleteForm& d) {
        for (const QString& what : clicks) {
            if (what == "escape") {
                QTest::keyClick(&d, Qt::Key_Escape);
                return;
            }
            if (what == "clear date") {
                clickMark(d.PriorTo->editor());
                QTest::keyClick(d.PriorTo->editor(), Qt::Key_Delete);
            } else {
                clickMark(d.findChild<QCheckBox*>(what));
            }
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    QProcess peer;
    // The guard also runs when a failed check returns from the case early, so a peer still holding
    // the lock on task 11 is killed and not left running for the next row.
    const auto stopPeer = qScopeGuard([&] {
        if (peer.state() != QProcess::NotRunning) {
            ::kill(pid_t(peer.processId()), SIGKILL);
            peer.waitForFinished(10000);
        }
    });
    if (meanwhile == "changed") {
        peer.start(peerProgram(), {QStringLiteral("lock"), s.folder.dataFolder(), QStringLiteral("11")});
        QVERIFY(peer.waitForStarted());
        // Waiting for "locked" ensures that the lock is held before the purge searches, so the row
        // cannot be deleted first.
        QVERIFY(peer.waitForReadyRead(10000));
        QCOMPARE(peer.readLine().trimmed(), QByteArray("locked"));
    }
    Dialogs::pushAnswer(Button(answer), [&] {
        if (meanwhile == "changed")
            execOn(s.folder, "UPDATE Tasks SET Status = 1 WHERE ID = 10");
        else if (meanwhile == "demoted")
            execOn(s.folder, "UPDATE Users SET Administrator = 0 WHERE ID = 1");
    });
    // The handler is called directly instead of through the menu; the rights of the menu path are
    // tested in the other file.
    form.DeleteOldTasks1Click();
    QVERIFY(dialog.ran);
    QCOMPARE(s.folder.takeShown(), shown);
    QCOMPARE(s.column("SELECT ID FROM Tasks ORDER BY ID"), tasks);
    // Journal and dependency rows went with their tasks, and only with them; the project journal stays.
    QCOMPARE(s.column("SELECT count(*) FROM Activity WHERE ID NOT IN (SELECT ID FROM Tasks)"),
             QStringList{"0"});
    QCOMPARE(s.column("SELECT count(*) FROM Predecessors WHERE TaskID NOT IN (SELECT ID FROM Tasks) OR "
                      "PredecessorID NOT IN (SELECT ID FROM Tasks)"),
             QStringList{"0"});
    // Task 12 and its link from 16 survive in every row, showing that the cascade only reaches
    // rows that touch a deleted task.
    QCOMPARE(s.column("SELECT count(*) FROM Activity WHERE ID = 12"), QStringList{"2"});
    QCOMPARE(s.column("SELECT count(*) FROM Predecessors WHERE TaskID = 16 AND PredecessorID = 12"),
             QStringList{"1"});
    // The project journal row with id 10 remains even when task 10 is deleted, since that table
    // belongs to projects and shares only the number.
    QCOMPARE(s.column("SELECT count(*) FROM ProjectActivity"), QStringList{"1"});
}

QTEST_MAIN(TestAdminDelete)
#include "tst_admindelete.moc"
