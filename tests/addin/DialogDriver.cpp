/*
 * Polls every 5 ms for the active modal widget. The timer's events are processed by the dialog's
 * own modal loop, so the action runs while the dialog is up.
 */
#include "DialogDriver.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

DialogDriver::DialogDriver(std::function<void(QWidget*)> action)
    : m_timer(std::make_unique<QTimer>()), m_action(std::move(action)) {
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] {
        QWidget* found = QApplication::activeModalWidget();
        if (!found || found->windowTitle() != QLatin1String("Add To Vorrel") || !found->isVisible())
            return;
        // Stopped before the action, so events the action processes cannot start it a second time
        // on the same dialog.
        if (!m_each)
            m_timer->stop();
        ++m_count;
        // The action may delete the dialog; the QPointer then becomes null instead of dangling.
        QPointer<QWidget> dialog = found;
        m_action(found);
        // A check that failed inside the action left the dialog open; the click must end.
        if (dialog && dialog->isVisible())
            if (auto* d = qobject_cast<QDialog*>(dialog.data()))
                d->reject();
    });
    m_timer->start(5);
}

DialogDriver::~DialogDriver() = default;
