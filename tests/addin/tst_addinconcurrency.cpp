// The add-in stores tasks while copies of the main program write to the same database: every
// task and journal row arrives, and nobody is told that the database is locked.
#include "AddinFixture.h"
#include "DialogDriver.h"
#include "ScriptedOutlook.h"

#include "dm/SortKey.h"
#include "dm/TaskList.h"

#include <QProcess>
#include <QPushButton>
#include <QtTest>

using namespace automation;
using namespace automation::outlook;

class TestAddinConcurrency : public QObject {
    Q_OBJECT

  private slots:
    void storesWhileProgramsWrite();
};

void TestAddinConcurrency::storesWhileProgramsWrite() {
    // Totals expected at the end: 200 mail tasks plus 4 × 150 peer tasks, 800 tasks and 800
    // journal rows.
    constexpr int kPeers = 4;
    constexpr int kPeerEdits = 150;
    constexpr int kMails = 200;
    AddinFixture f;
    ScriptedOutlook outlook;
    QCOMPARE(outlook.connect(), S_OK);
    const auto explorer = outlook.openExplorer();
    const auto button = ScriptedOutlook::sendButton(*explorer);
    // A copy of the program that runs all along and reloads its task list afterwards.
    RecordingHost host;
    Tdm1 program;
    host.watch(program);
    QVERIFY(program.DataModuleCreate());
    TaskTreeStore tree(8);
    // The program opens the empty database before any peer starts, so it has it open while they
    // write.
    QCOMPARE(BuildTaskTree(program, tree, true, {}, DefaultSortFieldList(), {}).tasks, 0);

    std::vector<std::unique_ptr<QProcess>> peers;
    for (int p = 0; p < kPeers; ++p) {
        auto peer = std::make_unique<QProcess>();
        // Each peer is given the data folder, a name of its own and its count of writes; the
        // totals below expect kPeerEdits tasks from each.
        peer->start(peerProgram(), {QStringLiteral("write"), f.dataFolder(), QStringLiteral("peer%1").arg(p),
                                    QString::number(kPeerEdits)});
        QVERIFY(peer->waitForStarted());
        peers.push_back(std::move(peer));
    }
    int stored = 0;
    for (int n = 0; n < kMails; ++n) {
        explorer->select(
            {makeMailItem(QStringLiteral("Mail %1").arg(n), QStringLiteral("Body of mail %1").arg(n))});
        // Created inside the loop, so it drives only the dialog of this mail's click and stops at
        // the end of the iteration.
        DialogDriver driver([&](QWidget* d) {
            auto* ok = d->findChild<QPushButton*>(QStringLiteral("Ok"));
            QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
            // Counts a store only when OK closed the dialog; a dialog still open after the click
            // adds nothing, and stored then ends below kMails.
            stored += d->isVisible() ? 0 : 1;
        });
        QVERIFY(button->click());
        QVERIFY(driver.ran());
        // Any message box, a locked-database one included, fails here, with the mail's number as
        // the message.
        QVERIFY2(f.takeBoxes().isEmpty(), qPrintable(QString::number(n)));
    }
    QCOMPARE(stored, kMails);
    for (auto& peer : peers) {
        // The state is checked first because waitForFinished returns false for a process that has
        // already ended; the wait is two minutes.
        QVERIFY(peer->state() == QProcess::NotRunning || peer->waitForFinished(120000));
        QCOMPARE(peer->exitStatus(), QProcess::NormalExit);
        const QString errors = QString::fromLocal8Bit(peer->readAllStandardError());
        // Checked before the exit code, so that a locked message shows up in the failure.
        QVERIFY2(!errors.contains(QLatin1String("locked"), Qt::CaseInsensitive), qPrintable(errors));
        QCOMPARE(peer->exitCode(), 0);
        QCOMPARE(peer->readAllStandardOutput().trimmed(), QByteArray("done"));
    }
    // Peer tasks must not be titled "Mail …", or this count would exceed kMails.
    QCOMPARE(scalarOn(f, QStringLiteral("SELECT count(*) FROM Tasks WHERE Title LIKE 'Mail %'")).toInt(),
             kMails);
    QCOMPARE(scalarOn(f, QStringLiteral("SELECT count(*) FROM Tasks")).toInt(), kMails + kPeers * kPeerEdits);
    // One journal row per task, each naming its own task.
    QCOMPARE(scalarOn(f, QStringLiteral("SELECT count(*) FROM Activity")).toInt(),
             kMails + kPeers * kPeerEdits);
    // Each mail task needs an 'I' row by user 1 whose Changes starts with "Title: " plus the title
    // and CR LF, for example "Title: Mail 7\r\n"; counting distinct ids makes a task with two
    // matching rows count once.
    QCOMPARE(
        scalarOn(f, QStringLiteral("SELECT count(DISTINCT a.ID) FROM Activity a JOIN Tasks t ON t.ID = a.ID "
                                   "WHERE t.Title LIKE 'Mail %' AND a.ChangeType = 'I' AND a.User = 1 AND "
                                   "a.Changes LIKE 'Title: ' || t.Title || char(13, 10) || '%'"))
            .toInt(),
        kMails);
}

QTEST_MAIN(TestAddinConcurrency)
#include "tst_addinconcurrency.moc"
