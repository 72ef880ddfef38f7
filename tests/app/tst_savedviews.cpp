// Saved views through the windows: a new view saved from the menu, one saved again under a title
// that exists, a view chosen from the menu and its settings applied, and a view deleted by another
// copy of the program. The windows are driven by clicks and keys.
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

class TestSavedViews : public QObject {
    Q_OBJECT

  private slots:
    // "Sa&ve Current View As..." stores the lines SaveView writes into an empty list, under the
    // typed title, and lists the title in the menu and the drop-down.
    void saveNewView() {
        GuiFixture f(kLogin);
        createDatabase(f);
        // "Foreign" is a key the window does not know; the test checks it does not reach the saved
        // view.
        Window w(QByteArray("Foreign=1\r\nPrintSubtitle=Weekly\r\nTab=1\r\n"));
        QVERIFY(w.m);
        // No view is saved for user 1 at the start, so the menu lists none.
        QCOMPARE(savedViewEntries(w), QStringList());
        saveViewAs(w, QStringLiteral("R&D weekly"));
        // Saving a new title asks nothing and shows no message.
        QCOMPARE(f.takeShown(), QStringList());
        QCOMPARE(columnOn(f, QStringLiteral("SELECT UserID || ' ' || Title FROM Views")),
                 QStringList{"1 R&D weekly"});
        const QByteArray stored =
            scalarOn(f, QStringLiteral("SELECT Settings FROM Views WHERE Title = 'R&D weekly'"))
                .toByteArray();
        SettingsList expected;
        w.main().SaveView(expected);
        // The stored settings must be exactly the text SaveView writes into an empty list, with
        // nothing read from the settings file added.
        QCOMPARE(QString::fromUtf8(stored), expected.text());
        QVERIFY(stored.startsWith("MainMax="));
        // The reminders' switch came last, after the keys of earlier versions.
        QVERIFY(stored.endsWith("PrintSuccessors=0\r\nDueReminders=-1\r\n"));
        QVERIFY(stored.contains("\r\nPrintSubtitle=Weekly\r\n"));
        QVERIFY(stored.contains("\r\nTab=1\r\n"));
        QVERIFY(!stored.contains("Foreign"));
        // In the menu text the ampersand is doubled, so Qt shows it as written instead of taking
        // it as a shortcut mark; the action's data keeps the title unchanged.
        QCOMPARE(savedViewEntries(w), QStringList{"R&&D weekly"});
        QCOMPARE(w.menu("SavedViews1")->actions().first()->data().toString(), QStringLiteral("R&D weekly"));
        QCOMPARE(dropDownTitles(w), QStringList{"R&D weekly"});
        // The settings file is not written by it.
        QCOMPARE(readBytes(settingsFile()), QByteArray("Foreign=1\r\nPrintSubtitle=Weekly\r\nTab=1\r\n"));
    }

    // Saving under a title: replaced on Yes, kept on Cancel, a new view when the case differs;
    // Esc and titles the table cannot hold store nothing.
    void saveUnderTitle_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<bool>("replaced");
        const QString question = QStringLiteral("Replace previously saved view \"Mine\"?");
        QTest::newRow("Yes replaces") << "Mine" << int(Qt::Key_Enter) << int(Button::Yes)
                                      << QStringList{question} << QStringList{"Mine"} << true;
        QTest::newRow("Cancel keeps") << "Mine" << int(Qt::Key_Enter) << int(Button::Cancel)
                                      << QStringList{question} << QStringList{"Mine"} << false;
        // A title differing only in case is saved as a second view without any question, so the
        // queued Yes is never used.
        QTest::newRow("other case is another view") << "mine" << int(Qt::Key_Return) << int(Button::Yes)
                                                    << QStringList{} << QStringList{"Mine", "mine"} << false;
        // Esc closes the title dialog before anything is checked or stored.
        QTest::newRow("Esc in the dialog") << "New" << int(Qt::Key_Escape) << int(Button::Yes)
                                           << QStringList{} << QStringList{"Mine"} << false;
        QTest::newRow("empty title") << "" << int(Qt::Key_Enter) << int(Button::Yes)
                                     << QStringList{"Please give the view a title."} << QStringList{"Mine"}
                                     << false;
        // The limit is 80 characters: 81 is refused with a message, while exactly 80 is saved.
        QTest::newRow("81 characters") << QString(81, u'v') << int(Qt::Key_Enter) << int(Button::Yes)
                                       << QStringList{"A view's title can be at most 80 characters long."}
                                       << QStringList{"Mine"} << false;
        QTest::newRow("80 characters") << QString(80, u'v') << int(Qt::Key_Enter) << int(Button::Yes)
                                       << QStringList{} << QStringList{"Mine", QString(80, u'v')} << false;
    }
    void saveUnderTitle() {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(int, answer);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, titles);
        QFETCH(bool, replaced);
        GuiFixture f(kLogin);
        createDatabase(f);
        const QByteArray old = "MainLeft=1\r\n";
        execOn(f, QStringLiteral("INSERT INTO Views (UserID, Title, Settings) VALUES (1, 'Mine', ?)"), {old});
        Window w(QByteArray("PrintSubtitle=Now\r\n"));
        QVERIFY(w.m);
        // The queued answer is used only when the replace question is shown; the other rows leave
        // it unused.
        Dialogs::pushAnswer(Button(answer));
        saveViewAs(w, typed, Qt::Key(key));
        // The messages are joined so a mismatch shows as one readable text.
        QCOMPARE(f.takeShown().join(u'\n'), shown.join(u'\n'));
        QCOMPARE(columnOn(f, QStringLiteral("SELECT Title FROM Views WHERE UserID = 1 ORDER BY Title")),
                 titles);
        const QByteArray mine =
            scalarOn(f, QStringLiteral("SELECT Settings FROM Views WHERE Title = 'Mine'")).toByteArray();
        // A replaced view holds what SaveView writes now. A view that was kept holds the bytes
        // inserted at the start.
        if (replaced) {
            SettingsList now;
            w.main().SaveView(now);
            QCOMPARE(QString::fromUtf8(mine), now.text());
        } else {
            QCOMPARE(mine, old);
        }
        // The menu and the drop-down must both list the titles in the order the query gives; none
        // of these titles contains an ampersand to double.
        QStringList entries = titles;
        QCOMPARE(savedViewEntries(w), entries);
        QCOMPARE(dropDownTitles(w), entries);
    }

    // Choosing a saved view applies it whole, the main window's bounds and state included, but
    // leaves the projects window and the settings record alone; the next close writes what it shows.
    void chooseView_data() {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("bounds");
        QTest::addColumn<bool>("maximized");
        // The window starts in the opposite state to the one the view asks for, so applying the
        // view must change it.
        QTest::newRow("normal view onto a maximized window")
            << QByteArray("MainMax=Y\r\n")
            << QByteArray("MainMax=N\r\nMainLeft=25\r\nMainTop=35\r\n"
                          "MainHeight=540\r\nMainWidth=710\r\n")
            << false;
        QTest::newRow("maximized view") << QByteArray("MainMax=N\r\nMainLeft=5\r\nMainTop=5\r\n")
                                        << QByteArray("MainMax=Y\r\nMainLeft=25\r\nMainTop=35\r\n") << true;
    }
    void chooseView() {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, bounds);
        QFETCH(bool, maximized);
        GuiFixture f(kLogin);
        createDatabase(f);
        const QByteArray view =
            bounds + "Tab=1\r\nCol1Width=77\r\nStatusSelection=1,2\r\nProjectSelection=2,99\r\n"
                     "SortFields=\"Due Date=Y\",Title=N\r\nCheckedUserIDs=1\r\nAutoRefresh=0\r\n"
                     "PrintSubtitle=From the view\r\nPrintWhat=9\r\nPrintHistory=-1\r\n"
                     "ProjectLeft=300\r\nProjectTop=300\r\nProjectWidth=400\r\nProjectCol0Width=33\r\n";
        execOn(f, QStringLiteral("INSERT INTO Views (UserID, Title, Settings) VALUES (1, 'Wide', ?)"),
               {view});
        // The file's projects-window keys and "Other" differ from the view's, so the checks after
        // closing can tell which side they came from.
        const QByteArray file = start +
                                "ProjectLeft=15\r\nProjectTop=25\r\nProjectWidth=700\r\nProjectHeight=450\r\n"
                                "Other=kept\r\n";
        Window w(file);
        QVERIFY(w.m);
        // The window starts in the opposite state to the one the view asks for.
        QTRY_COMPARE(w.m->isMaximized(), !maximized);
        const QString project = projectLayout();
        // The projects layout and the settings record are captured here so the test can check that
        // choosing the view leaves both unchanged.
        const QString record = w.main().settingsRecord().text();

        chooseSavedView(w, QStringLiteral("Wide"));
        // The view's PrintWhat value cannot be read, so one message names the view and the key;
        // the other keys are still applied.
        QCOMPARE(f.takeShown(), QStringList{unreadableMessage(QStringLiteral("the saved view \"Wide\""),
                                                              QStringLiteral("PrintWhat"))});
        QTRY_COMPARE(w.m->isMaximized(), maximized);
        // The geometry comes from the view's MainLeft, MainTop, MainWidth and MainHeight: 25, 35,
        // 710 and 540.
        if (!maximized)
            QCOMPARE(w.m->frameGeometry(), QRect(25, 35, 710, 540));
        QCOMPARE(w.tabs()->currentIndex(), 1);
        QCOMPARE(w.tree->header()->sectionSize(1), 77);
        QCOMPARE(texts(w.main().statusFilter()), (QStringList{"1", "2"}));
        QCOMPARE(texts(w.main().projectFilter()), (QStringList{"2", "99"}));
        // Project 99 stays in the filter, but the box names only the project that exists.
        QCOMPARE(w.box("ProjectList")->text(), QStringLiteral("Beta;"));
        QCOMPARE(w.box("StatusList")->text(), QStringLiteral("Incomplete;Complete;"));
        QCOMPARE(w.main().sortFields(), (QStringList{"Due Date=Y", "Title=N"}));
        // AutoRefresh=0 stops the timer, and the status panel reports it off.
        QVERIFY(!w.timer()->isActive());
        QCOMPARE(w.find<QLabel>("StatusPanel1")->text(), QStringLiteral("Auto Refresh: Off"));
        QCOMPARE(printOptions(w), QStringLiteral("From the view|0|0100"));
        // The view's Project keys are not applied to the projects window.
        QCOMPARE(projectLayout(), project);
        QCOMPARE(w.main().settingsRecord().text(), record);

        // Closing writes the settings file from what the windows show now, not from the view's
        // text.
        w.close();
        const SettingsList saved = savedSettings();
        QCOMPARE(saved.value(QStringLiteral("MainMax")),
                 maximized ? QStringLiteral("Y") : QStringLiteral("N"));
        QCOMPARE(saved.value(QStringLiteral("Tab")), QStringLiteral("1"));
        QCOMPARE(saved.value(QStringLiteral("PrintSubtitle")), QStringLiteral("From the view"));
        QCOMPARE(saved.value(QStringLiteral("ProjectSelection")), QStringLiteral("2,99"));
        // The projects window's values come from the file (15 and 700), not from the view (300 and
        // 400).
        QCOMPARE(saved.value(QStringLiteral("ProjectLeft")), QStringLiteral("15"));
        QCOMPARE(saved.value(QStringLiteral("ProjectWidth")), QStringLiteral("700"));
        // A key the program does not use survives the write.
        QCOMPARE(saved.value(QStringLiteral("Other")), QStringLiteral("kept"));
    }

    // A view that another copy of the program deleted since the menu was built.
    void viewDeletedElsewhere() {
        GuiFixture f(kLogin);
        createDatabase(f);
        execOn(f, QStringLiteral("INSERT INTO Views (UserID, Title, Settings) VALUES (1, 'Gone', ?)"),
               {QByteArray("Tab=1\r\nPrintSubtitle=Gone\r\n")});
        Window w(QByteArray("Tab=0\r\n"));
        QVERIFY(w.m);
        // The rows are deleted after the window is built, so the menu still offers "Gone".
        execOn(f, QStringLiteral("DELETE FROM Views"));
        chooseSavedView(w, QStringLiteral("Gone"));
        // The view is not found, so the message is shown and nothing is applied: the tab stays at
        // 0 and no subtitle is set.
        QCOMPARE(f.takeShown(), QStringList{"View not found."});
        QCOMPARE(w.tabs()->currentIndex(), 0);
        QCOMPARE(w.main().printOptions().Subtitle, QString());
    }
};

QTEST_MAIN(TestSavedViews)
#include "tst_savedviews.moc"
