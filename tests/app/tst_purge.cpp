// The purge of old tasks without its dialog: which tasks the criteria select, that each task goes
// with its journal and dependency rows, or stays whole when a statement fails, that a task changed
// or held in edit since it was found stays, and that only an administrator purges.
#include "dm/Purge.h"
#include "dm/Rights.h"
#include "dm/UserRules.h"
#include "engine/DateTimeNumber.h"
#include "engine/TableDataset.h"
#include "records/Tables.h"
#include "support/TestFolder.h"

#include <QtTest>

namespace {
// The day the program clock is pinned to in initTestCase. Journal stamps in the cases are offsets
// from it, and with it the default cut-off is expected to be 2023-06-16.
const QDate kToday(2024, 6, 15);

// These are the status values as written to Tasks.Status. The default criteria map to codes 0 and
// 2, so only Deleted and Complete tasks can be selected, and the code 7 used in the selection data
// never is.
enum Status { Deleted = 0, Incomplete = 1, Complete = 2, OnHold = 3 };

// alice is an administrator, bob is not.
const qint64 kAlice = 1;
// Both ids are Users rows created in initTestCase. cleanup writes alice's row back as ID 1 with
// Administrator 1, because the rights cases demote or delete it.
const qint64 kBob = 2;

// Criteria with only the cut-off day set. The status flags keep their default values, which select
// Deleted and Complete tasks.
PurgeCriteria defaults() {
    PurgeCriteria c;
    c.priorTo = Purge::defaultPriorTo();
    return c;
}
} // namespace

class TstPurge : public QObject {
    Q_OBJECT

    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<RecordingHost> m_host;
    std::unique_ptr<Tdm1> m_dm;
    // The busy task is Incomplete and has a journal row from yesterday, so no criteria here select
    // it. Cases check that it keeps its rows, and the failure case links the old tasks to it.
    qint64 m_busy = -1; // an open task with a recent journal row, present in every case

    // Every helper read and every Purge under test use this one database of the data module, so
    // the transactionDepth checks see the connection the purge ran on.
    engine::Database& db() { return m_dm->EDBDatabase1; }
    // Takes max(ID) right after the insert, which assumes ids grow with each insert.
    qint64 addTask(const QString& title, int status) {
        db().exec(QStringLiteral("INSERT INTO Tasks (Title, Status) VALUES (?, ?)"), {title, status});
        return db().scalar(QStringLiteral("SELECT max(ID) FROM Tasks")).toLongLong();
    }
    // A journal row stamped as the engine stamps it: local time with milliseconds.
    void addJournal(qint64 task, const QDateTime& when) {
        db().exec(QStringLiteral("INSERT INTO Activity (ID, ChangeDate, User, ChangeType, Changes) "
                                 "VALUES (?, ?, 0, 'E', 'Priority: 2')"),
                  {task, engine::timestampToSql(when)});
    }
    // Writes one dependency row, with task as TaskID and predecessor as PredecessorID.
    void link(qint64 task, qint64 predecessor) {
        db().exec(QStringLiteral("INSERT INTO Predecessors (TaskID, PredecessorID) VALUES (?, ?)"),
                  {task, predecessor});
    }
    int count(const QString& sql, qint64 id) { return db().scalar(sql, {id}).toInt(); }
    int rowsOf(qint64 id) { return count(QStringLiteral("SELECT count(*) FROM Tasks WHERE ID = ?"), id); }
    int journalOf(qint64 id) {
        return count(QStringLiteral("SELECT count(*) FROM Activity WHERE ID = ?"), id);
    }
    // Counts the task's dependency rows on both sides of a link, so a purged task must leave no
    // row naming it as dependent or as predecessor.
    int linksOf(qint64 id) {
        return db()
            .scalar(QStringLiteral("SELECT count(*) FROM Predecessors WHERE TaskID = ? OR PredecessorID = ?"),
                    {id, id})
            .toInt();
    }

  private slots:
    // One database for the run: creating it is the slow part, and each case empties what it uses.
    void initTestCase() {
        // The clock is pinned to 9:30 on kToday before the database and data module are created,
        // so Purge::defaultPriorTo and the stamps written by the cases agree on which day is
        // today.
        m_folder = std::make_unique<TestFolder>(QStringLiteral("alice"));
        m_folder->pinClock(QDateTime(kToday, QTime(9, 30)));
        createDatabaseWith(*m_folder, {{QStringLiteral("alice"), 1, 1}, {QStringLiteral("bob")}});
        m_host = std::make_unique<RecordingHost>();
        m_dm = std::make_unique<Tdm1>();
        m_host->watch(*m_dm);
        // Every case needs the data module open. A failure in initTestCase stops the whole run
        // here.
        QVERIFY(m_dm->DataModuleCreate());
    }
    // Empties the four tables the cases write to, then adds the busy task with yesterday's journal
    // row, so each case starts with exactly one task. Users is restored in cleanup instead.
    void init() {
        for (const char* table : {"Tasks", "Activity", "Predecessors", "ProjectActivity"})
            db().exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        m_busy = addTask(QStringLiteral("busy"), Incomplete);
        addJournal(m_busy, QDateTime(kToday.addDays(-1), QTime(8, 0)));
    }
    void cleanup() {
        // The refusal trigger is dropped here as well as in its own case, so a case that fails
        // before its own drop cannot refuse deletes in the next case. IF EXISTS is needed because
        // most cases never create the trigger.
        db().exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse"));
        // A case may have taken alice's right or row away.
        db().exec(QStringLiteral("INSERT OR REPLACE INTO Users (ID, Username, DisplayName, Enabled, "
                                 "Administrator) VALUES (1, 'alice', 'alice', 1, 1)"));
    }
    // Destroys in reverse order of creation: the data module before the host that watches it, and
    // both before the folder that holds the data.
    void cleanupTestCase() {
        m_dm.reset();
        m_host.reset();
        m_folder.reset();
    }

    void defaultsAreAYearBackFromTheProgramClock() {
        QCOMPARE(Purge::defaultPriorTo(), QDate(2023, 6, 16));
        // A default-constructed criteria gives codes 0 and 2, in that order.
        const PurgeCriteria criteria;
        QCOMPARE(Purge::statusCodes(criteria), (QList<int>{0, 2}));
    }

    void textsAreWordForWord() {
        // The count is inserted as it is, with no singular form, so one task still reads "1
        // tasks".
        QCOMPARE(Purge::confirmText(1), QStringLiteral("1 tasks found.  Delete?"));
        QCOMPARE(Purge::confirmText(12), QStringLiteral("12 tasks found.  Delete?"));
        QCOMPARE(QString::fromLatin1(Purge::kNoTasksMessage), QStringLiteral("No tasks met criteria."));
    }

    // Each case adds one task with journal rows days before today (-1: yesterday) and says
    // whether the default criteria, or those of the case, select it.
    void selection_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QList<int>>("journalDays");
        QTest::addColumn<QString>("criteria");
        QTest::addColumn<bool>("selected");
        const QList<int> none;
        QTest::newRow("completed, never journalled") << int(Complete) << none << "" << true;
        QTest::newRow("completed, changed yesterday") << int(Complete) << QList<int>{-1} << "" << false;
        QTest::newRow("completed, changed two years ago") << int(Complete) << QList<int>{-730} << "" << true;
        QTest::newRow("deleted, changed two years ago") << int(Deleted) << QList<int>{-730} << "" << true;
        // Only the latest journal row counts. A row from yesterday keeps the task even beside one
        // from two years ago.
        QTest::newRow("old and recent rows") << int(Complete) << QList<int>{-730, -1} << "" << false;
        QTest::newRow("incomplete, never journalled") << int(Incomplete) << none << "" << false;
        QTest::newRow("on hold, never journalled") << int(OnHold) << none << "" << false;
        QTest::newRow("unknown status") << 7 << none << "" << false;
        // With completedTasks off, only Deleted is asked for, so a Complete task that was never
        // journalled is left out.
        QTest::newRow("completed, only deleted ticked") << int(Complete) << none << "deleted" << false;
        QTest::newRow("deleted, only deleted ticked")
            << int(Deleted) << QList<int>{-400} << "deleted" << true;
        // With no cut-off date, any journal row at all, however old, keeps a task. Only tasks that
        // were never journalled are found.
        QTest::newRow("no date, old row") << int(Deleted) << QList<int>{-3000} << "nodate" << false;
        QTest::newRow("no date, never journalled") << int(Deleted) << none << "nodate" << true;
    }
    void selection() {
        QFETCH(int, status);
        QFETCH(QList<int>, journalDays);
        QFETCH(QString, criteria);
        QFETCH(bool, selected);
        const qint64 id = addTask(QStringLiteral("case"), status);
        // The stamps carry seconds and milliseconds, so the date comparison is made against full
        // stamps, not bare days.
        for (int days : journalDays)
            addJournal(id, QDateTime(kToday.addDays(days), QTime(14, 5, 6, 789)));

        PurgeCriteria c;
        c.priorTo = Purge::defaultPriorTo();
        if (criteria == QLatin1String("deleted"))
            c.completedTasks = false;
        if (criteria == QLatin1String("nodate"))
            c.priorTo = QDate();
        // The expected list is exactly this task or nothing, so the busy task must never appear.
        QCOMPARE(Purge(db()).findTasks(c), selected ? QList<qint64>{id} : QList<qint64>{});
    }

    // The chosen day itself counts as a change since it; the last moment before it does not.
    void cutOffDay_data() {
        QTest::addColumn<QDateTime>("stamp");
        QTest::addColumn<bool>("selected");
        // With this cut-off, a stamp anywhere on 2023-06-16 keeps the task. 23:59:59.999 on
        // 2023-06-15 is the latest stamp that still lets it be found.
        const QDate cut(2023, 6, 16);
        QTest::newRow("first moment of the day") << QDateTime(cut, QTime(0, 0)) << false;
        QTest::newRow("late on the day") << QDateTime(cut, QTime(23, 59, 59, 999)) << false;
        QTest::newRow("last moment before") << QDateTime(cut.addDays(-1), QTime(23, 59, 59, 999)) << true;
    }
    void cutOffDay() {
        QFETCH(QDateTime, stamp);
        QFETCH(bool, selected);
        const qint64 id = addTask(QStringLiteral("edge"), Complete);
        addJournal(id, stamp);
        PurgeCriteria c;
        c.priorTo = QDate(2023, 6, 16);
        QCOMPARE(Purge(db()).findTasks(c).contains(id), selected);
    }

    // With both status boxes off there are no codes to ask for. findTasks must then return an
    // empty list without an engine error, and the task must stay.
    void neitherBoxTickedAsksNothing() {
        const qint64 id = addTask(QStringLiteral("old"), Complete);
        PurgeCriteria c;
        c.priorTo = Purge::defaultPriorTo();
        c.deletedTasks = c.completedTasks = false;
        QVERIFY(Purge::statusCodes(c).isEmpty());
        // The list starts non-empty, so the emptiness check below passes only on what findTasks
        // returned.
        QList<qint64> found{-2};
        try {
            found = Purge(db()).findTasks(c);
        } catch (const engine::EngineError& e) {
            QFAIL(qPrintable(e.message()));
        }
        QVERIFY(found.isEmpty());
        QCOMPARE(rowsOf(id), 1);
    }

    // Only old qualifies: kept is also Complete but was journalled yesterday, and other is
    // Incomplete. old sits on both sides of the dependency links.
    void purgedTaskTakesItsRowsAlong() {
        const qint64 old = addTask(QStringLiteral("old"), Complete);
        const qint64 kept = addTask(QStringLiteral("kept"), Complete);
        const qint64 other = addTask(QStringLiteral("other"), Incomplete);
        addJournal(old, QDateTime(kToday.addYears(-2), QTime(10, 0)));
        addJournal(old, QDateTime(kToday.addYears(-2), QTime(11, 0)));
        addJournal(kept, QDateTime(kToday.addDays(-1), QTime(10, 0)));
        link(kept, old);  // old was a predecessor of kept
        link(old, other); // and had one of its own
        link(kept, other);
        // A project journal row whose project id equals the task id is not the task's.
        db().exec(QStringLiteral("INSERT INTO ProjectActivity (ID, User, ChangeType) VALUES (?, 0, 'I')"),
                  {old});

        Purge purge(db());
        const QList<qint64> found = purge.findTasks(defaults());
        QCOMPARE(found, QList<qint64>{old});
        // The delete is given the found list, the same criteria it was found with, and the
        // administrator.
        const Purge::Result result = purge.deleteTasks(found, defaults(), kAlice);
        QCOMPARE(result.deleted, 1);
        QCOMPARE(result.skipped, 0);

        QCOMPARE(rowsOf(old), 0);
        QCOMPARE(journalOf(old), 0);
        // Both links that name old are removed. kept's link to other never named old, so it stays,
        // as the check below shows.
        QCOMPARE(linksOf(old), 0);
        QCOMPARE(rowsOf(kept), 1);
        QCOMPARE(journalOf(kept), 1);
        QCOMPARE(journalOf(m_busy), 1);
        QCOMPARE(columnOn(*m_folder,
                          QStringLiteral("SELECT PredecessorID FROM Predecessors WHERE TaskID = ?"), {kept}),
                 QStringList{QString::number(other)});
        // ProjectActivity is keyed by project id, so its row carrying old's number is left alone.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM ProjectActivity WHERE ID = ?"), old), 1);
        // Depth 0 shows that the delete's transaction was closed after success.
        QCOMPARE(db().transactionDepth(), 0);
    }

    // A statement refused for the second of three tasks: the first stays purged, the second whole,
    // the third untouched, and the session is clean for the next run.
    void failurePartWayLeavesTheTaskWhole_data() {
        QTest::addColumn<QString>("table");
        QTest::newRow("task row") << "Tasks";
        QTest::newRow("journal rows") << "Activity";
        QTest::newRow("dependency rows") << "Predecessors";
    }
    // Sets up three Deleted tasks with three-year-old journal rows, each a predecessor of the busy
    // task. Each task therefore has a row in all three tables the delete touches.
    void failurePartWayLeavesTheTaskWhole() {
        QFETCH(QString, table);
        QList<qint64> ids;
        for (int i = 0; i < 3; ++i) {
            const qint64 id = addTask(QStringLiteral("old %1").arg(i), Deleted);
            addJournal(id, QDateTime(kToday.addYears(-3), QTime(10, 0)));
            link(m_busy, id);
            ids << id;
        }
        // Predecessors rows name these tasks by PredecessorID, since they were linked as
        // predecessors of the busy task. The other two tables key them by ID.
        const QString key =
            table == QLatin1String("Predecessors") ? QStringLiteral("PredecessorID") : QStringLiteral("ID");
        // A TEMP trigger lives only on this connection. %1 and %2 are filled first, then %3 with
        // the middle task's id, and any delete of that task's row in the chosen table then aborts.
        db().exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE DELETE ON %1 WHEN OLD.%2 = %3 "
                                 "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")
                      .arg(table, key)
                      .arg(ids.at(1)));

        Purge purge(db());
        QString error;
        try {
            // The refusal comes out as an EngineError. Its text is kept so the check below can
            // name it.
            purge.deleteTasks(ids, defaults(), kAlice);
        } catch (const engine::EngineError& e) {
            error = e.message();
        }
        QVERIFY2(error.contains(QLatin1String("refused by the test")), qPrintable(error));
        // The failed delete must leave no transaction open behind it.
        QCOMPARE(db().transactionDepth(), 0);

        // The sum is 0 because the first task and all its rows are gone: its delete was kept when
        // the second task's delete failed.
        QCOMPARE(rowsOf(ids.at(0)) + journalOf(ids.at(0)) + linksOf(ids.at(0)), 0);
        QCOMPARE(rowsOf(ids.at(1)), 1);
        QCOMPARE(journalOf(ids.at(1)), 1);
        QCOMPARE(linksOf(ids.at(1)), 1);
        // The 3 is one task row, one journal row and one link. The run stopped at the second task
        // and never reached the third.
        QCOMPARE(rowsOf(ids.at(2)) + journalOf(ids.at(2)) + linksOf(ids.at(2)), 3);

        db().exec(QStringLiteral("DROP TRIGGER refuse"));
        // With the trigger gone, the two remaining tasks are deleted too. That leaves the busy
        // task alone in Tasks, with no links.
        purge.deleteTasks({ids.at(1), ids.at(2)}, defaults(), kAlice);
        QCOMPARE(db().scalar(QStringLiteral("SELECT count(*) FROM Tasks")).toInt(), 1); // the busy task
        QCOMPARE(linksOf(m_busy), 0);
    }

    // Between the search and the delete another copy changes a found task: the delete asks the
    // criteria and the row lock again, so a task that no longer qualifies, or is being edited,
    // stays whole and is counted; one still old goes.
    void changedSinceFound_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("kept");
        QTest::newRow("reopened") << "UPDATE Tasks SET Status = 1 WHERE ID = ?" << true;
        // The inserted row is dated on the pinned day itself, after the cut-off, so target no
        // longer qualifies.
        QTest::newRow("changed today") << "INSERT INTO Activity (ID, ChangeDate, User, ChangeType) VALUES "
                                          "(?, '2024-06-15 09:00:00.000', "
                                          "2, 'E')"
                                       << true;
        // "edit" is not SQL. It tells the case to hold target's row in edit through the other
        // connection instead.
        QTest::newRow("held in edit") << "edit" << true;
        // Status 0 is Deleted, which the defaults still select, so target goes along with other.
        QTest::newRow("deleted, still old") << "UPDATE Tasks SET Status = 0 WHERE ID = ?" << false;
    }
    // target and other are both Complete with two-year-old journal rows, so both are found. target
    // is also a predecessor of the busy task, so the case can see its link kept or removed with
    // it.
    void changedSinceFound() {
        QFETCH(QString, change);
        QFETCH(bool, kept);
        const qint64 target = addTask(QStringLiteral("target"), Complete);
        const qint64 other = addTask(QStringLiteral("other"), Complete);
        for (qint64 id : {target, other})
            addJournal(id, QDateTime(kToday.addYears(-2), QTime(10, 0)));
        link(m_busy, target);
        Purge purge(db());
        const QList<qint64> found = purge.findTasks(defaults());
        QCOMPARE(found, (QList<qint64>{target, other}));

        // A separate Database opened on the same data folder under its own name. Its change or row
        // lock therefore comes from outside the purge's connection.
        engine::Database otherCopy(records::catalog(), QStringLiteral("other-copy"));
        otherCopy.open(m_folder->dataFolder());
        engine::TableDataset tasks(otherCopy, QStringLiteral("OtherTasks"), QStringLiteral("Tasks"));
        // Row locking is turned on so that edit() below takes a lock on target's row, which the
        // delete has to respect.
        tasks.setRowLocking(true);
        if (change == QLatin1String("edit")) {
            tasks.open();
            QVERIFY(tasks.locate(QStringLiteral("ID"), target));
            tasks.edit();
            QVERIFY(tasks.editing());
        } else {
            otherCopy.exec(change, {target});
        }

        const Purge::Result result = purge.deleteTasks(found, defaults(), kAlice);
        // When target is kept, it is counted as skipped and only other goes. Otherwise both go and
        // nothing is skipped.
        QCOMPARE(result.deleted, kept ? 1 : 2);
        QCOMPARE(result.skipped, kept ? 1 : 0);
        QCOMPARE(rowsOf(other), 0);
        QCOMPARE(rowsOf(target), kept ? 1 : 0);
        // The check is "> 0" rather than "== 1" because the "changed today" case adds a second
        // journal row.
        QCOMPARE(journalOf(target) > 0, kept);
        QCOMPARE(linksOf(target), kept ? 1 : 0);
        QCOMPARE(db().transactionDepth(), 0);
        // Only the held-in-edit case is still editing at this point.
        if (tasks.editing()) {
            // The lock was the other copy's all along: its edit goes on and is stored.
            tasks.fieldByName(QStringLiteral("Title")).setValue(QStringLiteral("still here"));
            tasks.post();
            QCOMPARE(db().scalar(QStringLiteral("SELECT Title FROM Tasks WHERE ID = ?"), {target}).toString(),
                     QStringLiteral("still here"));
        }
        // Closes the other connection's dataset before it and its connection go out of scope.
        tasks.close();
    }

    // The deleted and skipped counts fill one fixed sentence, each count followed by "tasks".
    void resultText() {
        Purge::Result r;
        r.deleted = 5;
        r.skipped = 2;
        QCOMPARE(Purge::resultText(r), QStringLiteral("5 tasks deleted.  2 tasks were kept because they have "
                                                      "changed since they were found or are being updated "
                                                      "by another user."));
    }

    // Only an administrator, as the Users table says at the moment of the delete, purges.
    void refusedWithoutTheRight_data() {
        QTest::addColumn<qint64>("user");
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("plain user") << kBob << QString();
        // Id 99 has no Users row, so no administrator flag can be read for it.
        QTest::newRow("no such user") << qint64(99) << QString();
        QTest::newRow("demoted since the search")
            << kAlice << QStringLiteral("UPDATE Users SET Administrator = 0 WHERE ID = 1");
        QTest::newRow("own row deleted since the search")
            << kAlice << QStringLiteral("DELETE FROM Users WHERE ID = 1");
    }
    void refusedWithoutTheRight() {
        QFETCH(qint64, user);
        QFETCH(QString, meanwhile);
        const qint64 old = addTask(QStringLiteral("old"), Deleted);
        Purge purge(db());
        const QList<qint64> found = purge.findTasks(defaults());
        QCOMPARE(found, QList<qint64>{old});
        if (!meanwhile.isEmpty())
            execOn(*m_folder, meanwhile);
        QString refusal;
        // refusal stays empty if deleteTasks does not throw, and the comparison below then fails.
        try {
            purge.deleteTasks(found, defaults(), user);
        } catch (const engine::EngineError& e) {
            // The error must be one that Rights recognises as a refusal, and its message must be
            // the administrators-only text.
            QVERIFY(Rights::isRefusal(e));
            refusal = e.message();
        }
        QCOMPARE(refusal, QString::fromLatin1(UserRules::kAdministratorsOnly));
        // The refused delete leaves the task row in place and no transaction open. cleanup then
        // writes alice's row back.
        QCOMPARE(rowsOf(old), 1);
        QCOMPARE(db().transactionDepth(), 0);
    }
};

QTEST_GUILESS_MAIN(TstPurge)
#include "tst_purge.moc"
