/*
 * GUI tests of the main window. Menu visibility, start-up login checks, first-run database
 * seeding, auto-refresh, help links, the settings file and saved views are all covered. Each test
 * first builds a GuiFixture for one login name, which captures the message boxes shown and the
 * files or addresses opened. The test then seeds the database with createDatabaseWith and starts
 * the program through MainWindowDriver or startVorrel. The fixture's takeShown and takeOpened
 * empty their lists as they return them, so each later call sees only entries made since the last
 * one. Comparing takeShown with an empty list is how a test proves that no dialog appeared.
 */
#include "BuildSettings.h"
#include "controls/DateEdit.h"
#include "frmMain/frmMain.h"
#include "os/Os.h"
#include "support/GuiFixture.h"
#include "support/MainWindowDriver.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {
// The current account's login for every fixture; user rows match it by exact name.
const QString kLogin = QStringLiteral("alice");

// The settings file the program writes when its main window closes; tests check for it both before
// and after that close.
QString settingsFile() {
    return os::configFolder() + QStringLiteral("/Vorrel.ini");
}

// The captions of a menu's items, separators left out.
QStringList captions(const QList<QAction*>& actions) {
    QStringList out;
    for (const QAction* a : actions)
        if (!a->isSeparator())
            out << a->text();
    return out;
}

// Returns whether the window really became active, so a test can rely on the main window having
// lost focus.
bool showAndActivate(QWidget* w) {
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}
} // namespace

class TestMain : public QObject {
    Q_OBJECT

  private slots:
    // The rights are QVariants so that a null value and values other than 0 or 1 can be stored in
    // the database.
    void menusByRights_data() {
        QTest::addColumn<QVariant>("administrator");
        QTest::addColumn<QVariant>("projectAdmin");
        QTest::addColumn<bool>("adminMenu");
        QTest::addColumn<bool>("projectRights");
        QTest::newRow("user") << QVariant(0) << QVariant(0) << false << false;
        QTest::newRow("administrator") << QVariant(1) << QVariant(0) << true << false;
        QTest::newRow("project admin") << QVariant(0) << QVariant(1) << false << true;
        QTest::newRow("both") << QVariant(1) << QVariant(1) << true << true;
        // Only the value 1 grants a right.
        QTest::newRow("2 and null") << QVariant(2) << QVariant() << false << false;
    }
    void menusByRights() {
        QFETCH(QVariant, administrator);
        QFETCH(QVariant, projectAdmin);
        QFETCH(bool, adminMenu);
        QFETCH(bool, projectRights);
        GuiFixture f(kLogin);
        // The UserRow fields are name, enabled, administrator and project admin, as in the other
        // tests.
        createDatabaseWith(f, {UserRow{kLogin, 1, administrator, projectAdmin}});
        MainWindowDriver w;
        QVERIFY(w.m);
        QCOMPARE(f.takeShown(), QStringList());
        // Project-admin rights control both the Projects2 menu and whether the project fields can
        // be edited; administrator rights control only Administration1.
        QCOMPARE(w.menu("Projects2")->menuAction()->isVisible(), projectRights);
        QCOMPARE(w.menu("Administration1")->menuAction()->isVisible(), adminMenu);
        for (const char* name :
             {"ProjectTitle", "ProjectOwner", "ProjectStatus", "ProjectStart", "ProjectDue", "ProjectComplete"})
            QVERIFY2(w.find<QWidget>(name)->isEnabled() == projectRights, name);
    }

    // Each menu item opens its window; the windows are not children of the main window, so look
    // them up by their object names among the top-level windows.
    void menuItemsOpenTheirWindows_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::newRow("projects") << "Projects1" << "ProjectForm";
        QTest::newRow("scratchpad") << "ProjectScratchpad1" << "ScratchPad";
    }
    void menuItemsOpenTheirWindows() {
        QFETCH(QString, item);
        QFETCH(QString, window);
        GuiFixture f(kLogin);
        createDatabaseWith(f, {UserRow{kLogin, 1, 1, 1}});
        MainWindowDriver w;
        QVERIFY(w.m);
        w.choose(item.toLatin1().constData());
        QWidget* shown = MainWindowDriver::topLevel(window);
        QVERIFY(shown);
        // Polled, because the window may only become visible after the event loop runs.
        QTRY_VERIFY(shown->isVisible());
        // The window is opened modally.
        QVERIFY(shown->isModal());
        shown->close();
        QCOMPARE(f.takeShown(), QStringList());
    }

    void menuBarLayout() {
        GuiFixture f(kLogin);
        createDatabaseWith(f, {UserRow{kLogin, 1, 1, 1}});
        MainWindowDriver w;
        QVERIFY(w.m);
        const QList<QAction*> top = w.m->menuBar()->actions();
        // captions() drops separators, so these lists hold only real items with their '&' mnemonic
        // markers.
        QCOMPARE(captions(top),
                 (QStringList{"&File", "&Edit", "&View", "&Projects", "&Administration", "&Help"}));

        QMenu* view = top.at(2)->menu();
        QVERIFY(view);
        QCOMPARE(captions(view->actions()),
                 (QStringList{"&Refresh", "&Auto Refresh", "Due &Reminders", "&Sort", "Sa&ve Current View As...",
                              "Saved &Views"}));
        // The item indexes below assume that no separator comes before these three View items.
        const QAction* refresh = view->actions().at(0);
        QCOMPARE(refresh->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
        const QAction* autoRefresh = view->actions().at(1);
        QVERIFY(autoRefresh->isCheckable());
        const QAction* reminders = view->actions().at(2);
        // No settings file exists yet, so these checks show the defaults: reminders and auto
        // refresh both start checked.
        QVERIFY(reminders->isCheckable() && reminders->isChecked());
        QVERIFY(autoRefresh->isChecked());
        // The last View item carries the same QMenu that lists the saved views.
        QCOMPARE(view->actions().last()->menu(), w.menu("SavedViews1"));

        QMenu* projects = top.at(3)->menu();
        QVERIFY(projects);
        QCOMPARE(captions(projects->actions()), (QStringList{"&Projects", "Project &Scratchpad"}));

        QMenu* help = top.at(5)->menu();
        QVERIFY(help);
        QCOMPARE(captions(help->actions()),
                 (QStringList{"Vorrel &Help", "Vorrel &Forums...", "&About Vorrel"}));
    }

    void refusedLogin_data() {
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QVariant>("enabled");
        QTest::addColumn<QString>("message");
        // The count is 2 because the database always holds the extra user row plus the stored one.
        const QString unknown =
            QStringLiteral("User ") + kLogin +
            QStringLiteral(" has not been established as a Vorrel user.  Please contact your "
                           "Vorrel administrator. (Total user count: 2)");
        const QString disabled =
            QStringLiteral("User ") + kLogin +
            QStringLiteral(" is not enabled in the Vorrel database.  Please contact your Vorrel "
                           "administrator.");
        QTest::newRow("no user row") << QStringLiteral("carol") << QVariant(1) << unknown;
        QTest::newRow("enabled 0") << kLogin << QVariant(0) << disabled;
        QTest::newRow("enabled null") << kLogin << QVariant() << disabled;
        // A name differing only in letter case does not match the login, so it counts as an
        // unknown user.
        QTest::newRow("other letter case") << QStringLiteral("Alice") << QVariant(1) << unknown;
    }
    void refusedLogin() {
        QFETCH(QString, storedName);
        QFETCH(QVariant, enabled);
        QFETCH(QString, message);
        GuiFixture f(kLogin);
        createDatabaseWith(f, {UserRow{QStringLiteral("bob"), 1, 1, 1}, UserRow{storedName, enabled, 1, 1}});
        // The null row must really hold NULL, or that row would only repeat the 0 row.
        QCOMPARE(scalarOn(f, QStringLiteral("SELECT COUNT(*) FROM Users WHERE Enabled IS NULL")).toInt(),
                 enabled.isNull() ? 1 : 0);

        auto run = startVorrel();
        // A refused login leaves the run without a main window.
        QVERIFY(!run->main);
        QCOMPARE(f.takeShown(), QStringList{message});
        // The settings-file check comes after the run is destroyed, showing that a refused start
        // writes no settings even on teardown.
        run.reset();
        QVERIFY(!QFileInfo::exists(settingsFile()));
    }

    void firstStart() {
        GuiFixture f(kLogin);
        // No database file exists, so this is the program's very first start.
        QVERIFY(!QFileInfo::exists(f.databaseFile()));
        {
            auto run = startVorrel();
            QVERIFY(run->main);
            QCOMPARE(
                f.takeShown(),
                QStringList{QStringLiteral("There are no users in the database so the current account (") +
                            kLogin +
                            QStringLiteral(") has been made a Vorrel administrator.  Use the Users option on "
                                           "the Administration menu to manage Administrators and Users.")});
            QVERIFY(run->main->findChild<QMenu*>("Projects2")->menuAction()->isVisible());
            QVERIFY(run->main->findChild<QMenu*>("Administration1")->menuAction()->isVisible());
        }
        // The braces above end the first run before the new database file is checked and queried.
        QVERIFY(QFileInfo::exists(f.databaseFile()));
        // Each row becomes "name/enabled/administrator/projectadmin", and rows are joined by
        // commas, so one row reads like "alice/1/1/1".
        const QString users = QStringLiteral("SELECT group_concat(Username || '/' || Enabled || '/' || "
                                             "Administrator || '/' || ProjectAdmin, ',') "
                                             "FROM Users");
        QCOMPARE(scalarOn(f, users).toString(), kLogin + QStringLiteral("/1/1/1"));
        // Status codes 0 to 3 must be seeded in that order with these descriptions.
        QCOMPARE(scalarOn(f, QStringLiteral("SELECT group_concat(StatusCode || ' ' || Description, ',') FROM "
                                            "(SELECT * FROM StatusDescs ORDER BY StatusCode)"))
                     .toString(),
                 QStringLiteral("0 Deleted,1 Incomplete,2 Complete,3 On Hold"));

        {
            auto run = startVorrel();
            QVERIFY(run->main);
            // On a second start the user is already there, so no message appears.
            QCOMPARE(f.takeShown(), QStringList());
        }
        // The second start must not add another user row.
        QCOMPARE(scalarOn(f, users).toString(), kLogin + QStringLiteral("/1/1/1"));
    }

    void autoRefreshToggle() {
        GuiFixture f(kLogin);
        createDatabaseWith(f, {UserRow{kLogin, 1, 0, 0}});
        MainWindowDriver w;
        QVERIFY(w.m);
        auto* panel = w.find<QLabel>("StatusPanel1");
        auto* timer = w.find<QTimer>("Timer1");
        QCOMPARE(panel->text(), QStringLiteral("Auto Refresh: On"));
        QVERIFY(timer->isActive());
        QVERIFY(w.action("AutoRefresh1")->isChecked());
        w.choose("AutoRefresh1");
        QCOMPARE(panel->text(), QStringLiteral("Auto Refresh: Off"));
        QVERIFY(!timer->isActive());
        // letTimerFire reports false here because the timer is stopped.
        QVERIFY(!w.letTimerFire());
        w.choose("AutoRefresh1");
        QCOMPARE(panel->text(), QStringLiteral("Auto Refresh: On"));
        QVERIFY(timer->isActive());
    }

    void timerSkips_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("reloads");
        QTest::newRow("main window active") << QStringLiteral("idle") << 1;
        QTest::newRow("task in edit") << QStringLiteral("edit") << 0;
        QTest::newRow("task in insert") << QStringLiteral("insert") << 0;
        QTest::newRow("other window active") << QStringLiteral("other window") << 0;
    }
    void timerSkips() {
        QFETCH(QString, situation);
        QFETCH(int, reloads);
        GuiFixture f(kLogin);
        createDatabaseWith(f, {UserRow{kLogin, 1, 0, 0}});
        execOn(f, QStringLiteral("INSERT INTO Tasks (Title, Status) VALUES (?, 1)"),
               {QStringLiteral("Task")});
        const qint64 taskId = scalarOn(f, QStringLiteral("SELECT MAX(ID) FROM Tasks")).toLongLong();
        MainWindowDriver w;
        QVERIFY(w.m);

        // Declared outside the branches so the other window stays open until the timer fires.
        QWidget other;
        if (situation == QLatin1String("edit")) {
            QVERIFY(w.dm().ETasks.locate(QStringLiteral("ID"), taskId));
            w.dm().ETasks.edit();
            QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Edit);
        } else if (situation == QLatin1String("insert")) {
            w.dm().ETasks.insert();
            QCOMPARE(w.dm().ETasks.state(), engine::DatasetState::Insert);
        } else if (situation == QLatin1String("other window")) {
            QVERIFY(showAndActivate(&other));
        }
        const int before = w.loads();
        QVERIFY(w.letTimerFire());
        // Only an idle, active main window reloads on a tick; an open edit or insert, or focus
        // elsewhere, skips that reload.
        QCOMPARE(w.loads() - before, reloads);
        // Cancels the edit or insert started above.
        if (w.dm().ETasks.editing())
            w.dm().ETasks.cancel();
    }

    void refreshCommand() {
        GuiFixture f(kLogin);
        createDatabaseWith(f, {UserRow{kLogin, 1, 0, 0}});
        MainWindowDriver w;
        QVERIFY(w.m);
        const int before = w.loads();
        w.choose("Refresh1");
        QCOMPARE(w.loads(), before + 1);
        // The menu command and the driver's refresh() each reload exactly once.
        QVERIFY(w.refresh());
        QCOMPARE(w.loads(), before + 2);
    }

    void help() {
        GuiFixture f(kLogin);
        createDatabaseWith(f, {UserRow{kLogin, 1, 0, 0}});
        MainWindowDriver w;
        QVERIFY(w.m);
        const QString manual = f.programFolder() + QStringLiteral("/VorrelUserManual.pdf");

        w.choose("VorrelHelp1");
        // While the manual file is missing nothing is opened; a message naming the missing path is
        // shown instead.
        QCOMPARE(f.takeOpened(), QStringList());
        const QStringList shown = f.takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().contains(manual), qPrintable(shown.first()));

        // An empty file is enough, because only the file's existence is checked before it is
        // opened.
        QFile file(manual);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        w.choose("VorrelHelp1");
        QCOMPARE(f.takeOpened(), QStringList{manual});

        w.choose("VorrelForums1");
        QCOMPARE(f.takeOpened(), QStringList{QStringLiteral(VORREL_FORUM_URL)});
        QCOMPARE(f.takeShown(), QStringList());

        // Without a program to open them, the user learns which file or address it was.
        const QString forum = QStringLiteral(VORREL_FORUM_URL);
        // With opening made to fail, both attempts are still recorded and each one shows a message
        // naming its target.
        f.setShellOpenSucceeds(false);
        w.choose("VorrelHelp1");
        w.choose("VorrelForums1");
        QCOMPARE(f.takeOpened(), (QStringList{manual, forum}));
        QCOMPARE(f.takeShown(), (QStringList{"No program could be started to open " + manual + ".",
                                             "No program could be started to open " + forum + "."}));
    }

    void settingsWrittenAtClose() {
        GuiFixture f(kLogin);
        createDatabaseWith(f, {UserRow{kLogin, 1, 0, 0}});
        auto run = startVorrel();
        QVERIFY(run->main);
        run->main->show();
        // Nothing is written while the window is open; the file appears only on close.
        QVERIFY(!QFileInfo::exists(settingsFile()));
        run->main->close();

        QFile file(settingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.endsWith("\r\n"));
        // Every line must end in CRLF, so the count of bare "\n" equals the count of "\r\n".
        QCOMPARE(text.count("\n"), text.count("\r\n"));
        const QList<QByteArray> lines = text.split('\n');
        // Splitting on '\n' leaves the '\r' on each line, so entries are compared with it. True is
        // stored as -1.
        QVERIFY2(lines.contains("AutoRefresh=-1\r"), text.constData());
        QVERIFY2(lines.contains("SortFields=Priority=N,Title=N\r"), text.constData());
    }

    void autoRefreshFromSettings_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("on");
        QTest::newRow("off") << QByteArray("AutoRefresh=0") << false;
        QTest::newRow("on") << QByteArray("AutoRefresh=-1") << true;
    }
    void autoRefreshFromSettings() {
        QFETCH(QByteArray, stored);
        QFETCH(bool, on);
        GuiFixture f(kLogin);
        createDatabaseWith(f, {UserRow{kLogin, 1, 0, 0}});
        {
            QFile file(settingsFile());
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Written with a CRLF ending before the window starts, so the stored value is read at
            // start-up.
            file.write(stored + "\r\n");
        }
        MainWindowDriver w;
        QVERIFY(w.m);
        QCOMPARE(w.find<QTimer>("Timer1")->isActive(), on);
        QCOMPARE(w.find<QLabel>("StatusPanel1")->text(),
                 on ? QStringLiteral("Auto Refresh: On") : QStringLiteral("Auto Refresh: Off"));
        // And the choice survives the next close.
        w.close();
        QFile file(settingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // After close the same line, with its '\r', must be written back unchanged.
        QVERIFY2(file.readAll().split('\n').contains(stored + '\r'), qPrintable(settingsFile()));
    }

    void savedViewsOfCurrentUser() {
        GuiFixture f(kLogin);
        // Two users exist, so the menu must leave out the other user's view.
        createDatabaseWith(f, {UserRow{QStringLiteral("bob"), 1, 0, 0}, UserRow{kLogin, 1, 0, 0}});
        const QVariant mine =
            scalarOn(f, QStringLiteral("SELECT ID FROM Users WHERE Username = ?"), {kLogin});
        const QVariant bobs = scalarOn(f, QStringLiteral("SELECT ID FROM Users WHERE Username = 'bob'"));
        QVERIFY(mine.isValid() && bobs.isValid() && mine != bobs);
        const QString insert =
            QStringLiteral("INSERT INTO Views (UserID, Title, Settings) VALUES (?, ?, '')");
        execOn(f, insert, {mine, QStringLiteral("Zeta")});
        execOn(f, insert, {bobs, QStringLiteral("Bob's view")});
        // A title containing '&' must come through as the action's data unchanged.
        execOn(f, insert, {mine, QStringLiteral("R&D")});
        execOn(f, insert, {mine, QStringLiteral("Alpha")});

        auto run = startVorrel();
        QVERIFY(run->main);
        QStringList titles;
        // Titles are read from each action's data rather than its caption.
        for (const QAction* a : run->main->findChild<QMenu*>("SavedViews1")->actions())
            titles << a->data().toString();
        // The table's order is its key, user then title.
        QCOMPARE(titles, (QStringList{"Alpha", "R&D", "Zeta"}));
    }
};

// QTEST_MAIN creates the application object and runs every private slot as a test.
QTEST_MAIN(TestMain)
#include "tst_main.moc"
