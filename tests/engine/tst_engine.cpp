// The engine layer on its own: schema rules as SQLite enforces them, datasets, transactions, errors.
#include "engine/Database.h"
#include "engine/DateTimeNumber.h"
#include "engine/EngineFixture.h"
#include "engine/QueryDataset.h"
#include "engine/TableDataset.h"
#include "engine/TextOrder.h"
#include "records/EmptyDatabase.h"
#include "records/Tables.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace engine;

// Each private slot is a QtTest test; slots ending in _data give the rows for the slot of the same
// name without the suffix. Most tests open one or more named Database sessions on data() and check
// results with plain SQL reads.
class TstEngine : public EngineTest {
    Q_OBJECT

  private slots:
    // QtTest calls init before every test function and before every data row, so no test or row
    // sees tables or rows left by another.
    void init() { freshDatabase(); }

    // Checks what the Tasks, Projects and Users tables fill in on their own, and that leaving out
    // a required column is refused.
    void identitiesDefaultsAndRequiredColumns() {
        Database db(records::catalog());
        db.open(data());
        db.exec(QStringLiteral("INSERT INTO Tasks (Title, Status) VALUES ('a', 1)"));
        db.exec(QStringLiteral("INSERT INTO Tasks (Title, Status) VALUES ('b', 1)"));
        // Deleting the highest id before the third insert is what shows ids are not reused: the
        // third row gets 3, not 2.
        db.exec(QStringLiteral("DELETE FROM Tasks WHERE ID = 2"));
        db.exec(QStringLiteral("INSERT INTO Tasks (Title, Status) VALUES ('c', 1)"));
        // Ids start above 0, so 0 can mean "no id yet", and a deleted id is never handed out again.
        QCOMPARE(db.scalar(QStringLiteral("SELECT group_concat(ID) FROM Tasks")).toString(),
                 QStringLiteral("1,3"));
        // Unset reference columns are read back as one concatenated text, so a single scalar read
        // checks all four defaults of -1 at once.
        QCOMPARE(db.scalar(QStringLiteral("SELECT Priority || ',' || Project || ',' || AssignedTo || ',' || "
                                          "RequestedBy FROM Tasks WHERE ID = 1"))
                     .toString(),
                 QStringLiteral("-1,-1,-1,-1"));
        // Only Title is given, so Status, AssignedTo and Parent all come from the table's own
        // defaults.
        db.exec(QStringLiteral("INSERT INTO Projects (Title) VALUES ('p')"));
        QCOMPARE(
            db.scalar(QStringLiteral("SELECT Status || ',' || AssignedTo || ',' || Parent FROM Projects"))
                .toString(),
            QStringLiteral("1,-1,-1"));
        // The three flags are checked through one summed read; the test expects the sum to be 0.
        db.exec(QStringLiteral("INSERT INTO Users (Username) VALUES ('u')"));
        QCOMPARE(
            db.scalar(QStringLiteral("SELECT Administrator + Enabled + ProjectAdmin FROM Users")).toInt(), 0);
        // Leaving out Title or leaving out Status is refused with the same code, so both columns
        // are required.
        QCOMPARE(errorCode([&] { db.exec(QStringLiteral("INSERT INTO Tasks (Status) VALUES (1)")); }), 1019);
        QCOMPARE(errorCode([&] { db.exec(QStringLiteral("INSERT INTO Tasks (Title) VALUES ('x')")); }), 1019);
    }

    // Each row lists statements that run in order; every statement but the last must succeed, and
    // lastRefused says whether the last one must fail.
    void constraintsRefuseDuplicates_data() {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<bool>("lastRefused");
        QTest::newRow("one login per user") << QStringList{"INSERT INTO Users (Username) VALUES ('ann')",
                                                           "INSERT INTO Users (Username) VALUES ('ann')"}
                                            << true;
        // Usernames differing only in case are both accepted, so uniqueness compares them exactly.
        QTest::newRow("login compared exactly") << QStringList{"INSERT INTO Users (Username) VALUES ('ann')",
                                                               "INSERT INTO Users (Username) VALUES ('Ann')"}
                                                << false;
        // The same view title is refused twice for user 1 but accepted for user 2, so the title is
        // unique per user only.
        QTest::newRow("view title per user") << QStringList{"INSERT INTO Views VALUES (1, 'Mine', NULL)",
                                                            "INSERT INTO Views VALUES (1, 'Mine', NULL)"}
                                             << true;
        QTest::newRow("same title, other user") << QStringList{"INSERT INTO Views VALUES (1, 'Mine', NULL)",
                                                               "INSERT INTO Views VALUES (2, 'Mine', NULL)"}
                                                << false;
        // The two rows differ only in ChangeType and the second is refused, so the key is made of
        // the other columns and ChangeType is not part of it.
        QTest::newRow("journal key") << QStringList{"INSERT INTO Activity (ID, ChangeDate, User, ChangeType) "
                                                    "VALUES (1, '2026-01-01 10:00:00.000', 1, 'E')",
                                                    "INSERT INTO Activity (ID, ChangeDate, User, ChangeType) "
                                                    "VALUES (1, '2026-01-01 10:00:00.000', 1, 'I')"}
                                     << true;
        QTest::newRow("template title") << QStringList{"INSERT INTO Templates VALUES ('T', NULL)",
                                                       "INSERT INTO Templates VALUES ('T', NULL)"}
                                        << true;
        QTest::newRow("status code") << QStringList{"INSERT INTO StatusDescs VALUES (1, 'a')",
                                                    "INSERT INTO StatusDescs VALUES (1, 'b')"}
                                     << true;
        // One statement only: 21 characters in a column whose declared length is 20 must be
        // refused.
        QTest::newRow("declared length")
            << QStringList{QStringLiteral("INSERT INTO StatusDescs VALUES (5, '%1')")
                               .arg(QString(21, QLatin1Char('x')))}
            << true;
        // Twenty accented characters take 40 bytes in UTF-8 yet are accepted, so the length check
        // counts characters, not bytes.
        QTest::newRow("length counts characters, not bytes")
            << QStringList{QStringLiteral("INSERT INTO StatusDescs VALUES (5, '%1')")
                               .arg(QString(20, QChar(0x00E9)))}
            << false;
    }
    // The refusal is read through errorCode, which gives 0 when the call throws nothing, so any
    // nonzero code counts as refused.
    void constraintsRefuseDuplicates() {
        QFETCH(QStringList, statements);
        QFETCH(bool, lastRefused);
        Database db(records::catalog());
        db.open(data());
        // The loop stops one short of the end, so a row with a single statement runs nothing here
        // and only tries that statement.
        for (int i = 0; i + 1 < statements.size(); ++i)
            db.exec(statements.at(i));
        QCOMPARE(errorCode([&] { db.exec(statements.last()); }) != 0, lastRefused);
    }

    // Checks that table and column names resolve in any case and that the journal's ChangeDate
    // default is a local timestamp with milliseconds.
    void namesAndJournalTimestamp() {
        Database db(records::catalog());
        db.open(data());
        // ChangeDate is left out, so its value comes only from the column default.
        db.exec(QStringLiteral("INSERT INTO ACTIVITY (ID, User, ChangeType) VALUES (7, 3, 'E')"));
        // Names in any case, and the column User unquoted, as the program writes them.
        const QString stamp =
            db.scalar(QStringLiteral("select changedate from activity where user = 3")).toString();
        // The pattern demands exactly yyyy-MM-dd HH:mm:ss.zzz, with three millisecond digits and a
        // space between date and time.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"))
                     .match(stamp)
                     .hasMatch(),
                 qPrintable(stamp));
        // The stamp is parsed as local time; one minute allows for a slow run, while a stamp
        // written in UTC would be off by the zone offset wherever that is not zero.
        const qint64 skew = timestampFromSql(stamp).msecsTo(QDateTime::currentDateTime());
        QVERIFY2(skew >= 0 && skew < 60000, "the stamp is local time, not UTC");
    }

    // Titles come in the program's order where its statements ask for it, while the stored schema
    // names nothing but SQLite's own: a connection without our set-up (the sqlite3 shell, a
    // script) can insert, search and rebuild indexes.
    void textOrderWithAPlainSchema() {
        // The seven titles are inserted out of order so the ORDER BY term from textOrder alone
        // decides what comes back.
        Database db(records::catalog());
        db.open(data());
        for (const QString& t :
             {QStringLiteral("b"), QStringLiteral("Ä"), QStringLiteral("A"), QStringLiteral("a"),
              QStringLiteral("c"), QStringLiteral("é"), QStringLiteral("E")})
            db.exec(QStringLiteral("INSERT INTO Tasks (Title, Status) VALUES (?, 1)"), {t});
        QStringList order;
        // textOrder returns the term to put after ORDER BY; the expected list puts lower case
        // before upper case and each accented letter after its plain letter.
        db.select(QStringLiteral("SELECT Title FROM Tasks ORDER BY ") + db.textOrder(QStringLiteral("Title")),
                  {}, [&](const QSqlQuery& q) { order << q.value(0).toString(); });
        QCOMPARE(order, (QStringList{"a", "A", "Ä", "b", "c", "E", "é"}));
        // The statement's order is the program's own order for any text, plain ASCII included.
        db.exec(QStringLiteral("DELETE FROM Tasks"));
        // The list mixes punctuation, digits, the empty text, a combining accent and case and
        // accent variants of the same letters, so every rule of compareText gets exercised.
        QStringList mixed{"a_b",  "A[b", "ab",   "Ab",   "AB",      "a b", "a1", "A",
                          "",     "~",   "Zeta", "zeta", "éa",      "Ea",  "ea", "zéta",
                          "Zéta", "ae",  "aé",   "AÉ",   "e\u0301", "e",   "ée"};
        for (const QString& t : mixed)
            db.exec(QStringLiteral("INSERT INTO Tasks (Title, Status) VALUES (?, 1)"), {t});
        // The expected order is whatever compareText gives, so the SQL order and the program's
        // comparison cannot drift apart unnoticed.
        std::sort(mixed.begin(), mixed.end(),
                  [](const QString& x, const QString& y) { return compareText(x, y) < 0; });
        order.clear();
        db.select(QStringLiteral("SELECT Title FROM Tasks ORDER BY ") + db.textOrder(QStringLiteral("Title")),
                  {}, [&](const QSqlQuery& q) { order << q.value(0).toString(); });
        QCOMPARE(order, mixed);
        // Keys made once per text give the same order, pair by pair.
        mixed << QStringLiteral("a10") << QStringLiteral("a2") << QStringLiteral("Ä1")
              << QStringLiteral("A2");
        // Every ordered pair, including each text with itself, must give exactly compareText's
        // result, not just the same sign; the added digit texts extend the check to them.
        for (const QString& x : mixed)
            for (const QString& y : mixed)
                QVERIFY2(engine::TextKey(x).compare(engine::TextKey(y)) == compareText(x, y),
                         qPrintable(x + QStringLiteral(" / ") + y));
        // Closed first, so the shell is the only connection on the file while it writes and
        // rebuilds indexes.
        db.close();

        // The shell has none of this program's set-up; any collation of our own named in the
        // stored schema would make its insert, update or REINDEX fail.
        const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        QVERIFY2(!shell.isEmpty(), "the sqlite3 shell is missing: scripts/install-deps.sh installs it");
        QProcess run;
        // The script inserts a row, renames one of the rows written above, rebuilds every index,
        // checks the file and counts both changed titles.
        run.start(shell,
                  {records::databasePath(data()),
                   QStringLiteral("INSERT INTO Tasks (Title, Status) VALUES ('from the shell', 1);"
                                  "UPDATE Tasks SET Title = 'e2' WHERE Title = 'éa';"
                                  "REINDEX; PRAGMA integrity_check;"
                                  "SELECT count(*) FROM Tasks WHERE Title IN ('from the shell', 'e2');")});
        // Allows up to thirty seconds for the shell to start and finish.
        QVERIFY(run.waitForFinished(30000));
        // On failure the shell's error text is shown as the message.
        QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());
        // Only integrity_check and the count print anything, so the output must be exactly ok and
        // 2, one per line.
        QCOMPARE(QString::fromUtf8(run.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList{"ok", "2"}));
    }

    // Texts that start like a byte order mark (pasted from a file that had one, or typed) are
    // stored and found as they were given, not stripped or byte-swapped. SQLite itself hands the
    // noncharacter U+FFFE back as U+FFFD.
    void textsStartingLikeAByteOrderMarkAreKept_data() {
        // text is what gets stored and searched for; readBack is what reading the column must
        // give.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("U+FEFF first") << QStringLiteral("\uFEFFTitle") << QStringLiteral("\uFEFFTitle");
        QTest::newRow("U+FFFE first")
            << QStringLiteral("\uFFFETitle \u00e9") << QStringLiteral("\uFFFDTitle \u00e9");
        QTest::newRow("U+FFFE alone") << QStringLiteral("\uFFFE") << QStringLiteral("\uFFFD");
        QTest::newRow("two marks") << QStringLiteral("\uFEFF\uFEFFx") << QStringLiteral("\uFEFF\uFEFFx");
        QTest::newRow("mark inside") << QStringLiteral("x\uFEFF") << QStringLiteral("x\uFEFF");
    }
    // Stores the text as a bound parameter, then checks the read-back, an exact-match search and
    // the stored length.
    void textsStartingLikeAByteOrderMarkAreKept() {
        QFETCH(QString, text);
        QFETCH(QString, readBack);
        Database db(records::catalog());
        db.open(data());
        db.exec(QStringLiteral("INSERT INTO Tasks (Title, Status) VALUES (?, 1)"), {text});
        QCOMPARE(db.scalar(QStringLiteral("SELECT Title FROM Tasks")).toString(), readBack);
        // The search binds the text as given, so for the U+FFFE rows the row must be found even
        // though reading it back gives U+FFFD.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM Tasks WHERE Title = ?"), {text}).toInt(), 1);
        // length counts characters and text.size() counts UTF-16 units; every character in these
        // rows is a single unit, so the two counts agree.
        QCOMPARE(db.scalar(QStringLiteral("SELECT length(Title) FROM Tasks")).toInt(), int(text.size()));
    }

    // Checks which error code each kind of failure carries, including ones caused by a second
    // session on the same database.
    void errorsCarryCodes() {
        // Two sessions on one database need different names, given here as a and b.
        Database a(records::catalog(), QStringLiteral("a")), b(records::catalog(), QStringLiteral("b"));
        a.open(data());
        b.open(data());
        QCOMPARE(errorCode([&] { a.exec(QStringLiteral("SELECT * FROM Nowhere")); }), int(ErrNoSuchTable));
        QCOMPARE(errorCode([&] { a.dropTable(QStringLiteral("Nowhere")); }), int(ErrLocked)); // b has it open
        b.close();
        // Once b is closed, the same drop fails only because the table does not exist.
        QCOMPARE(errorCode([&] { a.dropTable(QStringLiteral("Nowhere")); }), int(ErrNoSuchTable));
        b.open(data());
        // With a 50 ms busy timeout, b's attempt to write fails quickly instead of waiting for a.
        b.exec(QStringLiteral("PRAGMA busy_timeout=50"));
        a.beginWrite();
        QCOMPARE(errorCode([&] { b.beginWrite(); }), int(ErrLocked));
        a.commit();
        // After a commits, the write lock is free and b can take it.
        b.beginWrite(); // free again
        b.commit();
        // Creating a database where sessions are still open is refused as locked; c is destroyed
        // when the lambda returns.
        QCOMPARE(errorCode([&] {
                     Database c(records::catalog(), QStringLiteral("c"));
                     c.create(data());
                 }),
                 int(ErrLocked));
        a.close();
        b.close();
        // With every session closed, the same create fails because the database already exists.
        QCOMPARE(errorCode([&] {
                     Database c(records::catalog(), QStringLiteral("c"));
                     c.create(data());
                 }),
                 int(ErrDatabaseExists));
    }

    // selectIntegers hands the callback a pointer to as many integers as the count it is given,
    // one call per row.
    void integerReadsBypassingVariants() {
        Database db(records::catalog());
        db.open(data());
        // Three predecessor pairs; the expected texts show TaskID before the mark and
        // PredecessorID after it.
        db.exec(QStringLiteral("INSERT INTO Predecessors VALUES (2, 1), (3, 1), (3, 2)"));
        QStringList pairs;
        db.selectIntegers(
            QStringLiteral("SELECT TaskID, PredecessorID FROM Predecessors ORDER BY TaskID, PredecessorID"),
            2, [&](const qint64* v) { pairs << QStringLiteral("%1>%2").arg(v[0]).arg(v[1]); });
        QCOMPARE(pairs, (QStringList{"2>1", "3>1", "3>2"}));
        // A statement that fails to prepare reports the same code as exec does.
        QCOMPARE(errorCode([&] {
                     db.selectIntegers(QStringLiteral("SELECT 1 FROM Nowhere"), 1, [](const qint64*) {});
                 }),
                 int(ErrNoSuchTable));
        // The statement is finished: another writer is not kept waiting.
        Database other(records::catalog(), QStringLiteral("other"));
        other.open(data());
        // A zero timeout makes beginWrite fail at once if the failed statement had left a read
        // open in the first session.
        other.exec(QStringLiteral("PRAGMA busy_timeout=0"));
        other.beginWrite();
        other.commit();
    }

    // Checks that open datasets do not keep a read transaction that would block another session's
    // write.
    void readsHoldNoLockAfterOpen() {
        Database a(records::catalog(), QStringLiteral("a")), b(records::catalog(), QStringLiteral("b"));
        a.open(data());
        b.open(data());
        // Fifty rows with ids 1 to 50, so the delete below removes ten of them.
        for (int i = 0; i < 50; ++i)
            a.exec(QStringLiteral("INSERT INTO Tasks (Title, Status) VALUES (?, 1)"), {QString::number(i)});
        QueryDataset q(a, QStringLiteral("q"));
        q.setSql(QStringLiteral("SELECT * FROM Tasks"));
        q.open();
        TableDataset t(a, QStringLiteral("t"), QStringLiteral("Tasks"));
        t.open();
        // Moving the table dataset's cursor is a read as well, and it must leave no lock held
        // either.
        t.next();
        // Another writer gets through at once while both datasets stay open.
        b.exec(QStringLiteral("PRAGMA busy_timeout=0"));
        b.beginWrite();
        b.exec(QStringLiteral("DELETE FROM Tasks WHERE ID > 40"));
        b.commit();
        // The query dataset still reports the 50 rows it read when opened, while the table
        // dataset's count follows the table, 50 minus the ten ids above 40.
        QCOMPARE(q.recordCount(), 50);
        QCOMPARE(t.recordCount(), 40);
    }

    void tableNavigationFilterAndMaster() {
        Database db(records::catalog());
        db.open(data());
        for (int p = 1; p <= 2; ++p)
            db.exec(QStringLiteral("INSERT INTO Projects (Title) VALUES (?)"),
                    {QStringLiteral("P%1").arg(p)});
        // Project 1's stamps are inserted newest first, so the oldest-first result can only come
        // from setOrder.
        for (const auto& [id, stamp] :
             {std::pair{1, "2026-01-02 09:00:00.000"}, std::pair{1, "2026-01-01 09:00:00.000"},
              std::pair{2, "2026-01-03 09:00:00.000"}})
            db.exec(
                QStringLiteral(
                    "INSERT INTO ProjectActivity (ID, ChangeDate, User, ChangeType) VALUES (?, ?, 1, 'E')"),
                {id, QString::fromLatin1(stamp)});
        TableDataset projects(db, QStringLiteral("EProjects"), QStringLiteral("Projects"));
        TableDataset history(db, QStringLiteral("EProjectActivity"), QStringLiteral("ProjectActivity"));
        // The order starts with ID, so within one project the rows come by ChangeDate, then User.
        history.setOrder({QStringLiteral("ID"), QStringLiteral("ChangeDate"), QStringLiteral("User")});
        // history shows only the rows whose ID equals projects' current ID, and it follows
        // whenever projects moves.
        history.setMaster(projects, QStringLiteral("ID"), QStringLiteral("ID"));
        projects.open();
        history.open();
        // Walks history from the first row to eof and keeps the date part of each stamp, its first
        // ten characters.
        auto stamps = [&] {
            QStringList out;
            for (history.first(); !history.eof(); history.next())
                out << history.fieldByName(QStringLiteral("ChangeDate")).asString().left(10);
            return out;
        };
        QCOMPARE(stamps(), (QStringList{"2026-01-01", "2026-01-02"}));
        projects.next();
        QCOMPARE(projects.fieldByName(QStringLiteral("Title")).asString(), QStringLiteral("P2"));
        QCOMPARE(stamps(), QStringList{"2026-01-03"});
        // Moving past the last project sets eof but leaves the record on P2.
        projects.next();
        QVERIFY(projects.eof());
        QCOMPARE(projects.fieldByName(QStringLiteral("Title")).asString(), QStringLiteral("P2"));
        projects.setFilter(QStringLiteral("Title = 'P1'"));
        QCOMPARE(projects.recordCount(), 1);
        // locate searches only the filtered rows, so P2 is not found once the filter keeps P1
        // alone.
        QVERIFY(!projects.locate(QStringLiteral("Title"), QStringLiteral("P2")));
        QVERIFY(projects.locate(QStringLiteral("Title"), QStringLiteral("P1")));
        // A filter that matches nothing leaves projects without a current record, and the detail
        // then shows nothing as well.
        projects.setFilter(QStringLiteral("Title = 'none'"));
        QVERIFY(projects.isEmpty());
        QVERIFY(history.isEmpty());
    }

    // Checks the order of dataset events, lookup fields, and that a post writes only the fields
    // changed in this dataset.
    void editCycleFiresEventsAndWritesOnlyChanges() {
        Database db(records::catalog());
        db.open(data());
        db.exec(QStringLiteral("INSERT INTO StatusDescs VALUES (1, 'Incomplete'), (2, 'Complete')"));
        TableDataset statuses(db, QStringLiteral("EStatusDescs"), QStringLiteral("StatusDescs"));
        TableDataset tasks(db, QStringLiteral("ETasks"), QStringLiteral("Tasks"));
        // StatusDesc shows the Description of the statuses row whose StatusCode equals this task's
        // Status, and it is refreshed as Status changes.
        tasks.addLookupField(QStringLiteral("StatusDesc"), QStringLiteral("Status"), statuses,
                             QStringLiteral("StatusCode"), QStringLiteral("Description"));
        QStringList log;
        // Each event member is reached through a pointer to member and set to append its own name
        // to the log.
        for (auto [ev, name] : {std::pair{&DatasetEvents::beforeInsert, "beforeInsert"},
                                {&DatasetEvents::afterInsert, "afterInsert"},
                                {&DatasetEvents::beforeEdit, "beforeEdit"},
                                {&DatasetEvents::afterEdit, "afterEdit"},
                                {&DatasetEvents::beforePost, "beforePost"},
                                {&DatasetEvents::afterPost, "afterPost"},
                                {&DatasetEvents::beforeCancel, "beforeCancel"},
                                {&DatasetEvents::afterCancel, "afterCancel"},
                                {&DatasetEvents::beforeScroll, "beforeScroll"},
                                {&DatasetEvents::afterScroll, "afterScroll"}})
            tasks.events.*ev = [&log, name = QString::fromLatin1(name)](Dataset&) { log << name; };
        tasks.open();
        QVERIFY(tasks.isEmpty());
        // Opening fires scroll events of its own, so they are cleared before the checked steps.
        log.clear();

        tasks.insert();
        QCOMPARE(tasks.state(), DatasetState::Insert);
        // A new record starts with the column default, before anything is typed.
        QCOMPARE(tasks.fieldByName(QStringLiteral("Priority")).asInteger(), -1); // column default
        tasks.fieldByName(QStringLiteral("Title")).setValue(QStringLiteral("First"));
        tasks.fieldByName(QStringLiteral("Status")).setValue(1);
        // Due is given as a date number and must be stored as a plain date text with no time part.
        tasks.fieldByName(QStringLiteral("Due")).setAsDateTime(toDateTimeNumber(QDate(2026, 12, 24)));
        tasks.post();
        // insert moves to the new record, so the scroll events fire between its before and after
        // events.
        QCOMPARE(log, (QStringList{"beforeInsert", "beforeScroll", "afterInsert", "afterScroll", "beforePost",
                                   "afterPost"}));
        // After the post the record holds the id the table assigned to the new row.
        QCOMPARE(tasks.fieldByName(QStringLiteral("ID")).asInteger(), 1);
        QCOMPARE(tasks.fieldByName(QStringLiteral("StatusDesc")).asString(), QStringLiteral("Incomplete"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT Due FROM Tasks")).toString(), QStringLiteral("2026-12-24"));

        // Another session changes the title meanwhile; our edit of the status must not undo it.
        db.exec(QStringLiteral("UPDATE Tasks SET Title = 'Renamed' WHERE ID = 1"));
        log.clear();
        tasks.fieldByName(QStringLiteral("Status")).setValue(2); // browse: starts the edit itself
        QCOMPARE(tasks.state(), DatasetState::Edit);
        // Starting the edit reads the row again, so the old value already shows the other
        // session's title.
        QCOMPARE(tasks.fieldByName(QStringLiteral("Title")).oldValue().toString(), QStringLiteral("Renamed"));
        tasks.post();
        QCOMPARE(log, (QStringList{"beforeEdit", "afterEdit", "beforePost", "afterPost"}));
        // Only Status is written: the title changed elsewhere survives as Renamed, and Status is
        // now 2.
        QCOMPARE(db.scalar(QStringLiteral("SELECT Title || Status FROM Tasks")).toString(),
                 QStringLiteral("Renamed2"));
        QCOMPARE(tasks.fieldByName(QStringLiteral("StatusDesc")).asString(), QStringLiteral("Complete"));

        log.clear();
        // Cancelling drops the typed title and puts back the values from before the edit.
        tasks.edit();
        tasks.fieldByName(QStringLiteral("Title")).setValue(QStringLiteral("Discarded"));
        tasks.cancel();
        QCOMPARE(log, (QStringList{"beforeEdit", "afterEdit", "beforeCancel", "afterCancel"}));
        QCOMPARE(tasks.fieldByName(QStringLiteral("Title")).asString(), QStringLiteral("Renamed"));

        // Leaving a modified record posts it.
        tasks.insert();
        tasks.fieldByName(QStringLiteral("Title")).setValue(QStringLiteral("Second"));
        tasks.fieldByName(QStringLiteral("Status")).setValue(1);
        // Moving to another record with an insert still pending posts it first, leaving browse
        // mode and two rows.
        tasks.first();
        QCOMPARE(tasks.state(), DatasetState::Browse);
        QCOMPARE(tasks.recordCount(), 2);

        // Cancelling an insert returns to the record that was current.
        tasks.insert();
        tasks.cancel();
        QCOMPARE(tasks.fieldByName(QStringLiteral("Title")).asString(), QStringLiteral("Renamed"));

        // remove deletes the current record and the cursor moves to the next one.
        tasks.remove();
        QCOMPARE(tasks.fieldByName(QStringLiteral("Title")).asString(), QStringLiteral("Second"));
        QCOMPARE(tasks.recordCount(), 1);
    }

    // A failure after the row is written (its journal row, say) undoes the row: the record stays
    // in insert with what was typed, and a second post stores it once.
    void failureAfterWritingStoresNothing() {
        Database db(records::catalog());
        db.open(data());
        TableDataset tasks(db, QStringLiteral("ETasks"), QStringLiteral("Tasks"));
        bool journalFails = true;
        int afterPosts = 0;
        // onWritten runs after the row is written, inside the same transaction as the write, so
        // throwing from it undoes the row too.
        tasks.events.onWritten = [&](Dataset&) {
            if (journalFails)
                throw EngineError(ErrNoSuchTable, QStringLiteral("no such table: Journal"));
        };
        tasks.events.afterPost = [&](Dataset&) { ++afterPosts; };
        tasks.open();
        tasks.insert();
        tasks.fieldByName(QStringLiteral("Title")).setValue(QStringLiteral("kept"));
        tasks.fieldByName(QStringLiteral("Status")).setValue(1);
        // The code thrown by the event reaches the caller of post unchanged.
        QCOMPARE(errorCode([&] { tasks.post(); }), int(ErrNoSuchTable));
        // afterPost is not reached when the post fails.
        QCOMPARE(afterPosts, 0);
        QCOMPARE(tasks.state(), DatasetState::Insert);
        // The rolled-back row's id is not kept in the record.
        QVERIFY(tasks.fieldByName(QStringLiteral("ID")).isNull());
        QCOMPARE(tasks.fieldByName(QStringLiteral("Title")).asString(), QStringLiteral("kept"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM Tasks")).toInt(), 0);
        // No transaction is left open after the failure, so the next post starts a fresh one.
        QCOMPARE(db.transactionDepth(), 0);
        journalFails = false;
        // The second try writes the row once; the count and the title list show no copy from the
        // failed try.
        tasks.post();
        QCOMPARE(afterPosts, 1);
        QCOMPARE(db.scalar(QStringLiteral("SELECT group_concat(Title) FROM Tasks")).toString(),
                 QStringLiteral("kept"));
        // currentRowId agrees with the single stored ID.
        QCOMPARE(tasks.currentRowId(), db.scalar(QStringLiteral("SELECT ID FROM Tasks")).toLongLong());
    }

    // A COMMIT that finds another copy reading leaves no transaction behind: the edit stays open
    // with its values, and later work is stored on its own instead of nesting in a dead transaction.
    void busyCommitLeavesACleanSession() {
        Database a(records::catalog(), QStringLiteral("a")),
            reader(records::catalog(), QStringLiteral("reader"));
        a.open(data());
        reader.open(data());
        a.exec(QStringLiteral("INSERT INTO Tasks (Title, Status) VALUES ('first', 1)"));
        // A 100 ms busy timeout lets the commit give up quickly while the reader holds its lock.
        a.exec(QStringLiteral("PRAGMA busy_timeout=100"));
        TableDataset tasks(a, QStringLiteral("ETasks"), QStringLiteral("Tasks"));
        // Row locking is switched on for this dataset only.
        tasks.setRowLocking(true);
        tasks.open();
        // Setting a field in browse mode starts the edit itself.
        tasks.fieldByName(QStringLiteral("Title")).setValue(QStringLiteral("second"));
        // The reader's open transaction keeps its shared lock, so the writer cannot finish.
        reader.exec(QStringLiteral("BEGIN"));
        reader.scalar(QStringLiteral("SELECT count(*) FROM Tasks"));
        // The post fails as locked; the checks after it show the session and the edit as they were
        // before the post.
        QCOMPARE(errorCode([&] { tasks.post(); }), int(ErrLocked));
        QCOMPARE(a.transactionDepth(), 0);
        QCOMPARE(tasks.state(), DatasetState::Edit);
        QCOMPARE(tasks.fieldByName(QStringLiteral("Title")).asString(), QStringLiteral("second"));
        // Once the reader rolls back, it still sees the old title, so nothing from the failed post
        // reached the table.
        reader.exec(QStringLiteral("ROLLBACK"));
        QCOMPARE(reader.scalar(QStringLiteral("SELECT Title FROM Tasks")).toString(),
                 QStringLiteral("first"));
        // The same edit now commits with the value typed before the failure.
        tasks.post();
        // Run outside any transaction of the session, this insert must be stored on its own.
        a.exec(QStringLiteral("INSERT INTO Tasks (Title, Status) VALUES ('third', 1)"));
        a.close(); // anything still open would be rolled back here
        // The reader sees both titles, so neither the post nor the later insert was left inside an
        // open transaction.
        QCOMPARE(reader.scalar(QStringLiteral("SELECT group_concat(Title) FROM Tasks")).toString(),
                 QStringLiteral("second,third"));
    }

    // Checks that Database::Transaction objects nest into one transaction that is committed once
    // or not at all.
    void nestedTransactionsCommitOnceOrNotAtAll() {
        Database db(records::catalog());
        db.open(data());
        {
            Database::Transaction outer(db);
            {
                // inner is destroyed without commit, which abandons the whole transaction, outer
                // included.
                Database::Transaction inner(db);
                db.exec(QStringLiteral("INSERT INTO Tasks (Title, Status) VALUES ('inner', 1)"));
                // inner ends without commit: the whole transaction is lost
            }
            // outer's commit then fails as aborted, and its destruction leaves no transaction
            // open.
            QCOMPARE(errorCode([&] { outer.commit(); }), int(ErrAborted));
        }
        QCOMPARE(db.transactionDepth(), 0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM Tasks")).toInt(), 0);
        // A new transaction after the failed one commits normally, and its row is the only one
        // stored.
        Database::Transaction again(db);
        db.exec(QStringLiteral("INSERT INTO Tasks (Title, Status) VALUES ('again', 1)"));
        again.commit();
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM Tasks")).toInt(), 1);
    }

    // What goes with a deleted row (its journal row, say) commits with the delete or not at all.
    void workWithADeleteCommitsTogether_data() {
        // fails makes onDeleting throw after its own write; refusedBefore makes beforeDelete throw
        // before any deleting starts.
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("refusedBefore");
        QTest::newRow("succeeds") << false << false;
        QTest::newRow("fails") << true << false;
        QTest::newRow("refused before") << true << true;
    }
    void workWithADeleteCommitsTogether() {
        QFETCH(bool, fails);
        QFETCH(bool, refusedBefore);
        // The second session, other, checks at the end that the row lock was given back.
        Database db(records::catalog()), other(records::catalog(), QStringLiteral("other"));
        db.open(data());
        other.open(data());
        db.exec(QStringLiteral("INSERT INTO Projects (Title) VALUES ('gone'), ('next')"));
        // The task belongs to project 1, the row that remove deletes as the first record.
        db.exec(QStringLiteral("INSERT INTO Tasks (Title, Status, Project) VALUES ('t', 1, 1)"));
        TableDataset projects(db, QStringLiteral("EProjects"), QStringLiteral("Projects"));
        projects.setRowLocking(true);
        int rowsSeen = -1;
        // onDeleting runs while the project row still exists, so rowsSeen is 1, and its update of
        // Tasks shares the delete's transaction.
        projects.events.onDeleting = [&](Dataset& ds) {
            rowsSeen = db.scalar(QStringLiteral("SELECT count(*) FROM Projects WHERE ID = ?"),
                                 {ds.fieldByName(QStringLiteral("ID")).value()})
                           .toInt();
            db.exec(QStringLiteral("UPDATE Tasks SET Project = -1"));
            if (fails)
                throw EngineError(1000 + 19, QStringLiteral("refused"));
        };
        // In this row onDeleting never runs, so beforeDelete sets rowsSeen itself for the shared
        // check below.
        if (refusedBefore)
            projects.events.beforeDelete = [&](Dataset&) {
                rowsSeen = 1;
                throw EngineError(1000 + 19, QStringLiteral("refused"));
            };
        projects.open();
        // The error thrown by either event reaches the caller with its code; a successful remove
        // gives 0.
        QCOMPARE(errorCode([&] { projects.remove(); }), fails ? 1000 + 19 : 0);
        QCOMPARE(rowsSeen, 1);
        QCOMPARE(db.transactionDepth(), 0);
        // On failure both projects stay and the task keeps Project 1; on success only next remains
        // and the task has -1.
        QCOMPARE(db.scalar(QStringLiteral("SELECT group_concat(Title) FROM Projects")).toString(),
                 fails ? QStringLiteral("gone,next") : QStringLiteral("next"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT Project FROM Tasks")).toInt(), fails ? 1 : -1);
        // After a failure the record stays on the project it tried to delete; after success it
        // moves to the next.
        QCOMPARE(projects.fieldByName(QStringLiteral("Title")).asString(),
                 fails ? QStringLiteral("gone") : QStringLiteral("next"));
        // The row's lock is free again either way.
        TableDataset theirs(other, QStringLiteral("EProjects"), QStringLiteral("Projects"));
        theirs.setRowLocking(true);
        theirs.open();
        theirs.edit();
        QCOMPARE(theirs.state(), DatasetState::Edit);
    }

    void tooLongTextIsRefusedBeforeWriting() {
        Database db(records::catalog());
        db.open(data());
        TableDataset tasks(db, QStringLiteral("ETasks"), QStringLiteral("Tasks"));
        tasks.open();
        tasks.insert();
        // Title's limit is 80, so 81 characters must be refused before anything is written.
        tasks.fieldByName(QStringLiteral("Title")).setValue(QString(81, QLatin1Char('t')));
        tasks.fieldByName(QStringLiteral("Status")).setValue(1);
        try {
            tasks.post();
            QFAIL("an 81-character title was stored");
        } catch (const EngineError& e) {
            // The message names both the column and its limit.
            QCOMPARE(e.code(), int(ErrFieldTooLong));
            QVERIFY(e.message().contains(QStringLiteral("Title")));
            QVERIFY(e.message().contains(QStringLiteral("80")));
        }
        // Nothing is lost: the record is still being inserted and can be mended.
        QCOMPARE(tasks.state(), DatasetState::Insert);
        // Cut to 80 characters, the same record posts and stores exactly 80.
        tasks.fieldByName(QStringLiteral("Title")).setValue(QString(80, QLatin1Char('t')));
        tasks.post();
        QCOMPARE(db.scalar(QStringLiteral("SELECT length(Title) FROM Tasks")).toInt(), 80);
    }

    // Statements are kept prepared; none of that may change what a read sees or leave a lock.
    void keptStatementsStayCorrect() {
        Database db(records::catalog());
        db.open(data());
        // Parents by row: P1 and P4 are at the top, P2 is under P1 and P3 is under P2.
        const int parents[] = {0, 1, 2, 0};
        for (int i = 1; i <= 4; ++i)
            db.exec(QStringLiteral("INSERT INTO Projects (Title, Parent) VALUES (?, ?)"),
                    {QStringLiteral("P%1").arg(i), parents[i - 1]});
        // The same SELECT run again from inside its own row callback: a tree walk.
        const QString children =
            QStringLiteral("SELECT ID, Title FROM Projects WHERE Parent = ? ORDER BY ID");
        QStringList walk;
        // Each level runs the same SQL text while the outer run of it is still being read, so
        // every level needs its own state; the dots mark depth.
        std::function<void(qint64, int)> down = [&](qint64 parent, int depth) {
            db.select(children, {parent}, [&](const QSqlQuery& q) {
                walk << QString(depth, QLatin1Char('.')) + q.value(1).toString();
                down(q.value(0).toLongLong(), depth + 1);
            });
        };
        // Parent 0 selects the top level, since the ids start above 0.
        down(0, 0);
        QCOMPARE(walk, (QStringList{"P1", ".P2", "..P3", "P4"}));

        // More distinct statements than are kept: the oldest ones are prepared again.
        for (int i = 0; i < Database::kKeptStatements + 20; ++i)
            QCOMPARE(db.scalar(QStringLiteral("SELECT %1 + ?").arg(i), {1}).toInt(), i + 1);
        // This text was the first in the loop, so it is among the oldest and must still give the
        // right answer.
        QCOMPARE(db.scalar(QStringLiteral("SELECT 0 + ?"), {5}).toInt(), 5);

        // A failed run and a callback that throws leave nothing open behind them.
        QCOMPARE(errorCode([&] {
                     db.exec(QStringLiteral("INSERT INTO Projects (ID, Title) VALUES (?, ?)"),
                             {1, QStringLiteral("x")});
                 }),
                 int(ErrConstraint));
        // The callback's own exception passes out of select unchanged.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, db.select(children, {0}, [](const QSqlQuery&) {
            throw std::runtime_error("stop");
        }));
        // A SELECT handed to the caller and dropped half read does not stay in the session either.
        QSqlQuery half = db.exec(QStringLiteral("SELECT ID FROM Projects WHERE ID > ?"), {0});
        QVERIFY(half.next());
        half = QSqlQuery();
        Database other(records::catalog(), QStringLiteral("other"));
        other.open(data());
        // A zero timeout makes beginWrite fail at once if the half-read SELECT were still open in
        // the first session.
        other.exec(QStringLiteral("PRAGMA busy_timeout=0"));
        other.beginWrite();
        other.exec(QStringLiteral("UPDATE Projects SET Title = 'Q1' WHERE ID = 1"));
        other.commit();
        // And a kept statement sees the other session's write.
        QCOMPARE(db.scalar(QStringLiteral("SELECT Title FROM Projects WHERE ID = ?"), {1}).toString(),
                 QStringLiteral("Q1"));
    }

    // After an insert the record holds what a read of the row gives, whether or not it was read.
    void insertedRecordMatchesTheStoredRow_data() {
        // filter is set on the dataset before it opens; withDue says whether Due is typed; visible
        // says whether the new row passes the filter.
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("withDue");
        QTest::addColumn<bool>("visible");
        QTest::newRow("every column given") << QString() << true << true;
        QTest::newRow("a default applies") << QString() << false << true;
        QTest::newRow("outside the filter") << QStringLiteral("Status = 2") << true << false;
    }
    void insertedRecordMatchesTheStoredRow() {
        QFETCH(QString, filter);
        QFETCH(bool, withDue);
        QFETCH(bool, visible);
        Database db(records::catalog());
        db.open(data());
        TableDataset tasks(db, QStringLiteral("ETasks"), QStringLiteral("Tasks"));
        tasks.setFilter(filter);
        tasks.open();
        tasks.insert();
        // Priority is typed as a text and EstComplDate as a QDate, so the record's values and
        // types must become what a read of the stored row gives.
        const QList<std::pair<const char*, QVariant>> values{
            {"Title", QStringLiteral("Ship it")},
            {"Status", 1},
            {"Priority", QStringLiteral("3")},
            {"Description", QStringLiteral("line one\nline two")},
            {"Project", -1},
            {"AssignedTo", 2},
            {"EstComplDate", QDate(2026, 3, 1)},
            {"Working", 0},
            {"RequestedBy", 1}};
        for (const auto& [name, value] : values)
            tasks.fieldByName(QString::fromLatin1(name)).setValue(value);
        // Without Due, the column's default applies and must show in the record after the post.
        if (withDue)
            tasks.fieldByName(QStringLiteral("Due")).setValue(QDate(1899, 12, 30));
        tasks.post();
        // A row with Status 1 falls outside the filter Status = 2, so after the post there is no
        // current record.
        QCOMPARE(tasks.hasRecord(), visible);
        if (!visible)
            return;
        QStringList held;
        // Each field is written as name=value/type, so a value of the wrong type fails the
        // comparison even when its text matches.
        for (Field* f : tasks.fields())
            held << f->name() + QLatin1Char('=') + f->value().toString() + QLatin1Char('/') +
                        QString::fromLatin1(f->value().typeName());
        // A second dataset reads the same row fresh from the table for comparison.
        TableDataset again(db, QStringLiteral("again"), QStringLiteral("Tasks"));
        again.open();
        QVERIFY(again.locate(QStringLiteral("ID"), tasks.fieldByName(QStringLiteral("ID")).value()));
        QStringList read;
        for (Field* f : again.fields())
            read << f->name() + QLatin1Char('=') + f->value().toString() + QLatin1Char('/') +
                        QString::fromLatin1(f->value().typeName());
        QCOMPARE(held, read);
        // The cursor goes on from the new row as from one it had read.
        tasks.insert();
        tasks.fieldByName(QStringLiteral("Title")).setValue(QStringLiteral("Second"));
        tasks.fieldByName(QStringLiteral("Status")).setValue(1);
        tasks.post();
        // prior from the second new row reaches the first, as it would between rows that had been
        // read.
        tasks.prior();
        QCOMPARE(tasks.fieldByName(QStringLiteral("Title")).asString(), QStringLiteral("Ship it"));
    }

    void heldDetailsCatchUp() {
        Database db(records::catalog());
        db.open(data());
        TableDataset projects(db, QStringLiteral("EProjects"), QStringLiteral("Projects"));
        TableDataset history(db, QStringLiteral("EProjectActivity"), QStringLiteral("ProjectActivity"));
        history.setMaster(projects, QStringLiteral("ID"), QStringLiteral("ID"));
        projects.open();
        history.open();
        // Each new project gets a journal row with its ID, written after the post and once the
        // project has its id.
        auto addProject = [&](const QString& title) {
            projects.insert();
            projects.fieldByName(QStringLiteral("Title")).setValue(title);
            projects.post();
            db.exec(QStringLiteral("INSERT INTO ProjectActivity (ID, User, ChangeType) VALUES (?, 1, 'I')"),
                    {projects.fieldByName(QStringLiteral("ID")).value()});
        };
        {
            // While held, history does not follow projects; it catches up to the current project
            // when held is destroyed at the end of the block.
            const Dataset::DetailsHeld held(projects);
            addProject(QStringLiteral("A"));
            addProject(QStringLiteral("B"));
            QVERIFY(history.isEmpty()); // still where it was before the hold
        }
        // After the hold, history follows the current project, the last one added.
        QCOMPARE(history.fieldByName(QStringLiteral("ID")).value(),
                 projects.fieldByName(QStringLiteral("ID")).value());
        // Moving to the first project moves history with it as usual.
        projects.first();
        QCOMPARE(history.fieldByName(QStringLiteral("ID")).value(),
                 projects.fieldByName(QStringLiteral("ID")).value());
    }

    // Each text is parsed three ways: as a date, as a timestamp and as a date number.
    void storedDateTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDateTime>("stamp");
        QTest::newRow("date") << "2024-02-29" << QDate(2024, 2, 29)
                              << QDateTime(QDate(2024, 2, 29), QTime(0, 0));
        // A day the calendar does not have gives null results, not a nearby day.
        QTest::newRow("no such day") << "2023-02-29" << QDate() << QDateTime();
        QTest::newRow("zero date") << "1899-12-30" << QDate(1899, 12, 30)
                                   << QDateTime(QDate(1899, 12, 30), QTime(0, 0));
        // A stamp text yields its date part as the date and the full time, milliseconds included,
        // as the timestamp.
        QTest::newRow("stamp") << "2026-12-16 23:59:58.123" << QDate(2026, 12, 16)
                               << QDateTime(QDate(2026, 12, 16), QTime(23, 59, 58, 123));
        // Milliseconds are optional; without them the time has 0 ms.
        QTest::newRow("stamp without ms")
            << "2026-12-16 07:05:03" << QDate(2026, 12, 16) << QDateTime(QDate(2026, 12, 16), QTime(7, 5, 3));
        // Letters where digits belong and a text too short for a date both give null results.
        QTest::newRow("letters") << "20x6-12-16" << QDate() << QDateTime();
        QTest::newRow("short") << "2026-12" << QDate() << QDateTime();
    }
    void storedDateTexts() {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QFETCH(QDateTime, stamp);
        QCOMPARE(dateFromSql(text), date);
        QCOMPARE(timestampFromSql(text), stamp);
        // For the null rows this compares against the number for no date, which dateNumbers shows
        // is 0.
        QCOMPARE(dateNumberFromSql(text), toDateTimeNumber(date));
    }

    // Day numbers count from the zero date: the next day is 1.0, and 0.0 stands for no date.
    void dateNumbers_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<double>("number");
        QTest::newRow("epoch+1") << QDate(1899, 12, 31) << 1.0;
        QTest::newRow("y2k") << QDate(2000, 1, 1) << 36526.0;
        QTest::newRow("no date") << QDate() << 0.0;
    }
    void dateNumbers() {
        QFETCH(QDate, date);
        QFETCH(double, number);
        QCOMPARE(toDateTimeNumber(date), number);
        // The conversion must hold both ways, so 0.0 reads back as a null date.
        QCOMPARE(dateFromNumber(number), date);
    }
};

// QTEST_GUILESS_MAIN builds main on a QCoreApplication with no GUI and runs every private slot
// above as a test.
QTEST_GUILESS_MAIN(TstEngine)
#include "tst_engine.moc"
