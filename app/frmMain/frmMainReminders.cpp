// Due reminders: the window's side of the desktop notification naming the user's due tasks.
#include "frmMain/frmMain.h"

#include "engine/EngineError.h"
#include "notify/DesktopNotifier.h"
#include "os/Os.h"

#include <QStatusBar>

namespace {
// What was named on which day; a window setting, not part of a saved view.
const QString kShownKey = QStringLiteral("DueRemindersShown");
} // namespace

void TMain::readReminderMemory() {
    if (!m_reminded.fromText(settingsList.value(kShownKey)))
        settingsList.noteUnreadable(kShownKey);
}

void TMain::keepReminderMemory() {
    if (!m_reminded.isEmpty())
        settingsList.setValue(kShownKey, m_reminded.toText());
}

void TMain::applyDueReminders(bool on) {
    if (on)
        remindOfDueTasks();
}

void TMain::remindOfDueTasks() {
    if (!m_menus->dueReminders())
        return;
    const QDate today = os::today();
    QList<reminder::DueTask> due;
    try {
        due = reminder::readDueTasks(m_dm.EDBDatabase1, m_app.session().user.id, today);
    } catch (const engine::EngineError&) {
        // A reminder is no reason for a box: the list's own load tells of a database in trouble.
        return;
    }
    if (!m_reminded.take(due, today))
        return;
    const reminder::Text text = reminder::reminderText(due);
    if (!m_notifier) {
        m_notifier = new DesktopNotifier(this);
        connect(m_notifier, &DesktopNotifier::activated, this, &TMain::showRemindedTask);
    }
    m_remindedTask = due.first().id;
    m_remindedTitle = text.body.section(QLatin1Char('\n'), 0, 0);
    m_notifier->show({text.summary, text.body, reminder::escapeMarkup(text.body)});
}

void TMain::showRemindedTask() {
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    if (!postOrReport(m_dm.ETasks))
        return;
    const controls::NodeId node = FindTaskNode(*TaskStore, m_remindedTask);
    // The user's filters are theirs: the task is named, not forced into the view.
    if (node == controls::NoNode || !TaskStore->isShown(node)) {
        statusBar()->showMessage(
            QStringLiteral("The task \"%1\" is not in the current view: its filters leave it out.")
                .arg(m_remindedTitle));
        return;
    }
    FindNode(true, m_remindedTask);
    TaskTree->setFocus(Qt::OtherFocusReason);
}
