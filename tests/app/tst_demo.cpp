// The demo database of `vorrel --demo`: what it holds, that the program's own start accepts it,
// that the same day gives the same file, and that it never touches an existing database.
#include "dm/AppContext.h"
#include "dm/Demo.h"
#include "records/Tables.h"
#include "support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {

const QDate kDay(2026, 12, 1);

QString databaseIn(const QString& folder) {
    return records::databasePath(folder + QStringLiteral("/Data"));
}

// Every row of every table, in the order stored, as text.
QStringList dump(const QString& file) {
    QStringList lines;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("dump"));
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            return {QStringLiteral("cannot open ") + file};
        for (const QString& table : db.tables()) {
            QSqlQuery q(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table), db);
            while (q.next()) {
                QStringList cells{table};
                for (int i = 0; i < q.record().count(); ++i)
                    cells << q.value(i).toString();
                lines << cells.join(QLatin1Char('|'));
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("dump"));
    return lines;
}

QByteArray hashOf(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TstDemo : public QObject {
    Q_OBJECT

    // One demo for the cases that only read it.
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<AppContext> m_app;

    int make(const QString& folder, const QDate& day, QString* text = nullptr) {
        QString said;
        QTextStream err(&said);
        const int code = demo::MakeDemoDatabase(folder, day, err);
        if (text)
            *text = said;
        return code;
    }

  private slots:
    void initTestCase() {
        m_env = std::make_unique<TestEnvironment>(QStringLiteral("alice"));
        const QString folder = m_env->programFolder() + QStringLiteral("/demo");
        QCOMPARE(make(folder, kDay), 0);
        m_env->setProgramFolder(folder);
        m_app = std::make_unique<AppContext>();
        QVERIFY(m_app->data().DataModuleCreate());
    }
    void cleanupTestCase() {
        m_app.reset();
        m_env.reset();
    }

    // The program's start opens it and signs the login in as its administrator, without making
    // anyone administrator anew.
    void programStartsOnIt() {
        QCOMPARE(m_app->data().firstAdministrator(), QString());
        QVERIFY(!m_app->signIn(QStringLiteral("alice")));
        QVERIFY(m_app->session().user.administrator);
        QVERIFY(m_app->session().user.projectAdmin);
    }

    void holds_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<qint64>("expected");
        auto row = [](const char* name, const char* sql, qint64 n) {
            QTest::newRow(name) << QString::fromLatin1(sql) << n;
        };
        row("six users", "SELECT COUNT(*) FROM Users", 6);
        row("one administrator, the login",
            "SELECT COUNT(*) FROM Users WHERE Administrator = 1 AND Username = 'alice'", 1);
        row("administrators", "SELECT COUNT(*) FROM Users WHERE Administrator = 1", 1);
        row("a disabled colleague", "SELECT COUNT(*) FROM Users WHERE Enabled = 0", 1);
        row("projects", "SELECT COUNT(*) FROM Projects", 12);
        row("top-level projects", "SELECT COUNT(*) FROM Projects WHERE Parent = -1", 3);
        row("third-level projects",
            "SELECT COUNT(*) FROM Projects c JOIN Projects p ON c.Parent = p.ID WHERE p.Parent <> -1", 3);
        row("tasks", "SELECT COUNT(*) FROM Tasks", 60);
        row("each status", "SELECT COUNT(DISTINCT Status) FROM Tasks", 4);
        row("tasks without an insert row",
            "SELECT COUNT(*) FROM Tasks t WHERE NOT EXISTS (SELECT 1 FROM Activity a WHERE a.ID = t.ID "
            "AND a.ChangeType = 'I')",
            0);
        row("a deleted task journalled as such",
            "SELECT COUNT(*) FROM Tasks t JOIN Activity a ON a.ID = t.ID AND a.ChangeType = 'D' WHERE "
            "t.Status = 0",
            1);
        row("projects with their insert row",
            "SELECT COUNT(DISTINCT ID) FROM ProjectActivity WHERE ChangeType = 'I'", 12);
        row("links", "SELECT COUNT(*) FROM Predecessors", 26);
        row("links to tasks that are not there",
            "SELECT COUNT(*) FROM Predecessors WHERE TaskID NOT IN (SELECT ID FROM Tasks) "
            "OR PredecessorID NOT IN (SELECT ID FROM Tasks)",
            0);
        row("open tasks overdue", "SELECT COUNT(*) > 0 FROM Tasks WHERE Status = 1 AND Due < '2026-12-01'",
            1);
        row("open tasks due ahead", "SELECT COUNT(*) > 0 FROM Tasks WHERE Status = 1 AND Due > '2026-12-01'",
            1);
        row("completed without a date or after the day",
            "SELECT COUNT(*) FROM Tasks WHERE Status = 2 AND (DateComplete IS NULL OR DateComplete > "
            "'2026-12-01')",
            0);
        row("journal rows after the day",
            "SELECT (SELECT COUNT(*) FROM Activity WHERE ChangeDate >= '2026-12-01') + "
            "(SELECT COUNT(*) FROM ProjectActivity WHERE ChangeDate >= '2026-12-01')",
            0);
        row("changes by several people",
            "SELECT COUNT(DISTINCT User) > 2 FROM Activity WHERE ChangeType = 'E'", 1);
        row("comments", "SELECT COUNT(*) > 5 FROM Activity WHERE Comment <> ''", 1);
    }
    void holds() {
        QFETCH(QString, query);
        QFETCH(qint64, expected);
        QCOMPARE(m_app->data().EDBDatabase1.scalar(query).toLongLong(), expected);
    }

    // The same day the same rows, journal times included; another day other dates.
    void sameDaySameDatabase() {
        TestEnvironment env(QStringLiteral("alice"));
        const QString a = env.programFolder() + QStringLiteral("/a"),
                      b = env.programFolder() + QStringLiteral("/b"),
                      c = env.programFolder() + QStringLiteral("/c");
        QCOMPARE(make(a, kDay), 0);
        QCOMPARE(make(b, kDay), 0);
        QCOMPARE(make(c, kDay.addDays(1)), 0);
        const QStringList first = dump(databaseIn(a));
        QVERIFY(first.size() > 100);
        QCOMPARE(dump(databaseIn(b)), first);
        QVERIFY(dump(databaseIn(c)) != first);
    }

    // A login with a colleague's name is that colleague, the administrator.
    void loginNamedAsAColleague() {
        TestEnvironment env(QStringLiteral("mara"));
        const QString folder = env.programFolder() + QStringLiteral("/demo");
        QCOMPARE(make(folder, kDay), 0);
        env.setProgramFolder(folder);
        AppContext app;
        QVERIFY(app.data().DataModuleCreate());
        engine::Database& db = app.data().EDBDatabase1;
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM Users WHERE Username = 'mara'")).toInt(), 1);
        QCOMPARE(db.scalar(QStringLiteral("SELECT Administrator FROM Users WHERE Username = 'mara'")).toInt(),
                 1);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM Tasks")).toInt(), 60);
    }

    void refusesAnExistingDatabase_data() {
        QTest::addColumn<bool>("demoFirst");
        QTest::newRow("a demo made before") << true;
        QTest::newRow("any file of that name") << false;
    }
    void refusesAnExistingDatabase() {
        QFETCH(bool, demoFirst);
        TestEnvironment env(QStringLiteral("alice"));
        const QString folder = env.programFolder() + QStringLiteral("/demo");
        const QString file = databaseIn(folder);
        if (demoFirst) {
            QCOMPARE(make(folder, kDay), 0);
        } else {
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/Data")));
            QFile other(file);
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.write("a team's real data");
        }
        const QByteArray before = hashOf(file);
        QString said;
        QCOMPARE(make(folder, kDay.addDays(3), &said), 1);
        // Refused for being there, not for whatever opening it would have met.
        QVERIFY2(
            said.startsWith(
                QStringLiteral("There is a Vorrel database %1 already").arg(QDir::toNativeSeparators(file))),
            qPrintable(said));
        QCOMPARE(hashOf(file), before);
    }

    // The option as a user types it, in a process of its own.
    void commandLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("said");
        QTest::newRow("made") << QStringList{"--demo", "DIR", "--demo-date", "2026-12-01"} << 0 << QString();
        QTest::newRow("not a date") << QStringList{"--demo", "DIR", "--demo-date", "1 Dec"} << 3
                                    << "--demo-date";
        QTest::newRow("no folder") << QStringList{"--demo"} << 3 << "--demo";
        QTest::newRow("date alone") << QStringList{"--demo-date", "2026-12-01"} << 3 << "--demo FOLDER";
        QTest::newRow("with --ics") << QStringList{"--demo", "DIR", "--ics", "x.ics"} << 3 << "--demo FOLDER";
    }
    void commandLine() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("demo"));
        args.replaceInStrings(QStringLiteral("DIR"), folder);
        QProcess vorrel;
        vorrel.start(QStringLiteral(VORREL_BIN), args);
        QVERIFY(vorrel.waitForFinished(120000));
        const QString err = QString::fromLocal8Bit(vorrel.readAllStandardError());
        QCOMPARE(vorrel.exitCode(), code);
        QVERIFY2(err.contains(said), qPrintable(err));
        QCOMPARE(QFileInfo::exists(databaseIn(folder)), code == 0);
        if (code == 0) {
            QVERIFY(QString::fromLocal8Bit(vorrel.readAllStandardOutput()).contains(databaseIn(folder)));
            vorrel.start(QStringLiteral(VORREL_BIN), args);
            QVERIFY(vorrel.waitForFinished(120000));
            QCOMPARE(vorrel.exitCode(), 1);
        }
    }
};

QTEST_GUILESS_MAIN(TstDemo)
#include "tst_demo.moc"
