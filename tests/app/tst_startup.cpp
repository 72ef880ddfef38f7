// The whole start as the program runs it: objects in order, then the message loop; starts on a
// database that is not as it should be; and the program folder moved elsewhere.
#include "support/GuiFixture.h"

#include "engine/Database.h"
#include "frmMain/frmMain.h"
#include "records/Tables.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QStringList kProgramFiles = {QStringLiteral("libVorrelAutomation.so"),
                                   QStringLiteral("libVorrelMail.so"), QStringLiteral("vorrel"),
                                   QStringLiteral("vorrel-mail")};

QString firstStartMessage(const QString& login) {
    return QStringLiteral("There are no users in the database so the current account (") + login +
           QStringLiteral(
               ") has been made a Vorrel administrator.  Use the Users option on the Administration "
               "menu to manage Administrators and Users.");
}

// A run of a program with nothing of this process's library path; the output, then the errors.
QPair<QString, QString> runProgram(const QString& program, const QStringList& args) {
    QProcess p;
    QTemporaryDir runtime; // made for the owner alone, as Qt wants it
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LD_LIBRARY_PATH"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return {};
    return {QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}
} // namespace

class TstStartup : public QObject {
    Q_OBJECT
  private slots:
    void messageLoopRunsUntilTheMainWindowCloses() {
        GuiFixture f(QStringLiteral("alice"));
        createDatabaseWith(f, {{QStringLiteral("alice")}});
        auto run = startVorrel();
        QVERIFY(run->main);
        run->main->show();
        QApplication::setQuitOnLastWindowClosed(true);
        bool closedByUs = false;
        QTimer::singleShot(200, run->main.get(), [&] {
            closedByUs = true;
            run->main->close();
        });
        QApplication::exec();
        // The loop must have run until our close, not ended as soon as the splash went away.
        QVERIFY(closedByUs);
        QVERIFY(QFileInfo::exists(f.configFolder() + QStringLiteral("/Vorrel.ini")));
    }

    // Tables missing (a first start killed halfway by an earlier version, a table dropped by hand)
    // are added and said so; a table that is there but unusable stops the start with the engine's
    // words. Neither ends the process.
    void damagedSchema_data() {
        QTest::addColumn<QStringList>("keep"); // tables left of a whole database; empty: all
        QTest::addColumn<QString>("replaceViews");
        QTest::addColumn<bool>("starts");
        QTest::addColumn<QStringList>("shown"); // %1: the database file
        const QString lacked =
            QStringLiteral("The database %1 lacked the tables %2. They have been added, empty.");
        QTest::newRow("no Views") << QStringList{"Tasks",    "Activity", "ProjectActivity", "Predecessors",
                                                 "Projects", "Users",    "StatusDescs",     "Templates"}
                                  << QString() << true << QStringList{lacked.arg("%1", "Views")};
        QTest::newRow("half created")
            << QStringList{"Tasks", "Activity"} << QString() << true
            << QStringList{lacked.arg("%1",
                                      "ProjectActivity, Predecessors, Projects, Users, StatusDescs, Views, "
                                      "Templates"),
                           firstStartMessage(QStringLiteral("alice"))};
        QTest::newRow("Views without its columns")
            << QStringList() << QStringLiteral("CREATE TABLE Views (Something INTEGER)") << false
            << QStringList{QStringLiteral("no such column: UserID\n\nDatabase: %1")};
    }
    void damagedSchema() {
        QFETCH(QStringList, keep);
        QFETCH(QString, replaceViews);
        QFETCH(bool, starts);
        QFETCH(QStringList, shown);
        GuiFixture f(QStringLiteral("alice"));
        createDatabaseWith(f, {{QStringLiteral("alice"), 1, 1, 1}});
        for (const engine::TableDef& t : records::catalog().tables)
            if (!keep.isEmpty() && !keep.contains(t.name))
                execOn(f, QStringLiteral("DROP TABLE %1").arg(t.name));
        if (!replaceViews.isEmpty()) {
            execOn(f, QStringLiteral("DROP TABLE Views"));
            execOn(f, replaceViews);
        }
        auto run = startVorrel();
        QCOMPARE(bool(run->main), starts);
        QStringList expected;
        for (const QString& text : shown)
            expected << QString(text).replace(QStringLiteral("%1"), f.databaseFile());
        QCOMPARE(f.takeShown(), expected);
        if (starts) {
            run.reset();
            QCOMPARE(
                scalarOn(f, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                                           "name IN ('Tasks', 'Activity', 'ProjectActivity', 'Predecessors', "
                                           "'Projects', 'Users', 'StatusDescs', 'Views', 'Templates')"))
                    .toInt(),
                9);
        }
    }

    // The program folder works wherever it is: copied from the build (without its Data) or made by
    // cmake --install. Its programs find their libraries beside them, not in the build.
    void programFolderWorksAnywhere_data() {
        QTest::addColumn<bool>("installed");
        QTest::newRow("copy of the build folder") << false;
        QTest::newRow("cmake --install") << true;
    }
    void programFolderWorksAnywhere() {
        QFETCH(bool, installed);
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/Vorrel");
        const QString build = QCoreApplication::applicationDirPath();
        if (installed) {
            const auto [out, err] = runProgram(QStringLiteral(VORREL_CMAKE),
                                               {QStringLiteral("--install"), QStringLiteral(VORREL_BUILD_DIR),
                                                QStringLiteral("--prefix"), folder});
            QVERIFY2(err.isEmpty(), qPrintable(err));
        } else {
            QVERIFY(QDir().mkpath(folder));
            for (const QString& name : kProgramFiles)
                QVERIFY2(QFile::copy(build + QLatin1Char('/') + name, folder + QLatin1Char('/') + name),
                         qPrintable(name));
        }
        // An installed folder also holds the user manual that "Vorrel Help" opens.
        QStringList files = kProgramFiles;
        if (installed)
            files.insert(0, QStringLiteral("VorrelUserManual.pdf"));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name), files);

        const QRegularExpression resolved(QStringLiteral("^\\s*(\\S+) => (.*) \\(0x"));
        for (const QString& name : kProgramFiles) {
            const auto [out, err] = runProgram(QStringLiteral("ldd"), {folder + QLatin1Char('/') + name});
            QVERIFY2(!out.contains(QStringLiteral("not found")), qPrintable(name + QLatin1Char('\n') + out));
            for (const QString& line : out.split(QLatin1Char('\n'))) {
                const auto m = resolved.match(line);
                if (m.hasMatch() && m.captured(1).startsWith(QStringLiteral("libVorrel")))
                    QCOMPARE(m.captured(2), folder + QLatin1Char('/') + m.captured(1));
            }
        }
        const auto [out, err] =
            runProgram(folder + QStringLiteral("/vorrel-mail"), {QStringLiteral("--help")});
        QCOMPARE(err, QString());
        QVERIFY2(out.startsWith(QStringLiteral("Usage: vorrel-mail [--registry FOLDER] [MESSAGE-FILE]\n")),
                 qPrintable(out));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/Data")));
    }
};

QTEST_MAIN(TstStartup)
#include "tst_startup.moc"
