// The engine layer on its own: row locks between sessions and processes, and the files of the data
// folder: who may write them, links planted in their place, a lock file replaced.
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

// Engine-level tests of row locks and data-folder files, each built on the EngineTest fixture;
// init() runs before every test slot, and tests that open a Database use the folder that data()
// returns.
class TstEngineLocks : public EngineTest {
    Q_OBJECT

  private slots:
    // QtTest calls init() before each test function and each data row, so every case begins from
    // whatever freshDatabase() sets up and no rows or locks carry over between cases.
    void init() { freshDatabase(); }

    // Databases "a" and "b" are two connections to one folder, standing in for two sessions; tb is
    // refused 'shared' while ta holds it, gets the free 'other' row, and then gets 'shared' once
    // ta has posted.
    void rowLockRefusesSecondSession() {
        Database a(records::catalog(), QStringLiteral("a")), b(records::catalog(), QStringLiteral("b"));
        a.open(data());
        b.open(data());
        a.exec(QStringLiteral("INSERT INTO Tasks (Title, Status) VALUES ('shared', 1), ('other', 1)"));
        TableDataset ta(a, QStringLiteral("ETasks"), QStringLiteral("Tasks"));
        TableDataset tb(b, QStringLiteral("ETasks"), QStringLiteral("Tasks"));
        ta.setRowLocking(true);
        tb.setRowLocking(true);
        int refusals = 0;
        tb.events.onEditError = [&](Dataset&, const EngineError& e) {
            QCOMPARE(e.code(), int(ErrRecordLocked));
            ++refusals;
        };
        ta.open();
        tb.open();
        ta.edit();
        // Setting a field while browsing tries to start an edit; because ta holds the row,
        // onEditError fires once, tb stays in Browse and the title keeps its stored value.
        tb.fieldByName(QStringLiteral("Title")).setValue(QStringLiteral("mine"));
        QCOMPARE(refusals, 1);
        QCOMPARE(tb.state(), DatasetState::Browse);
        QCOMPARE(tb.fieldByName(QStringLiteral("Title")).asString(), QStringLiteral("shared"));
        // Moving to the second row, 'other', which nobody has locked.
        tb.next();
        tb.edit(); // a different row is free
        QCOMPARE(tb.state(), DatasetState::Edit);
        tb.cancel();
        // Back on 'shared', which ta still holds.
        tb.first();
        ta.fieldByName(QStringLiteral("Title")).setValue(QStringLiteral("theirs"));
        // Posting ends ta's edit and must free the row for tb.
        ta.post();
        tb.edit();
        QCOMPARE(tb.state(), DatasetState::Edit);
        // The new edit shows ta's posted value, so tb's edit reads the row as it now stands;
        // refusals still at 1 shows that no further error fired.
        QCOMPARE(tb.fieldByName(QStringLiteral("Title")).asString(), QStringLiteral("theirs"));
        QCOMPARE(refusals, 1);
    }

    // Two datasets of one session exclude each other on a row as two processes do, and only the
    // holder's unlock frees it.
    void rowLockRefusesSecondDatasetOfOneSession() {
        Database a(records::catalog(), QStringLiteral("a")), b(records::catalog(), QStringLiteral("b"));
        a.open(data());
        b.open(data());
        a.exec(QStringLiteral("INSERT INTO Tasks (Title, Status) VALUES ('shared', 1)"));
        TableDataset first(a, QStringLiteral("first"), QStringLiteral("Tasks"));
        TableDataset second(a, QStringLiteral("second"), QStringLiteral("Tasks"));
        TableDataset elsewhere(b, QStringLiteral("elsewhere"), QStringLiteral("Tasks"));
        int refusals = 0;
        // All three datasets share one refusal counter, so each check below counts refusals across
        // both sessions.
        for (TableDataset* t : {&first, &second, &elsewhere}) {
            t->setRowLocking(true);
            t->events.onEditError = [&](Dataset&, const EngineError&) { ++refusals; };
            t->open();
        }
        first.edit();
        // A second dataset on the same connection is refused just as a dataset of another
        // connection would be.
        second.edit();
        QCOMPARE(second.state(), DatasetState::Browse);
        QCOMPARE(refusals, 1);
        // The refused dataset's cancel must not free the holder's lock.
        second.cancel();
        // If second.cancel() had freed the lock, elsewhere would enter Edit here and refusals
        // would stay at 1.
        elsewhere.edit();
        QCOMPARE(elsewhere.state(), DatasetState::Browse);
        QCOMPARE(refusals, 2);
        // Only the holder's cancel frees the row; second and then elsewhere each get it in turn,
        // each after the one before cancels.
        first.cancel();
        second.edit();
        QCOMPARE(second.state(), DatasetState::Edit);
        second.cancel();
        elsewhere.edit();
        QCOMPARE(elsewhere.state(), DatasetState::Edit);
    }

    // An edit that fails after taking the lock (a refusing rule, a row gone) gives it back.
    void failedEditReleasesTheLock_data() {
        // false: a beforeEdit handler throws ErrConstraint after the lock is taken; true: the row
        // is deleted behind the dataset's back, so edit() must fail with ErrRecordMissing.
        QTest::addColumn<bool>("rowGone");
        QTest::newRow("before-edit throws") << false;
        QTest::newRow("row deleted meanwhile") << true;
    }
    void failedEditReleasesTheLock() {
        QFETCH(bool, rowGone);
        Database db(records::catalog());
        db.open(data());
        db.exec(QStringLiteral("INSERT INTO Tasks (Title, Status) VALUES ('x', 1)"));
        TableDataset tasks(db, QStringLiteral("ETasks"), QStringLiteral("Tasks"));
        tasks.setRowLocking(true);
        if (!rowGone)
            tasks.events.beforeEdit = [](Dataset&) {
                throw EngineError(ErrConstraint, QStringLiteral("refused"));
            };
        tasks.open();
        // The id is read before any deletion, so the later lock check targets the row edit() tried
        // to lock.
        const qint64 id = tasks.currentRowId();
        if (rowGone)
            db.exec(QStringLiteral("DELETE FROM Tasks"));
        QCOMPARE(errorCode([&] { tasks.edit(); }), rowGone ? int(ErrRecordMissing) : int(ErrConstraint));
        QCOMPARE(tasks.state(), DatasetState::Browse);
        // The address of this local serves as an owner token distinct from the dataset's, so
        // tryLockRow only succeeds if the dataset gave the lock back.
        const int other = 0;
        const int region = records::table(QStringLiteral("Tasks")).lockRegion;
        QVERIFY(db.rowLocks().tryLockRow(region, id, &other));
        // Releasing the probe lock leaves no lock behind once the test ends.
        db.rowLocks().unlockRow(region, id, &other);
    }

    // The program folder may be open to everybody; what the engine makes in it must not be.
    void newFilesAreNeverWritableForOthers_data() {
        // The modes are octal. Example: program 0750 makes Data 0750 and files 0640, while program
        // 0777 gives Data 0775 and files 0660. Set-group-id is kept, set-user-id is dropped, and a
        // Data folder the user opened by hand keeps 0777 while its new files still get 0660.
        QTest::addColumn<int>("programMode");
        QTest::addColumn<int>("dataMode"); // 0: the engine makes the Data folder
        QTest::addColumn<int>("expectedDataMode");
        QTest::addColumn<int>("expectedFileMode");
        QTest::newRow("open to all") << 0777 << 0 << 0775 << 0660;
        QTest::newRow("open to all, set-group-id") << 02777 << 0 << 02775 << 0660;
        QTest::newRow("set-user-id on the folder") << 04777 << 0 << 0775 << 0660;
        QTest::newRow("group may read") << 0750 << 0 << 0750 << 0640;
        QTest::newRow("owner only") << 0700 << 0 << 0700 << 0600;
        QTest::newRow("Data made open to all by hand") << 0755 << 0777 << 0777 << 0660;
    }
    void newFilesAreNeverWritableForOthers() {
        QFETCH(int, programMode);
        QFETCH(int, dataMode);
        QFETCH(int, expectedDataMode);
        QFETCH(int, expectedFileMode);
        QTemporaryDir dir;
        const QString program = dir.path() + QStringLiteral("/program");
        const QString folder = program + QStringLiteral("/Data");
        // When dataMode is non-zero, Data is made first so its mode can be set before the engine
        // runs; otherwise only the program folder exists and the engine must create Data.
        QVERIFY(QDir().mkpath(dataMode ? folder : program));
        QCOMPARE(::chmod(QFile::encodeName(program).constData(), mode_t(programMode)), 0);
        if (dataMode)
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(dataMode)), 0);
        createEmptyDatabase(folder);
        auto modeOf = [](const QString& path) {
            struct stat st {};
            // Masking with 07777 keeps the permission and special bits and drops the file-type
            // bits; -1 marks a path that stat could not read.
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
        };
        // Comparing octal strings makes a failure print readable modes such as 775 rather than
        // decimal numbers.
        QCOMPARE(QString::number(modeOf(folder), 8), QString::number(expectedDataMode, 8));
        for (const QString& name : {records::databaseFileName(), records::lockFileName()})
            QCOMPARE(QString::number(modeOf(folder + QLatin1Char('/') + name), 8),
                     QString::number(expectedFileMode, 8));
    }

    // A member of the team may put a link where the engine makes or opens its files; it must not
    // lead the engine to write, or change the permissions of, a file of whoever starts next.
    void plantedLinksAreNotFollowed_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("dangling");
        // Each of the three file names is planted twice: as a link to an existing file and as a
        // dangling link.
        for (const QString& name : {QStringLiteral("Vorrel.db"), QStringLiteral("Vorrel.db-journal"),
                                    QStringLiteral("Vorrel.lck")}) {
            QTest::newRow(qPrintable(name + QStringLiteral(" to a file"))) << name << false;
            QTest::newRow(qPrintable(name + QStringLiteral(" to nothing"))) << name << true;
        }
    }
    void plantedLinksAreNotFollowed() {
        QFETCH(QString, name);
        QFETCH(bool, dangling);
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/Data");
        QVERIFY(QDir().mkpath(folder));
        const QString victim = dir.path() + QStringLiteral("/victim");
        const QByteArray content("my own notes\n");
        // The victim exists only in the non-dangling case, and its mode is set to 0600 so that any
        // chmod through the link would show below.
        if (!dangling) {
            QFile file(victim);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
            file.close();
            QCOMPARE(::chmod(QFile::encodeName(victim).constData(), 0600), 0);
        }
        const QString planted = folder + QLatin1Char('/') + name;
        QVERIFY(QFile::link(victim, planted));
        Database db(records::catalog(), QStringLiteral("planted"));
        try {
            // create() must refuse rather than open through the link; the error has to name the
            // planted path and the words "symbolic link".
            db.create(folder);
            QFAIL("the link was followed");
        } catch (const EngineError& e) {
            QCOMPARE(e.code(), int(ErrCannotOpen));
            QVERIFY2(e.message().contains(planted) && e.message().contains(QStringLiteral("symbolic link")),
                     qPrintable(e.message()));
        }
        QVERIFY(!db.isOpen());
        QFileInfo link(planted);
        QVERIFY(link.isSymLink());
        // A dangling link must not lead the engine to create its target; an existing target must
        // keep both its content and its 0600 mode.
        if (dangling) {
            QVERIFY(!QFileInfo::exists(victim));
        } else {
            QFile file(victim);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), content);
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(victim).constData(), &st), 0);
            QCOMPARE(int(st.st_mode & 07777), 0600);
        }
    }

    // A copy whose lock file was deleted and made anew no longer sees the copies that came later:
    // it must stop rather than drop a table or edit a row under them.
    void replacedLockFileStopsLocking() {
        // a opens while the original lock file still exists; b, opened after the removal, starts
        // on a newly made file.
        Database a(records::catalog(), QStringLiteral("a"));
        a.open(data());
        a.exec(QStringLiteral("INSERT INTO Tasks (Title, Status) VALUES ('x', 1)"));
        const QString lockFile = data() + QLatin1Char('/') + records::lockFileName();
        QVERIFY(QFile::remove(lockFile));
        Database b(records::catalog(), QStringLiteral("b")); // starts on the new file
        b.open(data());
        const QString replaced =
            QStringLiteral("The lock file %1 has been deleted or replaced since Vorrel "
                           "started, so Vorrel can no longer keep two users from changing "
                           "the same record. Nothing can be changed until every copy of "
                           "Vorrel using this database has been closed and started again.")
                .arg(lockFile);
        // Code and message are joined so one comparison checks both, and a call that throws
        // nothing yields an empty string that fails the comparison.
        auto messageOf = [](const std::function<void()>& f) {
            try {
                f();
            } catch (const EngineError& e) {
                return QStringLiteral("%1 %2").arg(e.code()).arg(e.message());
            }
            return QString();
        };
        const QString expected = QStringLiteral("%1 %2").arg(int(ErrLockFailed)).arg(replaced);
        // a's drop must be refused with ErrLockFailed, and b must still see the table.
        QCOMPARE(messageOf([&] { a.dropTable(QStringLiteral("Views")); }), expected);
        QVERIFY(b.tableExists(QStringLiteral("Views")));
        TableDataset tasks(a, QStringLiteral("ETasks"), QStringLiteral("Tasks"));
        tasks.setRowLocking(true);
        tasks.open();
        // Row editing through a is refused the same way, and the dataset stays in Browse.
        QCOMPARE(messageOf([&] { tasks.edit(); }), expected);
        QCOMPARE(tasks.state(), DatasetState::Browse);
    }

    // Only another holder is a conflict; a lock the system refuses is reported as what it is.
    void lockFailureIsNotAConflict() {
        // RowLocks is opened directly on the lock file, with no Database, so the system's refusal
        // reaches it unmasked.
        RowLocks locks;
        QString error;
        QVERIFY2(locks.open(data() + QStringLiteral("/Vorrel.lck"), &error), qPrintable(error));
        const int owner = 0;
        // A row id below its region reaches before the file's start, which the system refuses.
        try {
            // The error must be ErrLockFailed carrying the system's EINVAL text, not a
            // record-locked conflict.
            locks.tryLockRow(0, -1000, &owner);
            QFAIL("no error");
        } catch (const EngineError& e) {
            QCOMPARE(e.code(), int(ErrLockFailed));
            QVERIFY2(e.message().contains(QString::fromLocal8Bit(strerror(EINVAL))), qPrintable(e.message()));
        }
        // isConflict counts EAGAIN and EACCES as another holder; ENOLCK and EINVAL are failures
        // and are reported with ErrLockFailed.
        QVERIFY(RowLocks::isConflict(EAGAIN));
        QVERIFY(RowLocks::isConflict(EACCES));
        QVERIFY(!RowLocks::isConflict(ENOLCK));
        QVERIFY(!RowLocks::isConflict(EINVAL));
    }
};

// QTEST_GUILESS_MAIN supplies a main that runs every private slot without a GUI application; the
// moc include is needed because a Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TstEngineLocks)
#include "tst_enginelocks.moc"
