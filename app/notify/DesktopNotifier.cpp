/*
 * Shows the program's notifications through the freedesktop notification service on the session
 * bus. show connects to the bus once. Until the server's capabilities are known, it parks the
 * message in m_waiting and asks for them asynchronously; the answer sends the parked message. send
 * passes the id of the notification shown last, so each new one replaces it, and stores the id the
 * server returns. The ActionInvoked and NotificationClosed signals are matched against that id.
 */
#include "notify/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <cstdio>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");

QDBusMessage call(const QString& method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}
} // namespace

DesktopNotifier::DesktopNotifier(QObject* parent) : QObject(parent) {}

void DesktopNotifier::noteUnavailable(const QString& why) {
    // Once per run: a desktop without notifications is normal, not an error to repeat every refresh.
    static bool told = false;
    if (told)
        return;
    told = true;
    std::fprintf(stderr, "Vorrel: due reminders are not shown: %s\n", qPrintable(why));
}

bool DesktopNotifier::connectBus() {
    if (m_connected)
        return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        noteUnavailable(QStringLiteral("no session bus"));
        return false;
    }
    // Signals only from the owner of the service's name, and only ours are acted on.
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(onClosed(uint, uint)));
    m_connected = true;
    return true;
}

void DesktopNotifier::show(const Message& message) {
    if (!connectBus())
        return;
    if (m_capabilities) {
        send(message);
        return;
    }
    // A second show before the answer arrives overwrites the parked message, so only the latest
    // one is sent.
    m_waiting = message;
    askCapabilities();
}

void DesktopNotifier::askCapabilities() {
    // Only one GetCapabilities call is in flight at a time; later shows just update m_waiting.
    if (m_asking)
        return;
    m_asking = true;
    auto* watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(call(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        m_asking = false;
        const QDBusPendingReply<QStringList> reply = *w;
        if (reply.isError()) {
            // On error the parked message is dropped and m_capabilities stays empty, so the next
            // show asks again.
            m_waiting.reset();
            noteUnavailable(reply.error().message());
            return;
        }
        m_capabilities = reply.value();
        if (m_waiting) {
            const Message message = *m_waiting;
            m_waiting.reset();
            send(message);
        }
    });
}

void DesktopNotifier::send(const Message& message) {
    // Without the capability, markup would show as typed, so the plain text goes.
    const bool markup = m_capabilities->contains(QStringLiteral("body-markup"));
    QDBusMessage notify = call(QStringLiteral("Notify"));
    // Notify's arguments in order: app name, replaces_id (0 creates a new notification), no icon,
    // summary, body, action key/label pairs, no hints, and an expiry of -1 for the server's
    // default.
    notify << QStringLiteral("Vorrel") << m_shown << QString() << message.summary
           << (markup ? message.bodyMarkup : message.body)
           << QStringList{kDefaultAction, QStringLiteral("Show Task")} << QVariantMap{} << qint32(-1);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(notify), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            noteUnavailable(reply.error().message());
            return;
        }
        // The next Notify replaces this id, and onActionInvoked/onClosed compare against it.
        m_shown = reply.value();
    });
}

void DesktopNotifier::onActionInvoked(uint id, const QString& action) {
    // 0 means nothing is shown. Only the default action, which servers use for a click on the
    // notification, emits activated.
    if (id != 0 && id == m_shown && action == kDefaultAction)
        emit activated();
}

void DesktopNotifier::onClosed(uint id, uint) {
    // Forgets a closed notification, so the next one is created fresh instead of replacing an id
    // that no longer exists.
    if (id == m_shown)
        m_shown = 0;
}
