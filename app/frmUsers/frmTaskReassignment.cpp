/*
 * Asks what should happen to the active tasks of a user being deleted: leave them unassigned, or
 * assign them to a user picked in a combo box. setUsers fills the combo box and the parallel m_ids
 * list. assignee reads the choice back after the dialog closes, giving -1 for "leave unassigned"
 * or when there is no valid choice. The layout fixes the dialog's size, and the dialog centres
 * itself on its screen when the program shows it.
 */
#include "frmUsers/frmTaskReassignment.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

TTaskReassignment::TTaskReassignment(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TaskReassignment"));
    setWindowTitle(QStringLiteral("User has active tasks"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* outer = new QVBoxLayout(this);
    Label1 =
        new QLabel(QStringLiteral("Active tasks exist that are assigned to the user you are deleting.  Would "
                                  "you like to assign these tasks to another user?"));
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    // With word wrap on, the minimum width keeps the label from shrinking to a narrow column of
    // text.
    Label1->setMinimumWidth(320);
    outer->addWidget(Label1);

    RadioButton1 = new QRadioButton(QStringLiteral("Leave tasks unassigned"));
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    AssignTasks = new QRadioButton(QStringLiteral("Assign tasks to..."));
    AssignTasks->setObjectName(QStringLiteral("AssignTasks"));
    AssignTasks->setChecked(true);
    AssignTo = new QComboBox;
    AssignTo->setObjectName(QStringLiteral("AssignTo"));
    AssignTo->setAccessibleName(QStringLiteral("Assign tasks to"));
    // The placeholder shows when no item is current, which setUsers arranges when there are no
    // users.
    AssignTo->setPlaceholderText(QStringLiteral("(no users)"));
    AssignTo->setMinimumWidth(180);
    // The combo box is usable only while "Assign tasks to..." is checked.
    connect(AssignTasks, &QRadioButton::toggled, AssignTo, &QWidget::setEnabled);
    outer->addWidget(RadioButton1);
    auto* assignRow = new QHBoxLayout;
    assignRow->addWidget(AssignTasks);
    assignRow->addWidget(AssignTo, 1);
    outer->addLayout(assignRow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Ok = new QPushButton(QStringLiteral("Ok"));
    Ok->setObjectName(QStringLiteral("Ok"));
    Ok->setDefault(true);
    connect(Ok, &QPushButton::clicked, this, &QDialog::accept);
    Cancel = new QPushButton(QStringLiteral("Cancel"));
    Cancel->setObjectName(QStringLiteral("Cancel"));
    Cancel->setAutoDefault(false);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(Ok);
    buttons->addWidget(Cancel);
    outer->addLayout(buttons);
    // The dialog takes the layout's preferred size and cannot be resized.
    outer->setSizeConstraint(QLayout::SetFixedSize);
}

void TTaskReassignment::setUsers(const QList<qint64>& ids, const QStringList& names) {
    // Both lists are cut to the shorter one: 3 ids and 2 names give 2 entries, so index i in the
    // combo box is m_ids[i].
    m_ids = ids.mid(0, names.size());
    AssignTo->clear();
    AssignTo->addItems(names.mid(0, m_ids.size()));
    // With no users, nothing is selected, the assign option is disabled, and leaving the tasks
    // unassigned is the only choice.
    if (m_ids.isEmpty()) {
        AssignTo->setCurrentIndex(-1);
        AssignTasks->setEnabled(false);
        RadioButton1->setChecked(true);
    } else {
        AssignTo->setCurrentIndex(0);
        AssignTasks->setEnabled(true);
        AssignTasks->setChecked(true);
    }
    // toggled fires only on a change, so the combo box's enabled state is set here as well for a
    // button that was already checked.
    AssignTo->setEnabled(AssignTasks->isChecked());
}

qint64 TTaskReassignment::assignee() const {
    const int index = AssignTo->currentIndex();
    // Gives -1 when leaving the tasks unassigned is chosen or no listed user is current.
    if (!AssignTasks->isChecked() || index < 0 || index >= m_ids.size())
        return -1;
    return m_ids.at(index);
}

void TTaskReassignment::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A show sent by the window system, such as restoring from minimised, leaves the position
    // alone; only the program's own show centres the dialog.
    if (event->spontaneous())
        return;
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}
