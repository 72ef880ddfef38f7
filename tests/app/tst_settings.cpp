// The settings record through the windows: the settings file read at start and written at close,
// damaged values, a save killed half-way, and the windows' layout kept from one run to the next.
// The windows are driven by clicks and keys.
#include "app/SettingsFixture.h"
#include "controls/Dialogs.h"
#include "controls/TreeGrid.h"
#include "dm/SettingsList.h"
#include "frmMain/frmMain.h"
#include "frmProjects/frmProjects.h"
#include "frmSaveView/frmSaveView.h"
#include "os/Os.h"
#include "support/GuiFixture.h"
#include "support/MainWindowDriver.h"
#include "support/OnModal.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <optional>

using controls::Button;
using controls::Dialogs;
using namespace settingsfixture;

// Runs the settings tests against the real windows; QTest runs every slot and data row on one
// instance of this class, so m_absent, once filled by the first damagedValues row, is reused by
// all later rows instead of starting a window with an empty file each time.
class TestSettings : public QObject {
    Q_OBJECT

    // observe() of each observation after a start with an empty settings file.
    QMap<QString, QString> m_absent;

  private slots:
    // Lines of other versions and their Windows-1252 bytes come through a run; a key written in
    // another letter case is read, and written back in its place, never twice.
    void fileRoundTrip() {
        GuiFixture f(kLogin);
        createDatabase(f);
        // The literal is broken after \xDF and \x93 because the letters that follow (e, d, a, f)
        // are hex digits and would otherwise join the escape; the file also mixes key spellings, a
        // blank line, a line with no '=' and values that themselves hold '='.
        const QByteArray stored = "; written by another version\r\n"
                                  "[Window]\r\n"
                                  "OldGreeting=Gr\xFC\xDF"
                                  "e \x80\r\n"
                                  "mainleft=30\r\n"
                                  "MAINTOP=40\r\n"
                                  "\r\n"
                                  "no equals sign\r\n"
                                  "printsubtitle=Caf\xE9 \x93"
                                  "draft\x94\r\n"
                                  "autoREFRESH=0\r\n"
                                  "sortfields=Title=Y\r\n"
                                  "Zeta=a=b\r\n";
        Window w(stored);
        QVERIFY(w.m);
        // No message is shown, so the line without '=' and the keys in odd letter case are not
        // treated as damaged values.
        QCOMPARE(f.takeShown(), QStringList());
        // The keys "mainleft" and "MAINTOP" are matched regardless of case and place the frame's
        // top-left at (30, 40).
        QCOMPARE(w.m->frameGeometry().topLeft(), QPoint(30, 40));
        QCOMPARE(w.main().printOptions().Subtitle, QStringLiteral("Caf\u00E9 \u201Cdraft\u201D"));
        // "autoREFRESH=0" leaves the refresh timer stopped; the empty-file test shows that with
        // the key absent the timer runs.
        QVERIFY(!w.timer()->isActive());
        // Only the first '=' separates key from value, so "sortfields=Title=Y" gives the single
        // field "Title=Y".
        QCOMPARE(w.main().sortFields(), QStringList{"Title=Y"});
        w.close();

        const QByteArray written = readBytes(settingsFile());
        QVERIFY(written.endsWith("\r\n"));
        // Equal counts of '\n' and "\r\n" mean no line ends in a bare LF.
        QCOMPARE(written.count('\n'), written.count("\r\n"));
        SettingsList list;
        list.setBytes(written);
        const QStringList lines = list.lines();
        // Lines the program does not know, the comment, the section header and the blank line keep
        // their places, known keys get their usual spelling, and the byte values come back as the
        // Unicode text they decoded to.
        const QStringList kept{"; written by another version",
                               "[Window]",
                               QStringLiteral("OldGreeting=Gr\u00FC\u00DFe \u20AC"),
                               "MainLeft=30",
                               "MainTop=40",
                               "",
                               "no equals sign",
                               QStringLiteral("PrintSubtitle=Caf\u00E9 \u201Cdraft\u201D"),
                               "AutoRefresh=0",
                               "SortFields=Title=Y",
                               "Zeta=a=b"};
        QCOMPARE(lines.mid(0, kept.size()), kept);
        // The keys the file lacked follow, each once.
        QStringList keys;
        // Keys are lower-cased before counting, so "mainleft" and "MainLeft" count as one key;
        // removeDuplicates returns the number it dropped, and 0 means each key was written once.
        for (const QString& line : lines)
            if (line.contains(u'='))
                keys << line.section(u'=', 0, 0).toLower();
        QCOMPARE(keys.removeDuplicates(), 0);
        // ProjectCol5Pos was not in the file and the projects window was never opened, yet its key
        // is appended at close.
        QVERIFY(keys.contains(QStringLiteral("projectcol5pos")));
        QVERIFY(lines.size() > kept.size());
        // Read again, the text is the same as after the first run.
        SettingsList again;
        // Writing the read text and reading it again yields the same lines, so a second run
        // changes nothing further.
        again.setBytes(list.toBytes());
        QCOMPARE(again.lines(), lines);
    }

    // Comma lists as the windows read them, and as they write them back at close.
    void commaLists_data() {
        // "line" is the one stored line, "list" selects which list of the main window to check,
        // "items" is what it must read as, and "written" is the line expected at close, where
        // empty means no line at all.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("quoted item with a blank")
            << QByteArray("SortFields=Priority=N,\"Due Date=Y\"") << "sort"
            << QStringList{"Priority=N", "Due Date=Y"} << QByteArray("SortFields=Priority=N,\"Due Date=Y\"");
        QTest::newRow("unquoted blank splits the item")
            << QByteArray("SortFields=Priority=N,Due Date=Y") << "sort"
            << QStringList{"Priority=N", "Due", "Date=Y"} << QByteArray("SortFields=Priority=N,Due,Date=Y");
        // The blanks around each code are dropped on read and are not written back.
        QTest::newRow("blanks around status codes")
            << QByteArray("StatusSelection= 3 , 1") << "statuses" << QStringList{"3", "1"}
            << QByteArray("StatusSelection=3,1");
        QTest::newRow("quoted project id") << QByteArray("ProjectSelection=\"2\",1") << "projects"
                                           << QStringList{"2", "1"} << QByteArray("ProjectSelection=2,1");
        // An empty value is read as an empty list and, at close, is written as no line.
        QTest::newRow("empty user list")
            << QByteArray("CheckedUserIDs=") << "users" << QStringList{} << QByteArray();
    }
    void commaLists() {
        QFETCH(QByteArray, line);
        QFETCH(QString, list);
        QFETCH(QStringList, items);
        QFETCH(QByteArray, written);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w(line + "\r\n");
        QVERIFY(w.m);
        const TMain& m = w.main();
        // The filters hold ids, which texts() turns into strings so that every kind of list
        // compares as a QStringList.
        const QStringList actual = list == QLatin1String("sort")       ? m.sortFields()
                                   : list == QLatin1String("statuses") ? texts(m.statusFilter())
                                   : list == QLatin1String("projects") ? texts(m.projectFilter())
                                                                       : texts(m.userFilter());
        QCOMPARE(actual, items);
        w.close();
        // The key is everything before the first '=', with the case the data row gives it.
        const QByteArray key = line.left(line.indexOf('='));
        // Splitting on '\n' leaves the '\r' at the end of each line, which chopped(1) removes; the
        // startsWith check uses exact case, so a line written with another spelling of the key
        // would not be found.
        const QList<QByteArray> lines = readBytes(settingsFile()).split('\n');
        QByteArrayList found;
        for (const QByteArray& l : lines)
            if (l.startsWith(key + '='))
                found << l.chopped(1);
        QCOMPARE(found, written.isEmpty() ? QByteArrayList{} : QByteArrayList{written});
    }

    // Only exactly "Y" maximizes, under any spelling of the key; a maximized window ignores the
    // bounds, and is written as such at close.
    void mainMax_data() {
        QTest::addColumn<QByteArray>("flag");
        QTest::addColumn<bool>("maximized");
        QTest::newRow("Y") << QByteArray("MainMax=Y") << true;
        QTest::newRow("key in lower case") << QByteArray("mainmax=Y") << true;
        QTest::newRow("y") << QByteArray("MainMax=y") << false;
        QTest::newRow("N") << QByteArray("MainMax=N") << false;
    }
    void mainMax() {
        QFETCH(QByteArray, flag);
        QFETCH(bool, maximized);
        GuiFixture f(kLogin);
        createDatabase(f);
        // The bounds are given so that an unmaximized window must sit exactly at 20,30 with size
        // 720x520.
        Window w(flag + "\r\nMainLeft=20\r\nMainTop=30\r\nMainWidth=720\r\nMainHeight=520\r\n");
        QVERIFY(w.m);
        // QTRY_COMPARE polls until the state matches or the timeout expires, because the window
        // may become maximized only after further events.
        QTRY_COMPARE(w.m->isMaximized(), maximized);
        if (maximized)
            QVERIFY(w.m->frameGeometry() != QRect(20, 30, 720, 520));
        else
            QCOMPARE(w.m->frameGeometry(), QRect(20, 30, 720, 520));
        w.close();
        const SettingsList saved = savedSettings();
        QCOMPARE(saved.value(QStringLiteral("MainMax")),
                 maximized ? QStringLiteral("Y") : QStringLiteral("N"));
        // MainMax is still the first line, so the "mainmax" row's key is rewritten in place under
        // its usual spelling rather than appended again.
        QCOMPARE(saved.lines().first().section(u'=', 0, 0), QStringLiteral("MainMax"));
    }

    // An empty file is a record of empty lists, not a first start.
    void emptyFileAgainstNoFile_data() {
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<QStringList>("users");
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QStringList>("sort");
        QTest::addColumn<QString>("statusBox");
        // With no file, the defaults apply: one user id, statuses 1 and 3, and a sort on Priority
        // then Title, which the status box shows as "Incomplete;On Hold;".
        QTest::newRow("no file") << false << QStringList{"1"} << QStringList{"1", "3"}
                                 << QStringList{"Priority=N", "Title=N"} << "Incomplete;On Hold;";
        QTest::newRow("empty file") << true << QStringList{} << QStringList{} << QStringList{} << "";
    }
    void emptyFileAgainstNoFile() {
        QFETCH(bool, fileExists);
        QFETCH(QStringList, users);
        QFETCH(QStringList, statuses);
        QFETCH(QStringList, sort);
        QFETCH(QString, statusBox);
        GuiFixture f(kLogin);
        createDatabase(f);
        // std::nullopt means no settings file exists, while an empty QByteArray means a file
        // exists and holds nothing.
        Window w(fileExists ? std::optional<QByteArray>(QByteArray()) : std::nullopt);
        QVERIFY(w.m);
        const TMain& m = w.main();
        QCOMPARE(f.takeShown(), QStringList());
        QCOMPARE(texts(m.userFilter()), users);
        QCOMPARE(texts(m.statusFilter()), statuses);
        QCOMPARE(m.projectFilter(), QList<qint64>{});
        QCOMPARE(m.sortFields(), sort);
        // The "Users" box starts empty either way; the status box follows the list.
        QCOMPARE(w.box("UsernameList")->text(), QString());
        QCOMPARE(w.box("StatusList")->text(), statusBox);
        // In both cases the first tab is shown and the refresh timer runs, because an absent
        // AutoRefresh key starts it.
        QCOMPARE(w.tabs()->currentIndex(), 0);
        QVERIFY(w.timer()->isActive());
    }

    // A user filter emptied in the picker is written as no line, and read back as empty rather
    // than as the current user.
    void clearedUserFilterSurvivesRestart() {
        GuiFixture f(kLogin);
        createDatabase(f);
        {
            // Started with no data passed in, the user filter holds the single default id, and
            // unticking kLogin in the picker empties it.
            Window w;
            QVERIFY(w.m);
            QCOMPARE(w.main().userFilter(), QList<qint64>{1});
            // The lambda receives the dialog opened by the Image2 button; it unticks the login in
            // its list and presses Enter to accept.
            inPicker(w.find<QToolButton>("Image2"), [](QDialog& d) {
                toggle(listOf(d), kLogin);
                QTest::keyClick(&listOf(d), Qt::Key_Enter);
            });
            QCOMPARE(w.main().userFilter(), QList<qint64>{});
            w.close();
        }
        const SettingsList saved = savedSettings();
        // The emptied filter has no CheckedUserIDs line, while the untouched StatusSelection still
        // holds its default "1,3".
        QVERIFY(!saved.contains(QStringLiteral("CheckedUserIDs")));
        QCOMPARE(saved.value(QStringLiteral("StatusSelection")), QStringLiteral("1,3"));

        // Here the file exists, so the missing CheckedUserIDs key reads as an empty filter, not as
        // the default {1} that a start with no file gives.
        Window w(readBytes(settingsFile()));
        QVERIFY(w.m);
        QCOMPARE(w.main().userFilter(), QList<qint64>{});
        QCOMPARE(w.box("UsernameList")->text(), QString());
        QCOMPARE(texts(w.main().statusFilter()), (QStringList{"1", "3"}));
        QCOMPARE(f.takeShown(), QStringList());
    }

    // A save killed between writing and renaming leaves a whole file: the one it replaced, never
    // a part of the new one.
    void saveKilledMidway() {
        // Only a folder is set up; no window is started, because the writer under test is the peer
        // process.
        TestFolder f(kLogin);
        const QString path = settingsFile();
        const QString folder = QFileInfo(path).absolutePath();
        // 50000 lines make each save long enough for the kill to land while the temporary file is
        // still being written.
        const int lines = 50000;
        SettingsList first;
        // settingsVersion(g, n) gives the exact bytes for generation g, whose first line is
        // "Generation=g"; generation 0 is the file the peer first replaces.
        first.setBytes(settingsVersion(0, lines));
        QVERIFY(first.saveToFile(path));

        for (int round = 0; round < 3; ++round) {
            QProcess peer;
            // The peer saves repeatedly to path and prints "saved N" on standard output after each
            // save.
            peer.start(peerProgram(), {QStringLiteral("settings"), path, QString::number(lines)});
            QVERIFY2(peer.waitForStarted(), qPrintable(peer.errorString()));
            // The guard kills and reaps the peer when a QVERIFY returns early, so no writer is
            // left running.
            const auto stop = qScopeGuard([&] {
                peer.kill();
                peer.waitForFinished();
            });
            // Until the peer has replaced the file at least once, and a round more each time.
            int saved = 0;
            // saved starts at 0 each round, so round 0 waits for at least one save, round 1 for
            // two, and round 2 for three.
            while (saved <= round) {
                QVERIFY2(peer.waitForReadyRead(60000), peer.readAllStandardError().constData());
                while (peer.canReadLine()) {
                    const QByteArray line = peer.readLine().trimmed();
                    QVERIFY2(line.startsWith("saved "), line.constData());
                    // mid(6) skips the "saved " prefix.
                    saved = line.mid(6).toInt();
                }
            }
            // The next save has its temporary file open: the kill comes while it is written.
            while (!hasFileOpenIn(peer.processId(), folder))
                QVERIFY2(!peer.waitForFinished(0), peer.readAllStandardError().constData());
            peer.kill(); // SIGKILL
            QVERIFY(peer.waitForFinished());
            // CrashExit confirms that the kill ended the peer, not a normal exit.
            QCOMPARE(peer.exitStatus(), QProcess::CrashExit);
            // Lines already buffered before the kill can still report a later save.
            while (peer.canReadLine())
                saved = peer.readLine().trimmed().mid(6).toInt();

            const QByteArray bytes = readBytes(path);
            // The head runs up to the first '\r', and mid(11) skips "Generation=".
            const QByteArray head = bytes.left(bytes.indexOf('\r'));
            QVERIFY2(head.startsWith("Generation="), head.constData());
            const int generation = head.mid(11).toInt();
            // The last save reported, or the one under way if it was renamed before the kill landed.
            QVERIFY2(generation == saved || generation == saved + 1,
                     qPrintable(QStringLiteral("generation %1 after save %2").arg(generation).arg(saved)));
            // A byte-for-byte match with the full version for that generation rules out a
            // truncated or mixed file.
            QVERIFY2(bytes == settingsVersion(generation, lines),
                     qPrintable(QStringLiteral("generation %1 is not whole (%2 bytes)")
                                    .arg(generation)
                                    .arg(bytes.size())));
        }
    }

    // Each damaged value gives what the key's absence gives, and one message names every such key.
    void damagedValues_data() {
        // "observed" names what observe() must show unchanged from the absent-key run, and "keys"
        // is the exact list the single message must name.
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QStringList>("observed");
        QTest::addColumn<QString>("keys");
        QTest::newRow("MainLeft") << QByteArray("MainLeft=left") << QStringList{"left"} << "MainLeft";
        QTest::newRow("Tab") << QByteArray("Tab=one") << QStringList{"tab"} << "Tab";
        QTest::newRow("Col2Width") << QByteArray("Col2Width=wide") << QStringList{"tree"} << "Col2Width";
        QTest::newRow("Col7Pos") << QByteArray("Col7Pos=last") << QStringList{"tree"} << "Col7Pos";
        QTest::newRow("PredCol1Width")
            << QByteArray("PredCol1Width=1e3") << QStringList{"grids"} << "PredCol1Width";
        QTest::newRow("HistoryCol0Width")
            << QByteArray("HistoryCol0Width=-") << QStringList{"grids"} << "HistoryCol0Width";
        QTest::newRow("StatusSelection, code 5")
            << QByteArray("StatusSelection=1,5") << QStringList{"statuses"} << "StatusSelection";
        QTest::newRow("CheckedUserIDs")
            << QByteArray("CheckedUserIDs=1;2") << QStringList{"users"} << "CheckedUserIDs";
        QTest::newRow("ProjectSelection")
            << QByteArray("ProjectSelection=1,x") << QStringList{"projects"} << "ProjectSelection";
        QTest::newRow("AutoRefresh") << QByteArray("AutoRefresh=sometimes") << QStringList{"autorefresh"}
                                     << "AutoRefresh";
        // PrintWhat=3 is rejected, while the layout rows show that 1 and 2 are read.
        QTest::newRow("PrintWhat out of range")
            << QByteArray("PrintWhat=3") << QStringList{"print"} << "PrintWhat";
        QTest::newRow("PrintHistory")
            << QByteArray("PrintHistory=ja") << QStringList{"print"} << "PrintHistory";
        QTest::newRow("ProjectLeft") << QByteArray("ProjectLeft=?") << QStringList{"projectwindow"}
                                     << "ProjectLeft";
        QTest::newRow("ProjectCol1Width")
            << QByteArray("ProjectCol1Width=big") << QStringList{"projectwindow"} << "ProjectCol1Width";
        // "MainTop=" is not named in the expected message, so an empty value counts as absent
        // rather than damaged; "mainleft" is named as MainLeft, and the message order differs from
        // the file order PrintWhat, MainTop, mainleft, Tab.
        QTest::newRow("three at once") << QByteArray("PrintWhat=x\r\nMainTop=\r\nmainleft=0x10\r\nTab=1.0")
                                       << QStringList{"left", "tab", "print"} << "MainLeft, Tab, PrintWhat";
    }
    void damagedValues() {
        QFETCH(QByteArray, lines);
        QFETCH(QStringList, observed);
        QFETCH(QString, keys);
        GuiFixture f(kLogin);
        createDatabase(f);
        // Only the first row to run fills m_absent, from one run with an empty file; later rows
        // reuse it.
        if (m_absent.isEmpty()) {
            // What every key's absence gives, from one run with an empty file.
            Window w(QByteArray{});
            QVERIFY(w.m);
            for (const QString& what : kObservations)
                m_absent.insert(what, observe(w, what));
            QCOMPARE(f.takeShown(), QStringList());
        }
        // The damaged lines are the whole file, so every other key is absent and the named
        // observations must equal the absent-key run.
        Window w(lines + "\r\n");
        QVERIFY(w.m);
        for (const QString& what : observed) {
            QVERIFY2(m_absent.contains(what), qPrintable(what));
            QCOMPARE(observe(w, what), m_absent.value(what));
        }
        // Exactly one message is shown, built from the file's source and the damaged keys.
        QCOMPARE(f.takeShown(), QStringList{unreadableMessage(fileSource(), keys)});
    }

    // A folder the program may not write to: the settings are read, the close shows why they could
    // not be saved, and the file stays as it was.
    void readOnlyConfigFolder() {
        GuiFixture f(kLogin);
        createDatabase(f);
        const QByteArray stored = "AutoRefresh=0\r\nOther=1\r\n";
        QVERIFY(writeBytes(settingsFile(), stored));
        const QString folder = f.configFolder();
        // The guard restores owner access on every exit, so the fixture can remove the folder
        // afterwards.
        const auto writable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        const auto restore = qScopeGuard([&] { QFile::setPermissions(folder, writable); });
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        FilePermissionsEnforced enforced;
        // If a probe file can still be created, permissions do not bind this account and the
        // failed save cannot be produced.
        if (writeBytes(folder + QStringLiteral("/probe"), "x"))
            QSKIP("file permissions do not hold for this account");

        // The file as it is: the driver neither writes nor removes it.
        MainWindowDriver w;
        QVERIFY(w.m);
        QMainWindow* m = w.m;
        auto* timer = w.find<QTimer>("Timer1");
        // AutoRefresh=0 is read and stops the timer; choosing the menu item starts it, giving the
        // close a changed value to save.
        QVERIFY(!timer->isActive());
        w.choose("AutoRefresh1");
        QVERIFY(timer->isActive());
        // The window still closes even though its settings cannot be written.
        m->close();
        QVERIFY(!m->isVisible());
        const QStringList shown = f.takeShown();
        QCOMPARE(shown.size(), 1);
        // The one message names the settings file's path.
        QVERIFY2(shown.first().contains(settingsFile()), qPrintable(shown.first()));
        QCOMPARE(readBytes(settingsFile()), stored);
        // Only Vorrel.ini remains in the folder: neither the probe nor a temporary file from the
        // failed save was created.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"Vorrel.ini"});
    }

    // The grids' columns, the projects window (read when it is created, written at close) and the
    // print options come back as they were written.
    void layoutRoundTrip_data() {
        // projectWindow is matched against the end of projectLayout(), and print against
        // printOptions(w) in the form "subtitle|what|four flags".
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QString>("projectWindow");
        QTest::addColumn<QString>("print");
        // Display orders that putting the columns in place one by one, in design order, gets wrong.
        QTest::newRow("normal projects window")
            << QByteArray(
                   "ProjectMax=N\r\nProjectLeft=15\r\nProjectTop=25\r\nProjectWidth=700\r\n"
                   "ProjectHeight=450\r\nProjectRightWidth=230\r\n"
                   "ProjectCol0Width=150\r\nProjectCol0Pos=0\r\nProjectCol1Width=61\r\nProjectCol1Pos=1\r\n"
                   "ProjectCol2Width=62\r\nProjectCol2Pos=4\r\nProjectCol3Width=63\r\nProjectCol3Pos=5\r\n"
                   "ProjectCol4Width=64\r\nProjectCol4Pos=3\r\nProjectCol5Width=65\r\nProjectCol5Pos=2\r\n"
                   "PrintSubtitle=For the board\r\nPrintWhat=2\r\nPrintDescription=-1\r\n"
                   "PrintHistory=0\r\nPrintPredecessors=-1\r\nPrintSuccessors=0\r\n")
            << "15,25 700x450 right 230 max 0 cols 150@0 61@1 62@4 63@5 64@3 65@2"
            << "For the board|2|1010";
        // The maximized row gives no width or height, and its expected layout omits the bounds;
        // ProjectLeft and ProjectTop are skipped in the write-back check.
        QTest::newRow("maximized projects window")
            << QByteArray(
                   "ProjectMax=Y\r\nProjectLeft=15\r\nProjectTop=25\r\nProjectRightWidth=250\r\n"
                   "ProjectCol0Width=140\r\nProjectCol0Pos=3\r\nProjectCol1Width=70\r\nProjectCol1Pos=2\r\n"
                   "ProjectCol2Width=71\r\nProjectCol2Pos=0\r\nProjectCol3Width=72\r\nProjectCol3Pos=1\r\n"
                   "ProjectCol4Width=73\r\nProjectCol4Pos=4\r\nProjectCol5Width=74\r\nProjectCol5Pos=5\r\n"
                   "PrintWhat=1\r\nPrintDescription=0\r\nPrintHistory=-1\r\nPrintPredecessors=0\r\n"
                   "PrintSuccessors=-1\r\n")
            << "right 250 max 1 cols 140@3 70@2 71@0 72@1 73@4 74@5"
            << "|1|0101";
    }
    void layoutRoundTrip() {
        QFETCH(QByteArray, lines);
        QFETCH(QString, projectWindow);
        QFETCH(QString, print);
        GuiFixture f(kLogin);
        createDatabase(f);
        // The main tree's eight columns get widths and display positions, the Pred, Succ and
        // History grids get widths only, and RightWidth sets the right pane.
        const QByteArray grids =
            "Col0Width=200\r\nCol0Pos=0\r\nCol1Width=81\r\nCol1Pos=1\r\nCol2Width=52\r\nCol2Pos=2\r\n"
            "Col3Width=53\r\nCol3Pos=5\r\nCol4Width=104\r\nCol4Pos=6\r\nCol5Width=95\r\nCol5Pos=4\r\n"
            "Col6Width=86\r\nCol6Pos=3\r\nCol7Width=127\r\nCol7Pos=7\r\n"
            "PredCol0Width=41\r\nPredCol1Width=42\r\nPredCol2Width=43\r\nPredCol3Width=44\r\n"
            "PredCol4Width=45\r\nSuccCol0Width=51\r\nSuccCol1Width=52\r\nSuccCol2Width=53\r\n"
            "SuccCol3Width=54\r\nSuccCol4Width=55\r\nHistoryCol0Width=61\r\nHistoryCol1Width=62\r\n"
            "HistoryCol2Width=63\r\nHistoryCol3Width=64\r\nRightWidth=300\r\n";
        const QByteArray stored = grids + lines;
        Window w(stored);
        QVERIFY(w.m);
        QCOMPARE(f.takeShown(), QStringList());
        // columnsOf gives "width@position" for each column, in design order.
        QCOMPARE(columnsOf(*w.tree->header()).join(u' '),
                 QStringLiteral("200@0 81@1 52@2 53@5 104@6 95@4 86@3 127@7"));
        QCOMPARE(columnsOf(*w.gridHeader("PredGrid")).join(u' '), QStringLiteral("41@0 42@1 43@2 44@3 45@4"));
        QCOMPARE(columnsOf(*w.gridHeader("SuccGrid")).join(u' '), QStringLiteral("51@0 52@1 53@2 54@3 55@4"));
        // The history grid's last column takes the room that is left.
        QCOMPARE(columnsOf(*w.gridHeader("HistoryGrid")).mid(0, 3).join(u' '),
                 QStringLiteral("61@0 62@1 63@2"));
        // RightWidth is the width of the NoTask stacked widget.
        QCOMPARE(w.find<QStackedWidget>("NoTask")->width(), 300);
        QCOMPARE(printOptions(w), print);
        const QString project = projectLayout();
        QVERIFY2(project.endsWith(projectWindow), qPrintable(project));
        w.close();

        // Every key given comes back with its value.
        const SettingsList saved = savedSettings();
        SettingsList given;
        given.setBytes(stored);
        // Each given line must come back as exactly key=value, with the key spelled as given.
        for (const QString& line : given.lines()) {
            const QString key = line.section(u'=', 0, 0);
            if (key == QLatin1String("HistoryCol3Width"))
                continue;
            // flag() is true only for the exact value "Y", so only the maximized row skips these
            // two keys.
            if (given.flag(QStringLiteral("ProjectMax")) &&
                (key == QLatin1String("ProjectLeft") || key == QLatin1String("ProjectTop")))
                continue; // a maximized window writes its maximized bounds
            QCOMPARE(key + u'=' + saved.value(key), line);
        }
    }

    // The projects window's keys are read when it is created and written at close, also after the
    // window was shown and changed.
    void projectWindowChangesWritten() {
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w(QByteArray("ProjectLeft=15\r\nProjectTop=25\r\nProjectWidth=700\r\nProjectHeight=450\r\n"
                            "ProjectRightWidth=230\r\n"));
        QVERIFY(w.m);
        w.choose("Projects1");
        // The projects form is reached through Window::projectForm() once the Projects1 menu item
        // has opened it.
        TProjectForm& form = *Window::projectForm();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(form.frameGeometry(), QRect(15, 25, 700, 450));
        QCOMPARE(form.findChild<QTabWidget*>(QStringLiteral("ProjectTabs"))->width(), 230);
        // The third column's right edge dragged to make it 99 wide.
        QHeaderView* header = form.findChild<controls::TreeGrid*>(QStringLiteral("ProjectTree"))->header();
        QWidget* sections = header->viewport();
        // edge is the last pixel of section 2 in viewport coordinates, where a press grabs its
        // resize handle; a section 60 wide gives grow = 39.
        const int edge = header->sectionViewportPosition(2) + header->sectionSize(2) - 1;
        const int y = sections->height() / 2;
        const int grow = 99 - header->sectionSize(2);
        QTest::mousePress(sections, Qt::LeftButton, {}, QPoint(edge, y));
        // The drag passes through a midpoint before reaching the end, rather than jumping there in
        // one move.
        QTest::mouseMove(sections, QPoint(edge + grow / 2, y));
        QTest::mouseMove(sections, QPoint(edge + grow, y));
        QTest::mouseRelease(sections, Qt::LeftButton, {}, QPoint(edge + grow, y));
        QCOMPARE(header->sectionSize(2), 99);
        // The move and the drag happen while the form is open; Escape hides it, and its keys are
        // written only when the main window closes.
        form.move(40, 50);
        QTest::keyClick(&form, Qt::Key_Escape);
        QTRY_VERIFY(!form.isVisible());
        w.close();
        const SettingsList saved = savedSettings();
        QCOMPARE(saved.value(QStringLiteral("ProjectLeft")), QStringLiteral("40"));
        QCOMPARE(saved.value(QStringLiteral("ProjectTop")), QStringLiteral("50"));
        // Width and right pane were not changed and are written as they were read.
        QCOMPARE(saved.value(QStringLiteral("ProjectWidth")), QStringLiteral("700"));
        QCOMPARE(saved.value(QStringLiteral("ProjectRightWidth")), QStringLiteral("230"));
        QCOMPARE(saved.value(QStringLiteral("ProjectCol2Width")), QStringLiteral("99"));
    }

    // The "Project" column, hidden in the Project View, keeps its width for the To-Do View across
    // a close in the Project View.
    void hiddenColumnKeepsItsWidth() {
        GuiFixture f(kLogin);
        createDatabase(f);
        {
            // Tab=1 opens the Project View, where the Project column is hidden, with a stored
            // width of 150.
            Window w(QByteArray("Tab=1\r\nCol7Width=150\r\n"));
            QVERIFY(w.m);
            QVERIFY(w.tree->isColumnHidden(ColProject));
            w.close();
        }
        // Closing while the column is hidden still writes the stored 150.
        QCOMPARE(savedSettings().value(QStringLiteral("Col7Width")), QStringLiteral("150"));
        Window w(readBytes(settingsFile()));
        QVERIFY(w.m);
        QCOMPARE(w.tabs()->currentIndex(), 1);
        // loadView(0) switches to the To-Do View, where the column is shown again at the width
        // that was kept.
        QVERIFY(w.loadView(0));
        QCOMPARE(w.tabs()->currentIndex(), 0);
        QVERIFY(!w.tree->isColumnHidden(ColProject));
        QCOMPARE(w.tree->header()->sectionSize(ColProject), 150);
    }
};

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
