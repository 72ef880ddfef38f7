// The OS layer: the real services when no environment is installed, and environments that nest
// and come back in the reverse order of their start.
#include "os/Os.h"

#include <QCoreApplication>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

namespace {
QString accountName() {
    const passwd* pw = getpwuid(geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

// What the program would see of each seam, in one line per seam.
QStringList seen() {
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = os::now();
    const QDateTime after = QDateTime::currentDateTime();
    const bool running = before <= now && now <= after;
    const void* here = reinterpret_cast<const void*>(&seen);
    return {os::loginName(), os::programFolder(),
            running ? QStringLiteral("running") : now.toString(Qt::ISODate), os::libraryFile(here)};
}

QStringList real() {
    return {accountName(), QCoreApplication::applicationDirPath(), QStringLiteral("running"),
            QCoreApplication::applicationFilePath()};
}
} // namespace

class TestOs : public QObject {
    Q_OBJECT

  private slots:
    void realServicesWithoutAnEnvironment() {
        QCOMPARE(seen(), real());
        QCOMPARE(os::dataFolder(), QCoreApplication::applicationDirPath() + QStringLiteral("/Data"));
        // Code in a shared library is found in that library's file.
        QVERIFY2(
            os::libraryFile(reinterpret_cast<const void*>(&qVersion)).contains(QLatin1String("libQt6Core")),
            qPrintable(os::libraryFile(reinterpret_cast<const void*>(&qVersion))));
    }

    void login_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("seen");
        QTest::newRow("none: the account's") << QString() << accountName();
        QTest::newRow("a name") << QStringLiteral("bob") << QStringLiteral("bob");
        QTest::newRow("too long: cut to 255") << QString(300, u'x') << QString(255, u'x');
    }
    void login() {
        QFETCH(QString, login);
        QFETCH(QString, seen);
        const os::ScopedEnvironment env({.login = login});
        QCOMPARE(os::loginName(), seen);
    }

    void pinnedClockAndShellOpen() {
        QStringList asked;
        bool answer = false;
        const os::ScopedEnvironment env({.clock = QDateTime(QDate(2031, 5, 6), QTime(23, 59, 59)),
                                         .shellOpen = [&](const QString& target) {
                                             asked << target;
                                             return answer;
                                         }});
        QCOMPARE(os::now(), QDateTime(QDate(2031, 5, 6), QTime(23, 59, 59)));
        QCOMPARE(os::today(), QDate(2031, 5, 6));
        QVERIFY(!os::shellOpen(QStringLiteral("/tmp/manual.pdf")));
        answer = true;
        QVERIFY(os::shellOpen(QStringLiteral("https://example.org/")));
        QCOMPARE(asked, (QStringList{"/tmp/manual.pdf", "https://example.org/"}));
    }

    void scopesNest() {
        const QStringList outerSeen{"alice", "/outer", "2024-03-05T09:00:00", "/outer/lib.so"};
        {
            os::ScopedEnvironment outer({.login = "alice",
                                         .programFolder = "/outer",
                                         .clock = QDateTime(QDate(2024, 3, 5), QTime(9, 0)),
                                         .libraryFile = QStringLiteral("/outer/lib.so")});
            QCOMPARE(seen(), outerSeen);
            {
                // An empty field of the inner one leaves the real service in charge, not the outer's.
                const os::ScopedEnvironment inner({.login = "bob", .libraryFile = QString()});
                QCOMPARE(seen(), (QStringList{"bob", real().at(1), "running", ""}));
                // A change to the outer one waits until the inner one has gone.
                outer.environment().login = QStringLiteral("carol");
                QCOMPARE(os::loginName(), QStringLiteral("bob"));
            }
            QCOMPARE(seen(), (QStringList{"carol"} + outerSeen.mid(1)));
            outer.environment().programFolder = QStringLiteral("/moved");
            QCOMPARE(os::dataFolder(), QStringLiteral("/moved/Data"));
        }
        QCOMPARE(seen(), real());
    }
};

QTEST_GUILESS_MAIN(TestOs)
#include "tst_os.moc"
