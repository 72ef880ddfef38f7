// Due reminders as the desktop shows them: the real main window, offscreen, on a session bus of
// its own (dbus-run-session) where this test owns the notification service and records each call.
#include "app/TaskTreeFixture.h"

#include "dm/SettingsList.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStatusBar>

#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace tasktreefixture;

namespace {
// The standard freedesktop notification bus name and object path. initTestCase claims both on the
// test's own connection, so the program's notifications reach the Listener and not any real
// server.
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
// The day the clock is pinned to in every case. fill sets each task's due date relative to it: one
// task a day before, three on the day and one a day after.
const QDate kToday(2026, 3, 10);
// main sets this environment variable before it re-executes itself under dbus-run-session. The
// child inherits it and runs the tests instead of re-executing again.
const char* const kPrivateBus = "VORREL_TEST_PRIVATE_BUS";
} // namespace

// The notification server, as far as the program talks to it.
class Listener : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    // One recorded Notify call. id is the value Notify returned; clickNotification sends it back
    // in ActionInvoked, just as a real server would.
    struct Call {
        uint replaces;
        QString summary;
        QString body;
        QStringList actions;
        uint id;
    };
    // Only Notify calls go here, in arrival order. The calls that replace an earlier notification
    // are included, so the list's size counts every notification sent.
    QList<Call> calls;
    // Every method of the interface the program called, in order.
    QStringList log;
    // Returned as is by GetCapabilities. init resets it before each case, and notifyAndShow adds
    // "body-markup" to see how the program escapes the body.
    QStringList capabilities;

  public slots:
    QStringList GetCapabilities() {
        log << QStringLiteral("GetCapabilities");
        return capabilities;
    }
    // The unnamed arguments are the application name, icon, hints and timeout of the standard
    // Notify signature. A replacing call keeps the id it replaces. A new one gets 100 plus the
    // number of earlier calls: the first is 100, and a second new one would be 101 even after a
    // replacement.
    uint Notify(const QString&, uint replaces, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap&, int) {
        log << QStringLiteral("Notify");
        const uint id = replaces ? replaces : uint(100 + calls.size());
        calls.append({replaces, summary, body, actions, id});
        return id;
    }
    // Only logged, so a test can check the log and see that nothing at all was sent.
    void CloseNotification(uint) { log << QStringLiteral("CloseNotification"); }
    // Not part of the interface: the test's own probe, answered after anything the program sent before it.
    void Ping() {}
};

// The listener lives in this process but on a connection of its own. The program's messages
// therefore travel over the private bus, just as they would to a separate server.
class TestReminderNotify : public QObject {
    Q_OBJECT
  private:
    // This second connection is named "listener" so it stays apart from the default session
    // connection that settle probes from. Both object and service are registered on this
    // connection only.
    QDBusConnection m_bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("listener"));
    Listener m_listener;

    // Owning the service name is what makes the listener the notification server. noServer gives
    // up the name to simulate a desktop without one. A failed QVERIFY here returns only from this
    // helper, but the failure is still recorded.
    void serve(bool on) {
        if (on)
            QVERIFY(m_bus.registerService(kService));
        else
            QVERIFY(m_bus.unregisterService(kService));
    }
    // Whatever the program sent before now has reached the listener.
    void settle() {
        // The probe is asynchronous on purpose. The listener answers from this same process, so
        // the event loop has to run for the reply to arrive, and QTRY_VERIFY keeps spinning it
        // until the call has finished.
        QDBusPendingCallWatcher probe(QDBusConnection::sessionBus().asyncCall(
            QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Ping"))));
        QTRY_VERIFY(probe.isFinished());
        // An error reply would mean the service is not owned or Ping is not exported, so the
        // earlier messages could not be counted as delivered.
        QVERIFY(!probe.isError());
    }
    void clickNotification(uint id) {
        // The signal is sent from the listener's connection with the action key "default", as a
        // server does when the notification itself is clicked. The program has to match the id
        // against its own notification.
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, QStringLiteral("ActionInvoked"));
        signal << id << QStringLiteral("default");
        QVERIFY(m_bus.send(signal));
    }
    static void fill(const TestFolder& f) {
        createDatabase(f);
        addProject(f, 1, QStringLiteral("Home"));
        addProject(f, 2, QStringLiteral("Work"));
        const QString today = isoDate(kToday);
        // Only tasks 1 (overdue) and 2 (due today) count as due: task 3 falls due later, task 4
        // belongs to another user, and tasks 5 and 6 carry other statuses. That gives the "2 tasks
        // due" summary. Task 1's title holds <, > and & to exercise escaping for servers that read
        // markup.
        addTasks(f, {{.id = 1, .title = "Pay <rent> & fees", .project = 1, .due = isoDate(kToday.addDays(-1))},
                     {.id = 2, .title = "Call Bob", .project = 2, .due = today},
                     {.id = 3, .title = "Later", .project = 2, .due = isoDate(kToday.addDays(1))},
                     {.id = 4, .title = "Bob's own", .project = 2, .user = kBob, .due = today},
                     {.id = 5, .title = "Done", .project = 2, .status = 2, .due = today},
                     {.id = 6, .title = "Paused", .project = 2, .status = 3, .due = today}});
    }
    // Reads back what the window wrote at close, as lines of the settings record. If the file
    // can't be opened, the list is left without bytes.
    static QStringList savedLines() {
        SettingsList list;
        QFile file(os::settingsFilePath());
        if (file.open(QIODevice::ReadOnly))
            list.setBytes(file.readAll());
        return list.lines();
    }

  private slots:
    void initTestCase() {
        QVERIFY(m_bus.isConnected());
        // ExportAllSlots also exports Ping, which is not part of the notification interface, so
        // settle can call it.
        QVERIFY(m_bus.registerObject(kPath, &m_listener, QDBusConnection::ExportAllSlots));
        // The name is taken once for the whole run; only noServer gives it up, and its scope guard
        // takes it back.
        serve(true);
    }
    void init() {
        m_listener.calls.clear();
        m_listener.log.clear();
        // The plain capability set. Cases add to it, so it is rebuilt here rather than appended
        // to.
        m_listener.capabilities = QStringList{QStringLiteral("actions"), QStringLiteral("body")};
    }

    // One notification naming alice's open tasks due by today; a click shows the first in the
    // tree; a refresh the same day stays quiet until another task falls due, which replaces it.
    void notifyAndShow_data() {
        QTest::addColumn<bool>("markup");
        QTest::addColumn<QString>("body");
        // The overdue task comes first, one title per line. A server without body-markup gets the
        // raw title text.
        QTest::newRow("plain server") << false << "Pay <rent> & fees\nCall Bob";
        // With body-markup the program has to escape <, > and &, or the server would read the
        // title as markup.
        QTest::newRow("server reading markup") << true << "Pay &lt;rent&gt; &amp; fees\nCall Bob";
    }
    void notifyAndShow() {
        QFETCH(bool, markup);
        QFETCH(QString, body);
        if (markup)
            m_listener.capabilities << QStringLiteral("body-markup");
        GuiFixture f(kLogin);
        f.pinClock(QDateTime(kToday, QTime(9, 0)));
        fill(f);
        MainWindowDriver w({.noSettings = true, .tab = 0});
        QVERIFY(w.m);
        // The reminder is sent asynchronously after the window starts, so the test waits for it
        // instead of checking at once.
        QTRY_COMPARE(m_listener.calls.size(), 1);
        const Listener::Call first = m_listener.calls.first();
        QCOMPARE(first.summary, QStringLiteral("Vorrel: 2 tasks due"));
        QCOMPARE(first.body, body);
        // A replaces value of 0 means a fresh notification rather than an update of an earlier
        // one.
        QCOMPARE(first.replaces, 0u);
        QVERIFY(first.actions.contains(QStringLiteral("default")));

        // Task 2 is focused first, so a click that did nothing shows as the focus staying on 2.
        w.click(w.task(2));
        QCOMPARE(w.focusedId(), 2);
        // This id was never returned to the program (101 if the first was 100). settle makes sure
        // the signal has been handled before the check that nothing changed.
        clickNotification(first.id + 1); // not ours: nothing moves
        settle();
        QCOMPARE(w.focusedId(), 2);
        clickNotification(first.id);
        // Clicking the program's own notification focuses the first task it named, task 1. The
        // status bar stays empty because that task is in view.
        QTRY_COMPARE(w.focusedId(), 1);
        QCOMPARE(w.m->statusBar()->currentMessage(), QString());

        // A refresh on the same day with the same due tasks must not notify again.
        QVERIFY(w.refresh());
        settle();
        QCOMPARE(m_listener.calls.size(), 1);
        // Moving task 3's due date to today makes three tasks due. The next refresh has to replace
        // the earlier notification, by its id, with the new count.
        execOn(f, QStringLiteral("UPDATE Tasks SET Due = ? WHERE ID = 3"), {isoDate(kToday)});
        QVERIFY(w.refresh());
        QTRY_COMPARE(m_listener.calls.size(), 2);
        QCOMPARE(m_listener.calls.at(1).replaces, first.id);
        QCOMPARE(m_listener.calls.at(1).summary, QStringLiteral("Vorrel: 3 tasks due"));
        // Checks that no message box was shown during the whole case.
        QCOMPARE(f.takeShown(), QStringList());
    }

    // The task named first is left out by the view: the status bar says so, the view stays.
    void taskNotInView_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("quickFilter");
        // Selecting project 2 hides task 1, which belongs to project 1, so the notification names
        // a task the view leaves out.
        QTest::newRow("project filter") << QByteArray("ProjectSelection=2\r\n") << QString();
        // The quick filter text matches task 2's title but not task 1's, so task 1 drops out of
        // the view. The record here has no project selection.
        QTest::newRow("quick filter") << QByteArray("AutoRefresh=-1\r\n") << "Bob";
    }
    void taskNotInView() {
        QFETCH(QByteArray, settings);
        QFETCH(QString, quickFilter);
        GuiFixture f(kLogin);
        f.pinClock(QDateTime(kToday, QTime(9, 0)));
        fill(f);
        MainWindowDriver w({.settings = settings});
        QVERIFY(w.m);
        QTRY_COMPARE(m_listener.calls.size(), 1);
        if (!quickFilter.isEmpty()) {
            // Ctrl+F opens the quick filter, and the typed text then filters the tree.
            QTest::keyClick(w.m, Qt::Key_F, Qt::ControlModifier);
            typeText(quickFilter);
        }
        w.click(w.task(2));
        clickNotification(m_listener.calls.first().id);
        // The message quotes the raw title without escaping, unlike the body sent to a markup
        // server.
        QTRY_COMPARE(w.m->statusBar()->currentMessage(),
                     QStringLiteral("The task \"Pay <rent> & fees\" is not in the current view: its filters "
                                    "leave it out."));
        // Focus stays on task 2, so the view does not move to some other task.
        QCOMPARE(w.focusedId(), 2);
        QCOMPARE(f.takeShown(), QStringList());
    }

    // The switch and the memory of the day, read from the settings file and written back at close.
    void settingsRecord_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("notified");
        QTest::addColumn<QString>("unreadable");
        const QByteArray today = isoDate(kToday).toLatin1();
        const QByteArray yesterday = isoDate(kToday.addDays(-1)).toLatin1();
        // A record without the reminder keys falls back to reminders on, with nothing remembered,
        // so a reminder is sent.
        QTest::newRow("old record without the keys") << QByteArray("AutoRefresh=-1\r\n") << true << true << "";
        QTest::newRow("off") << QByteArray("DueReminders=0\r\n") << false << false << "";
        QTest::newRow("on") << QByteArray("DueReminders=True\r\n") << true << true << "";
        // An unreadable switch shows one box naming the key and falls back to on.
        QTest::newRow("bad switch") << QByteArray("DueReminders=maybe\r\n") << true << true << "DueReminders";
        QTest::newRow("named today")
            << QByteArray("DueRemindersShown=" + today + " 1,2\r\n") << true << false << "";
        QTest::newRow("one of them named today")
            << QByteArray("DueRemindersShown=" + today + " 2\r\n") << true << true << "";
        QTest::newRow("named yesterday")
            << QByteArray("DueRemindersShown=" + yesterday + " 1,2\r\n") << true << true << "";
        // An unreadable memory shows one box naming the key and is treated as no memory, so a
        // reminder is sent.
        QTest::newRow("bad memory") << QByteArray("DueRemindersShown=today\r\n") << true << true
                                    << "DueRemindersShown";
    }
    void settingsRecord() {
        QFETCH(QByteArray, stored);
        QFETCH(bool, on);
        QFETCH(bool, notified);
        QFETCH(QString, unreadable);
        GuiFixture f(kLogin);
        f.pinClock(QDateTime(kToday, QTime(9, 0)));
        fill(f);
        MainWindowDriver w({.settings = stored});
        QVERIFY(w.m);
        const QStringList boxes = f.takeShown();
        // A box is expected only for the rows that name an unreadable key, and then exactly one,
        // whose text ends with that key's name.
        QCOMPARE(boxes.size(), unreadable.isEmpty() ? 0 : 1);
        if (!unreadable.isEmpty())
            QVERIFY2(boxes.first().endsWith(": " + unreadable + "."), qPrintable(boxes.first()));
        QCOMPARE(w.action("DueReminders1")->isChecked(), on);
        // The wait is only worth making when a call is expected. settle then confirms the final
        // count either way, so a late call in a quiet row is still caught.
        if (notified)
            QTRY_COMPARE(m_listener.calls.size(), 1);
        settle();
        QCOMPARE(m_listener.calls.size(), notified ? 1 : 0);
        // When switched off, not even GetCapabilities may be called.
        if (!on)
            QCOMPARE(m_listener.log, QStringList());
        // Closing the window is what writes the settings record read back below.
        w.close();

        const QStringList lines = savedLines();
        const auto keyAt = [&](const QString& key) {
            for (int i = 0; i < lines.size(); ++i)
                if (lines.at(i).startsWith(key + u'='))
                    return i;
            return -1;
        };
        // A record that had the key keeps it in its place; one without gets it after every key the
        // window wrote before reminders came.
        const int at = keyAt(QStringLiteral("DueReminders"));
        // The switch is always written, even when the stored record lacked it.
        QVERIFY(at >= 0);
        if (!stored.startsWith("DueReminders="))
            QVERIFY(at > keyAt(QStringLiteral("PrintSuccessors")) && keyAt(QStringLiteral("PrintSuccessors")) > 0);
        else
            QCOMPARE(at, 0);
        // The switch is written back as -1 or 0 whatever spelling was read, "True" and the
        // unreadable value included.
        QCOMPARE(lines.at(at), on ? QStringLiteral("DueReminders=-1") : QStringLiteral("DueReminders=0"));
        if (notified)
            QCOMPARE(lines.at(keyAt(QStringLiteral("DueRemindersShown"))),
                     "DueRemindersShown=" + isoDate(kToday) + " 1,2");
    }

    // Off and on in the menu, across restarts and a change of day.
    void menuAndRestart() {
        GuiFixture f(kLogin);
        f.pinClock(QDateTime(kToday, QTime(9, 0)));
        fill(f);
        {
            // A first run without settings has reminders on and notifies once. Its close saves
            // both the switch and the memory.
            MainWindowDriver w({.noSettings = true});
            QVERIFY(w.m);
            QTRY_COMPARE(m_listener.calls.size(), 1);
            QVERIFY(w.action("DueReminders1")->isChecked());
            w.close();
        }
        {
            // Restarted the same day: nothing new to say.
            MainWindowDriver w;
            QVERIFY(w.m);
            QVERIFY(w.refresh());
            settle();
            QCOMPARE(m_listener.calls.size(), 1);
            // Switching off here is saved at close and has to hold across the next restart.
            w.choose("DueReminders1");
            QVERIFY(!w.action("DueReminders1")->isChecked());
            w.close();
        }
        f.pinClock(QDateTime(kToday.addDays(1), QTime(9, 0)));
        // The log is cleared so that any call on the new day, even GetCapabilities, shows up.
        m_listener.log.clear();
        {
            MainWindowDriver w;
            QVERIFY(w.m);
            QVERIFY(!w.action("DueReminders1")->isChecked());
            QVERIFY(w.refresh());
            // The timer is run as well as the refresh, so neither path notifies while the switch
            // is off.
            QVERIFY(w.letTimerFire());
            settle();
            QCOMPARE(m_listener.log, QStringList());
            // Turned on, it reminds at once of the new day's tasks.
            w.choose("DueReminders1");
            QTRY_COMPARE(m_listener.calls.size(), 2);
            // On the new day tasks 1 and 2 are overdue and task 3 falls due, which makes three.
            QCOMPARE(m_listener.calls.at(1).summary, QStringLiteral("Vorrel: 3 tasks due"));
            w.close();
        }
        QCOMPARE(f.takeShown(), QStringList());
    }

    // Without a notification server the program works as before, with no box.
    void noServer() {
        serve(false);
        // The guard takes the name back even when a failed check returns early, so later cases
        // still find a server.
        const auto back = qScopeGuard([this] { serve(true); });
        GuiFixture f(kLogin);
        f.pinClock(QDateTime(kToday, QTime(9, 0)));
        fill(f);
        MainWindowDriver w({.noSettings = true});
        QVERIFY(w.m);
        QVERIFY(w.refresh());
        // The window lists tasks as usual: 4 and 5 are absent and 6 remains.
        QCOMPARE(w.taskIds(), (QList<qint64>{1, 2, 3, 6}));
        w.close();
        QCOMPARE(f.takeShown(), QStringList());
        // With the name unowned, no call reaches the listener at all.
        QCOMPARE(m_listener.log, QStringList());
    }
};

// Runs itself again under a session bus of its own, so that no desktop's bus or server is touched,
// and no server installed on the machine is started.
int main(int argc, char** argv) {
    // Without the marker this is the outer run, which hands itself over to a private bus.
    if (qEnvironmentVariableIsEmpty(kPrivateBus)) {
        const QString runner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
        if (runner.isEmpty()) {
            std::puts("SKIP: dbus-run-session is not installed (Debian package dbus): no private session bus");
            // 77 is the exit status that test harnesses such as Automake's count as skipped.
            return 77;
        }
        // Set before execv so the child inherits it and goes straight to the tests.
        qputenv(kPrivateBus, "1");
        const QByteArray path = runner.toLocal8Bit();
        // The bus configuration file path is a macro supplied at build time.
        QByteArray config = QByteArray("--config-file=") + VORREL_SESSION_BUS_CONF;
        // The arguments are the runner's name, its config option, "--" to end its options, and
        // then this program's full argv. execv needs the list to end in a null pointer. The casts
        // are needed only because execv takes non-const char pointers.
        std::vector<char*> args{const_cast<char*>("dbus-run-session"), config.data(), const_cast<char*>("--")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        // On success execv never returns; reaching the next line means it failed.
        execv(path.constData(), args.data());
        std::perror("dbus-run-session");
        return 1;
    }
    // A QApplication is needed because the cases build the real main window.
    QApplication app(argc, argv);
    TestReminderNotify test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_remindernotify.moc"
