// The whole start as the program runs it: objects in order, then the message loop.
#include "support/GuiFixture.h"

#include "frmMain/frmMain.h"

#include <QApplication>
#include <QFileInfo>
#include <QtTest>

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
};

QTEST_MAIN(TstStartup)
#include "tst_startup.moc"
