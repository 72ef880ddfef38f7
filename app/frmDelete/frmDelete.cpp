/*
 * A dialog that gathers the criteria for purging old tasks: a cutoff date and which kinds of task
 * to purge. DeleteOldTasks1Click runs the whole purge in order: rights check, modal exec,
 * criteria(), an empty-kind check, Purge::findTasks, a confirmation, then deleteTasks. Each
 * non-spontaneous show resets the date through FormShow and centres the dialog over its owner. The
 * owner is held only as a QPointer, so an owner that has been destroyed reads as null.
 */
#include "frmDelete/frmDelete.h"

#include "dm/AppContext.h"

#include "controls/DateEdit.h"
#include "controls/Dialogs.h"
#include "dm/Rights.h"
#include "dm/UserRules.h"
#include "dm/dm.h"
#include "engine/EngineError.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWindow>

using controls::Button;
using controls::Dialogs;
using controls::MsgKind;
using engine::EngineError;

TDeleteForm::TDeleteForm(AppContext& app, QWidget* owner)
    : QDialog(nullptr), m_dm(app.data()), m_owner(owner) {
    setObjectName(QStringLiteral("DeleteForm"));
    setWindowTitle(QStringLiteral("Delete Tasks"));

    auto* outer = new QVBoxLayout(this);
    auto* dateRow = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("Tasks not modified since "));
    Label1->setObjectName(QStringLiteral("Label1"));
    PriorTo = new controls::DateEdit;
    PriorTo->setObjectName(QStringLiteral("PriorTo"));
    PriorTo->setAccessibleName(QStringLiteral("Tasks not modified since"));
    // Points the label at the editor inside PriorTo rather than at the wrapper.
    Label1->setBuddy(PriorTo->editor());
    dateRow->addWidget(Label1);
    dateRow->addWidget(PriorTo);
    dateRow->addStretch(1);
    outer->addLayout(dateRow);

    Label2 = new QLabel(QStringLiteral(
        "This option will permantly delete tasks from the database.  It is recommended that it be run "
        "periodically to free space used by old deleted and completed tasks. The history for these tasks "
        "will "
        "also be deleted. It is recommended that you back up the database prior to continuing."));
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    Label2->setMinimumWidth(380);
    outer->addWidget(Label2);

    // Captures outer by reference, so it is only valid inside this constructor.
    auto check = [&](const char* name, const char* text, bool on) {
        auto* box = new QCheckBox(QString::fromLatin1(text));
        box->setObjectName(QString::fromLatin1(name));
        box->setChecked(on);
        outer->addWidget(box);
        return box;
    };
    DeletedTasks = check("DeletedTasks", "Deleted Tasks", true);
    CompletedTasks = check("CompletedTasks", "Completed Tasks", true);
    // There, but not for the user to choose.
    IncompleteTasks = check("IncompleteTasks", "Incomplete Tasks", false);
    // Hidden boxes still feed criteria(), where they read unchecked unless code sets them.
    IncompleteTasks->hide();
    TasksOnHold = check("TasksOnHold", "Tasks on Hold", false);
    TasksOnHold->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("Delete Tasks"));
    Button1->setObjectName(QStringLiteral("Button1"));
    // Enter accepts through Button1; Button2 does not take over as default when it has focus.
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    Button2 = new QPushButton(QStringLiteral("Cancel"));
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    outer->addLayout(buttons);
    // The dialog takes its layout's size hint and cannot be resized; the 380-pixel minimum width
    // sets how far Label2 wraps.
    outer->setSizeConstraint(QLayout::SetFixedSize);
}

void TDeleteForm::FormShow() {
    // Purge::defaultPriorTo supplies the cutoff date shown.
    PriorTo->setDate(Purge::defaultPriorTo());
}

void TDeleteForm::showEvent(QShowEvent* event) {
    // The Qt parent is null, so the owner's window is set as transient parent to keep the dialog
    // tied to it.
    if (m_owner && windowHandle() && m_owner->windowHandle())
        windowHandle()->setTransientParent(m_owner->windowHandle());
    QDialog::showEvent(event);
    // Spontaneous shows, such as the window system restoring the window, keep the user's date and
    // position.
    if (event->spontaneous())
        return;
    FormShow();
    if (m_owner && m_owner->isVisible())
        move(m_owner->frameGeometry().center() -
             QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
}

PurgeCriteria TDeleteForm::criteria() const {
    PurgeCriteria c;
    c.priorTo = PriorTo->date();
    c.deletedTasks = DeletedTasks->isChecked();
    c.completedTasks = CompletedTasks->isChecked();
    c.incompleteTasks = IncompleteTasks->isChecked();
    c.tasksOnHold = TasksOnHold->isChecked();
    return c;
}

void TDeleteForm::DeleteOldTasks1Click() {
    QWidget* parent = m_owner;
    try {
        // A rights check that throws shows the engine's message and stops before the dialog opens.
        if (!Rights::holds(m_dm.EDBDatabase1, m_dm.CurrentUserID, Right::Administrator)) {
            Dialogs::message(QString::fromLatin1(UserRules::kAdministratorsOnly), MsgKind::Warning, parent);
            return;
        }
    } catch (const EngineError& e) {
        Dialogs::message(e.message(), MsgKind::Error, parent);
        return;
    }
    if (exec() != QDialog::Accepted)
        return;
    const PurgeCriteria chosen = criteria();
    // An empty status-code set means no kind was ticked, so nothing is searched.
    if (Purge::statusCodes(chosen).isEmpty()) {
        Dialogs::message(QString::fromLatin1(Purge::kNoKindMessage), MsgKind::Warning, parent);
        return;
    }
    Purge purge(m_dm.EDBDatabase1);
    try {
        const QList<qint64> ids = purge.findTasks(chosen);
        if (ids.isEmpty()) {
            Dialogs::message(QString::fromLatin1(Purge::kNoTasksMessage), MsgKind::Information, parent);
            return;
        }
        if (Dialogs::ask(Purge::confirmText(int(ids.size())), {Button::Yes, Button::Cancel},
                         MsgKind::Confirmation, parent) != Button::Yes)
            return;
        const Purge::Result result = purge.deleteTasks(ids, chosen, m_dm.CurrentUserID);
        // A full purge ends silently; the result is reported only when some tasks were skipped.
        if (result.skipped > 0)
            Dialogs::message(Purge::resultText(result), MsgKind::Information, parent);
    } catch (const EngineError& e) {
        // A refusal from the rights rules is shown as a warning; any other engine error is shown
        // as an error.
        Dialogs::message(e.message(), Rights::isRefusal(e) ? MsgKind::Warning : MsgKind::Error, parent);
    }
}
