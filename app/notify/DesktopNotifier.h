#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QDBusPendingCallWatcher;

// One desktop notification of the program's at a time, through the freedesktop notification
// service on the session bus: each one replaces the one before. Without a bus or a server nothing
// shows and nothing else happens, apart from one line on standard error.
class DesktopNotifier : public QObject {
    Q_OBJECT
  public:
    struct Message {
        QString summary;
        QString body;       // plain text
        QString bodyMarkup; // the same, escaped for a server that reads markup in the body
    };
    explicit DesktopNotifier(QObject* parent = nullptr);

    void show(const Message& message);

  signals:
    // The user clicked the notification shown last.
    void activated();

  private slots:
    // Named for the bus's string connection, the only kind it offers.
    void onActionInvoked(uint id, const QString& action);
    void onClosed(uint id, uint reason);

  private:
    bool connectBus();
    void askCapabilities();
    void send(const Message& message);
    static void noteUnavailable(const QString& why);

    bool m_connected = false;
    // Known once the server has answered; until then the message waits.
    std::optional<QStringList> m_capabilities;
    std::optional<Message> m_waiting;
    bool m_asking = false;
    uint m_shown = 0;
};
