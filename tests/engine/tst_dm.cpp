// The data module without windows: first start, the query helper, database creation, start-up
// failures, and other processes on the same database.
#include "support/TestFolder.h"

#include "dm/AppContext.h"
#include "engine/Database.h"
#include "records/Tables.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using engine::EngineError;

// Starts the peer program holding the task's row lock; true once it says it holds it.
static bool peerHoldsTask(QProcess& peer, const TestFolder& f, qint64 id) {
    // The peer program's "lock" mode takes the row lock of task id in the given data folder,
    // prints a line and keeps running, holding the lock until it is killed.
    peer.start(peerProgram(), {QStringLiteral("lock"), f.dataFolder(), QString::number(id)});
    // Waits up to 10 seconds for the first output line; only "locked" counts as success.
    return peer.waitForStarted() && peer.waitForReadyRead(10000) && peer.readLine().trimmed() == "locked";
}

class TstDm : public QObject {
    Q_OBJECT

    static QString firstStartMessage(const QString& login) {
        // The expected first-start text with the login put in.
        return QStringLiteral("There are no users in the database so the current account (") + login +
               QStringLiteral(
                   ") has been made a Vorrel administrator.  Use the Users option on the Administration menu "
                   "to manage Administrators and Users.");
    }

  private slots:
    // The start signs the login in only as a stored, enabled user, matched letter for letter.
    void signInTakesEnabledUsersOnly_data() {
        // A user of -1 means the sign-in is refused; an empty refusal means it succeeds.
        QTest::addColumn<QString>("login");
        QTest::addColumn<qint64>("user");
        QTest::addColumn<QString>("refusal");
        // The count of 3 matches the three users created below.
        const QString unknown = QStringLiteral(
            " has not been established as a Vorrel user.  Please contact your Vorrel administrator. "
            "(Total user count: 3)");
        const QString disabled = QStringLiteral(
            " is not enabled in the Vorrel database.  Please contact your Vorrel administrator.");
        QTest::newRow("enabled") << "alice" << qint64(1) << QString();
        QTest::newRow("project administrator") << "carol" << qint64(3) << QString();
        QTest::newRow("disabled") << "bob" << qint64(-1) << QStringLiteral("User bob") + disabled;
        // A login that differs only in letter case is refused as unknown: the match is
        // case-sensitive.
        QTest::newRow("other letter case") << "Alice" << qint64(-1) << QStringLiteral("User Alice") + unknown;
        QTest::newRow("unknown") << "zoe" << qint64(-1) << QStringLiteral("User zoe") + unknown;
    }
    void signInTakesEnabledUsersOnly() {
        QFETCH(QString, login);
        QFETCH(qint64, user);
        QFETCH(QString, refusal);
        TestFolder f;
        // Users get ids 1, 2, 3 in this order; fields not given keep their defaults.
        createDatabaseWith(f, {{.login = QStringLiteral("alice"), .administrator = 1},
                               {.login = QStringLiteral("bob"), .enabled = 0, .administrator = 1},
                               {.login = QStringLiteral("carol"), .projectAdmin = 1}});
        AppContext app;
        // Collects every message the data module shows; the last check shows a refusal is returned
        // to the caller, not shown.
        RecordingHost host(app.data());
        QVERIFY(app.data().DataModuleCreate());
        // signIn returns the refusal text, or nothing when the login is signed in.
        const std::optional<QString> said = app.signIn(login);
        QCOMPARE(said.value_or(QString()), refusal);
        QCOMPARE(app.session().signedIn(), user >= 0);
        QCOMPARE(app.session().user.id, user);
        // Every journal row from now on names the signed-in user; a refused login names nobody.
        QCOMPARE(app.data().CurrentUserID, user);
        if (user >= 0) {
            QCOMPARE(app.session().login, login);
            QCOMPARE(app.session().user.administrator, login == QLatin1String("alice"));
            QCOMPARE(app.session().user.projectAdmin, login == QLatin1String("carol"));
            // EUsers is left on the signed-in user's row.
            QCOMPARE(app.data().EUsers.fieldByName(QStringLiteral("ID")).asInteger(), user);
        }
        QVERIFY(host.messages.isEmpty());
    }

    void firstStartMakesOneAdministrator() {
        // The folder's login is the account the start sees.
        TestFolder f(QStringLiteral("grace"));
        QDir(f.dataFolder()).removeRecursively(); // a new installation has no Data folder at all
        {
            RecordingHost host;
            Tdm1 dm;
            host.watch(dm);
            QVERIFY(dm.DataModuleCreate());
            QCOMPARE(host.messages, QStringList{firstStartMessage(QStringLiteral("grace"))});
            QCOMPARE(dm.firstAdministrator(), QStringLiteral("grace"));
            QVERIFY(dm.ETasks.active() && dm.EUsers.active() && dm.EProjects.active());
        }
        // Enabled, Administrator and ProjectAdmin are concatenated, so "111" means all three are
        // set.
        QCOMPARE(
            columnOn(f, QStringLiteral(
                            "SELECT Username || '|' || DisplayName || '|' || Enabled || Administrator || "
                            "ProjectAdmin FROM Users")),
            QStringList{"grace|grace|111"});
        // The first start also writes the four status descriptions.
        QCOMPARE(
            columnOn(f, QStringLiteral(
                            "SELECT StatusCode || '=' || Description FROM StatusDescs ORDER BY StatusCode")),
            (QStringList{"0=Deleted", "1=Incomplete", "2=Complete", "3=On Hold"}));
        // The next start, by anyone, finds users and changes nothing.
        f.setLogin(QStringLiteral("henry"));
        RecordingHost host;
        Tdm1 dm;
        host.watch(dm);
        QVERIFY(dm.DataModuleCreate());
        QVERIFY(host.messages.isEmpty());
        // Still one user: the second login is neither added nor made administrator.
        QCOMPARE(columnOn(f, QStringLiteral("SELECT count(*) FROM Users")), QStringList{"1"});
    }

    // Status rows are filled only on a start that finds no users; a row already there keeps its
    // description.
    void statusRowsOnlyWithFirstUser_data() {
        QTest::addColumn<bool>("usersEmpty");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no users: missing rows added, existing kept")
            << true << QStringList{"0=Deleted", "1=Open", "2=Complete", "3=On Hold"};
        QTest::newRow("users exist: nothing added") << false << QStringList{"1=Open"};
    }
    void statusRowsOnlyWithFirstUser() {
        QFETCH(bool, usersEmpty);
        QFETCH(QStringList, expected);
        TestFolder f;
        createDatabaseWith(f, {});
        // Leaves only status 1, renamed to Open, so the start has rows to add and one to keep.
        execOn(f, QStringLiteral("DELETE FROM StatusDescs WHERE StatusCode <> 1"));
        execOn(f, QStringLiteral("UPDATE StatusDescs SET Description = 'Open'"));
        if (!usersEmpty)
            execOn(f, QStringLiteral("INSERT INTO Users (Username, Enabled) VALUES ('someone', 1)"));
        RecordingHost host;
        Tdm1 dm;
        host.watch(dm);
        QVERIFY(dm.DataModuleCreate());
        QCOMPARE(
            columnOn(f, QStringLiteral(
                            "SELECT StatusCode || '=' || Description FROM StatusDescs ORDER BY StatusCode")),
            expected);
        // The one message is the first-start message shown when no users exist.
        QCOMPARE(host.messages.size(), usersEmpty ? 1 : 0);
    }

    void runQueryOpensOnlySelects() {
        TestFolder f;
        createDatabaseWith(f, {{QStringLiteral("alice")}, {QStringLiteral("bob")}});
        RecordingHost host;
        Tdm1 dm;
        host.watch(dm);
        QVERIFY(dm.DataModuleCreate());
        // Leading whitespace and lowercase still count as a select, which opens EQuery as a
        // dataset.
        dm.RunQuery(QStringLiteral("  \n select Username from Users order by Username"));
        QVERIFY(dm.EQuery.active());
        QCOMPARE(dm.EQuery.recordCount(), 2);
        // Field lookup works in a different letter case from the column name.
        QCOMPARE(dm.EQuery.fieldByName(QStringLiteral("USERNAME")).asString(), QStringLiteral("alice"));
        // Other statements are executed and leave EQuery closed.
        dm.RunQuery(QStringLiteral("UPDATE Users SET DisplayName = 'x'"));
        QVERIFY(!dm.EQuery.active());
        QCOMPARE(columnOn(f, QStringLiteral("SELECT DISTINCT DisplayName FROM Users")), QStringList{"x"});
        dm.RunQuery(QStringLiteral("delete from Users where Username = 'bob'"));
        QCOMPARE(columnOn(f, QStringLiteral("SELECT count(*) FROM Users")), QStringList{"1"});
        // Errors reach the caller with their codes.
        try {
            // Reading a table that does not exist throws instead of being shown.
            dm.RunQuery(QStringLiteral("SELECT * FROM Nowhere"));
            QFAIL("no error");
        } catch (const EngineError& e) {
            QCOMPARE(e.code(), int(engine::ErrNoSuchTable));
        }
    }

    void createLocalDatabaseEmptiesAnExistingOne() {
        TestFolder f;
        createDatabaseWith(f, {{QStringLiteral("alice")}});
        execOn(f, QStringLiteral("INSERT INTO Tasks (Title, Status) VALUES ('t', 1)"));
        execOn(f, QStringLiteral("INSERT INTO Projects (Title) VALUES ('p')"));
        execOn(f, QStringLiteral("INSERT INTO Views VALUES (1, 'v', NULL)"));
        RecordingHost host;
        Tdm1 dm;
        host.watch(dm);
        // Runs on an existing database holding rows in several tables.
        dm.CreateLocalDatabase();
        QVERIFY2(host.messages.isEmpty(), qPrintable(host.messages.join('\n')));
        QVERIFY(!dm.EDBDatabase1.isOpen());
        QStringList counts;
        // Counts every table in catalog order, which the expected list follows.
        for (const engine::TableDef& t : records::catalog().tables)
            counts << columnOn(f, QStringLiteral("SELECT '%1:' || count(*) FROM %1").arg(t.name));
        QCOMPARE(counts, (QStringList{"Tasks:0", "Activity:0", "ProjectActivity:0", "Predecessors:0",
                                      "Projects:0", "Users:0", "StatusDescs:0", "Views:0", "Templates:0"}));
    }

    void createLocalDatabaseRefusedWhileAnotherCopyRuns() {
        TestFolder f;
        createDatabaseWith(f, {{QStringLiteral("alice")}});
        execOn(f, QStringLiteral("INSERT INTO Tasks (Title, Status) VALUES ('keep me', 1)"));
        // A second connection on the same folder stands for another running copy.
        engine::Database other(records::catalog(), QStringLiteral("other copy"));
        other.open(f.dataFolder());
        RecordingHost host;
        Tdm1 dm;
        host.watch(dm);
        dm.CreateLocalDatabase();
        QCOMPARE(host.messages.value(0),
                 QStringLiteral("Cannot create database Vorrel, another user has the database open already"));
        QCOMPARE(host.messages.value(1),
                 QStringLiteral("Cannot open table Tasks, another user has the table open already"));
        QCOMPARE(host.messages.size(),
                 3); // and the engine's own words when the first table cannot be created
        // The other connection still reads the row, so nothing was emptied.
        QCOMPARE(other.scalar(QStringLiteral("SELECT Title FROM Tasks")).toString(),
                 QStringLiteral("keep me"));
    }

    void startupProblemsNameTheFileAndKeepIt_data() {
        QTest::addColumn<QByteArray>("content");
        // Plain text repeated to a little over a kilobyte.
        QTest::newRow("not a database") << QByteArray("These are my notes, not a database.\n").repeated(40);
        // The 16-byte length keeps the terminating NUL of the SQLite header string, followed by
        // 2000 bytes of 0xff.
        QTest::newRow("damaged header") << QByteArray("SQLite format 3\0", 16) + QByteArray(2000, '\xff');
    }
    void startupProblemsNameTheFileAndKeepIt() {
        QFETCH(QByteArray, content);
        TestFolder f;
        // The bad file is written where the database belongs, before any start.
        QFile file(f.databaseFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        RecordingHost host;
        Tdm1 dm;
        host.watch(dm);
        QVERIFY(!dm.DataModuleCreate());
        QCOMPARE(host.messages.size(), 1);
        QVERIFY2(host.messages.first().contains(f.databaseFile()), qPrintable(host.messages.first()));
        // The message names the database file and is shown as an error.
        QCOMPARE(host.kinds.first(), MessageKind::Error);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is left exactly as written.
        QCOMPARE(file.readAll(), content);
    }

    void unusableDataFolder() {
        TestFolder f;
        QDir(f.dataFolder()).removeRecursively();
        // A regular file at the Data folder's path.
        QFile blocker(f.dataFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        RecordingHost host;
        Tdm1 dm;
        host.watch(dm);
        QVERIFY(!dm.DataModuleCreate());
        QCOMPARE(host.messages.size(), 1);
        QVERIFY2(host.messages.first().contains(f.dataFolder()), qPrintable(host.messages.first()));
    }

    void readOnlyDatabaseIsReported() {
        // Permission bits do not stop the root user, so the test has nothing to check there.
        if (geteuid() == 0)
            QSKIP("root may write anywhere");
        TestFolder f;
        createDatabaseWith(f, {{QStringLiteral("alice")}});
        // Read and enter only, so nothing in the folder can be created or written.
        QFile::setPermissions(f.dataFolder(), QFile::ReadOwner | QFile::ExeOwner);
        RecordingHost host;
        Tdm1 dm;
        host.watch(dm);
        const bool opened = dm.DataModuleCreate();
        // Restored before the checks: a failing QVERIFY returns at once, and the folder must be
        // writable again to be removed.
        QFile::setPermissions(f.dataFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!opened);
        // value(0) gives an empty string when no message was shown, so the check fails instead of
        // reading past the list.
        QVERIFY2(host.messages.value(0).contains(f.databaseFile()), qPrintable(host.messages.value(0)));
    }

    void movedProgramFolderKeepsWorking() {
        TestFolder f;
        createDatabaseWith(f, {{QStringLiteral("alice")}});
        execOn(f, QStringLiteral("INSERT INTO Tasks (Title, Status) VALUES ('travels along', 1)"));
        const QString moved = f.programFolder() + QStringLiteral("-moved");
        // Moves the whole program folder after the database was made.
        QVERIFY(QDir().rename(f.programFolder(), moved));
        f.setProgramFolder(moved);
        RecordingHost host;
        Tdm1 dm;
        host.watch(dm);
        QVERIFY(dm.DataModuleCreate());
        QVERIFY(host.messages.isEmpty());
        QCOMPARE(dm.ETasks.fieldByName(QStringLiteral("Title")).asString(), QStringLiteral("travels along"));
        // The database is opened from the moved location.
        QVERIFY(dm.EDBDatabase1.filePath().startsWith(moved));
        // Closed before the folder is renamed back for cleanup.
        dm.EDBDatabase1.close();
        QVERIFY(QDir().rename(moved, f.programFolder()));
    }

    void taskLockHeldByAnotherProcessUntilItDies() {
        TestFolder f;
        createDatabaseWith(f, {{QStringLiteral("alice")}});
        execOn(f, QStringLiteral("INSERT INTO Tasks (Title, Status) VALUES ('contested', 1)"));
        QProcess peer;
        // The peer now holds the lock of task 1.
        QVERIFY(peerHoldsTask(peer, f, 1));

        RecordingHost host;
        Tdm1 dm;
        host.watch(dm);
        QVERIFY(dm.DataModuleCreate());
        QVERIFY(dm.ETasks.locate(QStringLiteral("ID"), 1));
        // Editing a row another process holds shows the locked message once, without throwing, and
        // leaves the dataset browsing with the old value.
        dm.ETasks.fieldByName(QStringLiteral("Title")).setValue(QStringLiteral("mine now"));
        QCOMPARE(host.messages, QStringList{QString::fromLatin1(Tdm1::kTaskLockedMessage)});
        QCOMPARE(dm.ETasks.state(), engine::DatasetState::Browse);
        QCOMPARE(dm.ETasks.fieldByName(QStringLiteral("Title")).asString(), QStringLiteral("contested"));

        ::kill(pid_t(peer.processId()), SIGKILL);
        // SIGKILL gives the peer no chance to release the lock; the edit below succeeds anyway.
        QVERIFY(peer.waitForFinished(10000));
        dm.ETasks.fieldByName(QStringLiteral("Title")).setValue(QStringLiteral("mine now"));
        QCOMPARE(dm.ETasks.state(), engine::DatasetState::Edit);
        dm.ETasks.post();
        // Still the one earlier message: the second edit and the post succeed silently.
        QCOMPARE(host.messages.size(), 1);
        QCOMPARE(columnOn(f, QStringLiteral("SELECT Title FROM Tasks")), QStringList{"mine now"});
    }

    // A lock file that is a link (to a file of whoever starts next, or to nothing) or no file at all
    // stops the start with a message, and the file it leads to keeps its contents and permissions.
    void plantedLockFileStopsTheStart_data() {
        // Each kind is planted both beside an existing database and before a first start.
        QTest::addColumn<QString>("planted");
        QTest::addColumn<bool>("existingDatabase");
        for (bool existing : {true, false}) {
            // First-start rows get a suffix so every row name differs.
            const char* when = existing ? "" : ", first start";
            QTest::newRow(qPrintable(QStringLiteral("link to a file%1").arg(when))) << "link" << existing;
            QTest::newRow(qPrintable(QStringLiteral("link to nothing%1").arg(when)))
                << "dangling" << existing;
            QTest::newRow(qPrintable(QStringLiteral("folder%1").arg(when))) << "folder" << existing;
        }
    }
    void plantedLockFileStopsTheStart() {
        QFETCH(QString, planted);
        QFETCH(bool, existingDatabase);
        TestFolder f;
        if (existingDatabase)
            createDatabaseWith(f, {{QStringLiteral("alice")}});
        // The lock file lives beside the database in the Data folder.
        const QString lockFile = f.dataFolder() + QStringLiteral("/Vorrel.lck");
        // Removed so a link or folder can take its place.
        QFile::remove(lockFile);
        // A file outside the program folder, created only for the "link" kind.
        const QString victim = f.programFolder() + QStringLiteral("/../private-notes");
        const QByteArray content("mine alone\n");
        if (planted == QLatin1String("link")) {
            QFile file(victim);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
            file.close();
            // A known mode, so the later check can show it unchanged.
            QCOMPARE(::chmod(QFile::encodeName(victim).constData(), 0600), 0);
        }
        // The folder kind makes a directory at the lock path; the others make a link, dangling
        // when its target was not created.
        if (planted == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(lockFile));
        else
            QVERIFY(QFile::link(victim, lockFile));

        RecordingHost host;
        Tdm1 dm;
        host.watch(dm);
        QVERIFY(!dm.DataModuleCreate());
        // Exactly one message, naming both the lock file and the database.
        QCOMPARE(host.messages,
                 QStringList{
                     QStringLiteral("The lock file %1 is a symbolic link or not a regular file, so Vorrel "
                                    "does not use it. Ask your administrator to remove it.\n\nDatabase: %2")
                         .arg(lockFile, f.databaseFile())});
        QCOMPARE(host.kinds, QList<MessageKind>{MessageKind::Error});
        // A first start creates no database; an existing one stays.
        QCOMPARE(QFileInfo::exists(f.databaseFile()), existingDatabase);
        if (planted == QLatin1String("link")) {
            QFile file(victim);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), content);
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(victim).constData(), &st), 0);
            // Masks the file type bits off and compares the permission bits.
            QCOMPARE(int(st.st_mode & 07777), 0600);
        } else if (planted == QLatin1String("dangling")) {
            // The start did not create the file the dangling link points at.
            QVERIFY(!QFileInfo::exists(victim));
        }
    }

    // Copies that lock different files no longer exclude each other: once the lock file has been
    // deleted and made anew, every copy started before refuses to edit, with the reason.
    void replacedLockFileRefusesEditsInEveryCopy() {
        // The peer holds task 1 and this copy starts; then the lock file is deleted and made anew.
        TestFolder f;
        createDatabaseWith(f, {{QStringLiteral("alice")}});
        execOn(f, QStringLiteral("INSERT INTO Tasks (Title, Status) VALUES ('held', 1), ('free', 1)"));
        QProcess peer;
        QVERIFY(peerHoldsTask(peer, f, 1));
        RecordingHost host;
        Tdm1 dm;
        host.watch(dm);
        QVERIFY(dm.DataModuleCreate());

        const QString lockFile = f.dataFolder() + QStringLiteral("/Vorrel.lck");
        QVERIFY(QFile::remove(lockFile));
        QFile fresh(lockFile);
        QVERIFY(fresh.open(QIODevice::WriteOnly));
        fresh.close();

        const QString refusal =
            QStringLiteral(
                "The lock file %1 has been deleted or replaced since Vorrel started, so Vorrel can no "
                "longer keep two users from changing the same record. Nothing can be changed until "
                "every copy of Vorrel using this database has been closed and started again.")
                .arg(lockFile);
        // Task 1 is held by the peer and task 2 is free; both are refused in the same way.
        for (qint64 id : {1, 2}) {
            QVERIFY(dm.ETasks.locate(QStringLiteral("ID"), id));
            // Kept to show the refused edit leaves the value as it was.
            const QString before = dm.ETasks.fieldByName(QStringLiteral("Title")).asString();
            try {
                dm.ETasks.fieldByName(QStringLiteral("Title")).setValue(QStringLiteral("mine"));
                QFAIL("the edit was allowed");
            } catch (const EngineError& e) {
                QCOMPARE(e.code(), int(engine::ErrLockFailed));
                QCOMPARE(e.message(), refusal);
            }
            QCOMPARE(dm.ETasks.state(), engine::DatasetState::Browse);
            QCOMPARE(dm.ETasks.fieldByName(QStringLiteral("Title")).asString(), before);
        }
        QCOMPARE(host.messages, QStringList()); // not taken for another user's edit

        // Asks the peer to try an edit of task 2; it answers "refused " followed by the same text,
        // so the copy started earlier also refuses.
        peer.write("2\n");
        QVERIFY(peer.waitForReadyRead(10000));
        QCOMPARE(QString::fromLocal8Bit(peer.readLine().trimmed()), QStringLiteral("refused ") + refusal);
        ::kill(pid_t(peer.processId()), SIGKILL);
        QVERIFY(peer.waitForFinished(10000));
        // Neither title changed.
        QCOMPARE(columnOn(f, QStringLiteral("SELECT Title FROM Tasks ORDER BY ID")),
                 (QStringList{"held", "free"}));
    }

    // A lock the system refuses is not another user's edit: its own reason reaches the user.
    void lockFailureIsReportedAsSuch() {
        TestFolder f;
        createDatabaseWith(f, {{QStringLiteral("alice")}});
        // Far enough below zero that the row's lock byte would lie before the file's start.
        const qint64 id = -(qint64(1) << 40) - 100;
        // The id is passed as a bound parameter.
        execOn(f, QStringLiteral("INSERT INTO Tasks (ID, Title, Status) VALUES (?, 'odd', 1)"), {id});
        RecordingHost host;
        Tdm1 dm;
        host.watch(dm);
        QVERIFY(dm.DataModuleCreate());
        QVERIFY(dm.ETasks.locate(QStringLiteral("ID"), id));
        // The system's refusal is thrown with its own reason, the text for EINVAL, instead of the
        // locked-by-another-user message; nothing is shown and the dataset stays browsing.
        try {
            dm.ETasks.fieldByName(QStringLiteral("Title")).setValue(QStringLiteral("changed"));
            QFAIL("the edit was allowed");
        } catch (const EngineError& e) {
            QCOMPARE(e.code(), int(engine::ErrLockFailed));
            QCOMPARE(e.message(), QStringLiteral("Cannot take a lock in the lock file %1: %2")
                                      .arg(f.dataFolder() + QStringLiteral("/Vorrel.lck"),
                                           QString::fromLocal8Bit(strerror(EINVAL))));
        }
        QCOMPARE(host.messages, QStringList());
        QCOMPARE(dm.ETasks.state(), engine::DatasetState::Browse);
    }

    // The schema is created in one transaction: a creation that fails partway leaves no table, so
    // the next start sees an empty file and creates everything, instead of a half database.
    void schemaIsCreatedWholeOrNotAtAll() {
        TestFolder f;
        {
            // The scope closes this connection before the data module starts.
            engine::Database db(records::catalog(), QStringLiteral("blocker"));
            db.create(f.dataFolder());
            // A view where a table is to go: dropping it as a table fails, and so does the creation.
            db.exec(QStringLiteral("CREATE VIEW Views AS SELECT 1 AS x"));
        }
        RecordingHost host;
        {
            Tdm1 dm;
            host.watch(dm);
            dm.CreateLocalDatabase();
        }
        // One message, naming the table whose creation failed.
        QCOMPARE(host.messages.size(), 1);
        QVERIFY2(host.messages.first().contains(QStringLiteral("Views")), qPrintable(host.messages.first()));
        // Only the view remains: the tables created before Views in catalog order, seven of them,
        // were rolled back with the rest.
        QCOMPARE(columnOn(f, QStringLiteral("SELECT type || ' ' || name FROM sqlite_master ORDER BY name")),
                 QStringList{QStringLiteral("view Views")});
    }

    void concurrentWritersAllSucceed() {
        TestFolder f;
        createDatabaseWith(f, {{QStringLiteral("alice")}});
        // Each of four writers, three peers and this process, inserts this many tasks.
        const int perWriter = 150;
        QList<QProcess*> writers;
        for (const QString& tag : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
            // Parented to the test object, which deletes the processes.
            auto* p = new QProcess(this);
            p->start(peerProgram(),
                     {QStringLiteral("write"), f.dataFolder(), tag, QString::number(perWriter)});
            writers << p;
        }
        // This process writes at the same time, through the data module.
        RecordingHost host;
        Tdm1 dm;
        host.watch(dm);
        QVERIFY(dm.DataModuleCreate());
        for (int i = 0; i < perWriter; ++i) {
            dm.ETasks.insert();
            dm.ETasks.fieldByName(QStringLiteral("Title")).setValue(QStringLiteral("D %1").arg(i));
            dm.ETasks.fieldByName(QStringLiteral("Status")).setValue(1);
            dm.ETasks.post();
        }
        for (QProcess* p : writers) {
            // Waits up to two minutes per writer; a nonzero exit reports the peer's error output.
            QVERIFY(p->waitForFinished(120000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            QCOMPARE(p->readAllStandardOutput().trimmed(), QByteArray("done"));
        }
        // 4 × 150 = 600 tasks: no insert was lost to the concurrent writes.
        QCOMPARE(columnOn(f, QStringLiteral("SELECT count(*) FROM Tasks")),
                 QStringList{QString::number(4 * perWriter)});
        // Each peer journals its own inserts, and so does the data module.
        QCOMPARE(columnOn(f, QStringLiteral("SELECT count(*) FROM Activity")),
                 QStringList{QString::number(4 * perWriter)});
        QVERIFY(host.messages.isEmpty());
    }

    // Two copies started at once on an empty program folder: one creates the database, the other
    // waits for it, and the login becomes the only administrator.
    void twoCopiesStartOnAnEmptyFolder() {
        TestFolder f;
        QDir(f.dataFolder()).removeRecursively();
        QList<QProcess*> copies;
        for (int i = 0; i < 2; ++i) {
            auto* p = new QProcess(this);
            // The peer's "start" mode runs a start in the program folder as the given login.
            p->start(peerProgram(), {QStringLiteral("start"), f.programFolder(), QStringLiteral("alice")});
            copies << p;
        }
        QStringList shown;
        for (QProcess* p : copies) {
            QVERIFY(p->waitForFinished(60000));
            const QStringList lines =
                QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QVERIFY2(p->exitCode() == 0, qPrintable(lines.join(QLatin1Char('\n'))));
            QCOMPARE(lines.value(0), QStringLiteral("started"));
            // Only the lines after "started" are messages.
            shown << lines.mid(1);
        }
        // Across both copies the first-start message appears once.
        QCOMPARE(shown, QStringList{firstStartMessage(QStringLiteral("alice"))});
        QCOMPARE(columnOn(f, QStringLiteral("SELECT Username || Administrator FROM Users")),
                 QStringList{"alice1"});
        // Four status rows, not a second set.
        QCOMPARE(columnOn(f, QStringLiteral("SELECT count(*) FROM StatusDescs")), QStringList{"4"});
    }

    // A save that cannot commit because another copy holds the file is undone: the session is left
    // clean, the edit stays open, and the next save and its journal row survive a restart.
    void busyCommitThenLaterEditsSurviveARestart() {
        TestFolder f;
        createDatabaseWith(f, {{QStringLiteral("alice")}});
        execOn(f, QStringLiteral("INSERT INTO Tasks (Title, Status) VALUES ('draft', 1)"));
        {
            RecordingHost host;
            Tdm1 dm;
            host.watch(dm);
            QVERIFY(dm.DataModuleCreate());
            // A signed-in user, so the saves are journaled.
            dm.CurrentUserID = 1;
            // A short busy wait, so the blocked commit gives up quickly.
            dm.EDBDatabase1.exec(QStringLiteral("PRAGMA busy_timeout=100"));
            QVERIFY(dm.ETasks.locate(QStringLiteral("ID"), 1));
            dm.ETasks.fieldByName(QStringLiteral("Title")).setValue(QStringLiteral("first try"));
            engine::Database reader(records::catalog(), QStringLiteral("reader"));
            reader.open(f.dataFolder());
            // An open transaction that has read from the file keeps the commit from finishing.
            reader.exec(QStringLiteral("BEGIN"));
            reader.scalar(QStringLiteral("SELECT count(*) FROM Tasks"));
            try {
                dm.ETasks.post();
                QFAIL("the busy commit was not reported");
            } catch (const EngineError& e) {
                QCOMPARE(e.code(), int(engine::ErrLocked));
            }
            // The failed save leaves no transaction open, and the dataset stays in Edit with the
            // edited value, ready to save again.
            QCOMPARE(dm.EDBDatabase1.transactionDepth(), 0);
            QCOMPARE(dm.ETasks.state(), engine::DatasetState::Edit);
            QCOMPARE(dm.ETasks.fieldByName(QStringLiteral("Title")).asString(), QStringLiteral("first try"));
            // Ending the reader lets the next save commit.
            reader.exec(QStringLiteral("ROLLBACK"));
            reader.close();
            dm.ETasks.fieldByName(QStringLiteral("Title")).setValue(QStringLiteral("second try"));
            dm.ETasks.post();
            QVERIFY(dm.ETasks.locate(QStringLiteral("ID"), 1));
            // A second change, journaled on its own.
            dm.ETasks.fieldByName(QStringLiteral("Priority")).setValue(2);
            dm.ETasks.post();
        }
        // Read after the data module is gone, as after a restart.
        QCOMPARE(columnOn(f, QStringLiteral("SELECT Title || Priority FROM Tasks")),
                 QStringList{"second try2"});
        // Two journal rows, one per saved change; the failed first try leaves none.
        QCOMPARE(columnOn(f, QStringLiteral("SELECT ChangeType || Changes FROM Activity ORDER BY rowid")),
                 (QStringList{"ETitle: second try\r\n", "EPriority: 2\r\n"}));
    }
};

// A core application without widgets, since this test opens no windows.
QTEST_GUILESS_MAIN(TstDm)
#include "tst_dm.moc"
