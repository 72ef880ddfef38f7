// The filter bar of the main window: the "Projects", "Users" and "Status" boxes and their pickers.
#include "frmMain/frmMain.h"

#include "frmProjectPicker/frmProjectPicker.h"
#include "frmStatusPicker/frmStatusPicker.h"
#include "frmUserPicker/frmUserPicker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QToolButton>

namespace {

// The floor for the Projects and Status boxes, used both as their minimum width and when saved
// widths are restored, so neither outer box can come back narrower than this.
const int kNavPanelMinWidth = 100;

// One box of the bar: its label, the read-only caption box and the drop-down button beside it.
QWidget* filterBox(const QString& name, const QString& caption, QLineEdit*& box, const QString& boxName,
                   QToolButton*& button, const QString& buttonName, const QString& buttonAccessibleName) {
    // Builds one box of the bar and hands the caption box and the button back through the
    // reference parameters, so the caller's own members point at the widgets placed here.
    auto* panel = new QWidget;
    panel->setObjectName(name);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(0);

    box = new QLineEdit;
    box->setObjectName(boxName);
    // Read-only because the text only ever comes from a picker's checked caption.
    box->setReadOnly(true);
    box->setAccessibleName(caption);
    box->setMinimumWidth(20);
    auto* label = new QLabel(caption);
    label->setObjectName(name + QStringLiteral("Label"));
    label->setBuddy(box);

    button = new QToolButton;
    button->setObjectName(buttonName);
    button->setArrowType(Qt::DownArrow);
    button->setAutoRaise(true);
    button->setFixedSize(18, 21);
    button->setAccessibleName(buttonAccessibleName);
    button->setToolTip(buttonAccessibleName);

    layout->addWidget(label);
    layout->addSpacing(4);
    // Only the caption box stretches, so the label and the fixed 18×21 button keep their size as
    // the panel widens.
    layout->addWidget(box, 1);
    layout->addWidget(button);
    return panel;
}

} // namespace

// The pickers are created once here and reused by each click handler, which passes the current
// filter in every time it opens one.
QWidget* TMain::buildFilterBar() {
    auto* bar = new QSplitter(Qt::Horizontal);
    NavPanel = bar;
    NavPanel->setObjectName(QStringLiteral("NavPanel"));
    NavPanel->setFixedHeight(29);
    // Not collapsible, so dragging a handle can never shrink a box to nothing.
    NavPanel->setChildrenCollapsible(false);

    ProjectNavPanel = filterBox(QStringLiteral("ProjectNavPanel"), QStringLiteral("Projects"), ProjectList,
                                QStringLiteral("ProjectList"), Image4, QStringLiteral("Image4"),
                                QStringLiteral("Choose projects"));
    Panel5 = filterBox(QStringLiteral("Panel5"), QStringLiteral("Users"), UsernameList,
                       QStringLiteral("UsernameList"), Image2, QStringLiteral("Image2"),
                       QStringLiteral("Choose users"));
    StatusNavPanel = filterBox(QStringLiteral("StatusNavPanel"), QStringLiteral("Status"), StatusList,
                               QStringLiteral("StatusList"), Image3, QStringLiteral("Image3"),
                               QStringLiteral("Choose statuses"));
    // The status picker's list before any settings apply.
    StatusList->setText(QStringLiteral("Incomplete;On Hold;"));
    ProjectNavPanel->setMinimumWidth(kNavPanelMinWidth);
    StatusNavPanel->setMinimumWidth(kNavPanelMinWidth);

    bar->addWidget(ProjectNavPanel);
    bar->addWidget(Panel5);
    bar->addWidget(StatusNavPanel);
    // The outer boxes keep their widths; the "Users" box takes what the window gains or loses.
    bar->setStretchFactor(0, 0);
    bar->setStretchFactor(1, 1);
    bar->setStretchFactor(2, 0);
    // These are starting proportions (250 + 488 + 200 = 938); restoreNavPanelWidths later takes
    // its total from whatever sizes the splitter then reports.
    bar->setSizes({250, 488, 200});
    // A QSplitter never shows handle 0, so the visible boundaries are handles 1 and 2, before the
    // second and third boxes.
    bar->handle(1)->setObjectName(QStringLiteral("Splitter3"));
    bar->handle(1)->setAccessibleName(QStringLiteral("Projects and users boundary"));
    bar->handle(2)->setObjectName(QStringLiteral("Splitter4"));
    bar->handle(2)->setAccessibleName(QStringLiteral("Users and status boundary"));

    connect(Image2, &QToolButton::clicked, this, &TMain::Image2Click);
    connect(Image3, &QToolButton::clicked, this, &TMain::Image3Click);
    connect(Image4, &QToolButton::clicked, this, &TMain::Image4Click);

    UserPicker = new TUserPicker(this);
    StatusPicker = new TStatusPicker(this);
    ProjectPicker = new TProjectPicker(this);
    return bar;
}

// Only the outer widths are kept, because restoring gives the Users box whatever remains.
void TMain::saveNavPanelWidths(SettingsList& list) const {
    list.setInteger(QStringLiteral("ProjectNavPanelWidth"), ProjectNavPanel->width());
    list.setInteger(QStringLiteral("StatusNavPanelWidth"), StatusNavPanel->width());
}

void TMain::restoreNavPanelWidths(const SettingsList& list) {
    const QList<int> sizes = NavPanel->sizes();
    // For example, with sizes {250, 488, 200} the total is 938; saved widths of 300 and 50 give
    // projects 300, statuses max(100, 50) = 100 and users 938 − 300 − 100 = 538.
    const int total = sizes.value(0) + sizes.value(1) + sizes.value(2);
    const int projects =
        std::max(kNavPanelMinWidth, list.integer(QStringLiteral("ProjectNavPanelWidth"), sizes.value(0)));
    const int statuses =
        std::max(kNavPanelMinWidth, list.integer(QStringLiteral("StatusNavPanelWidth"), sizes.value(2)));
    // When the saved outer widths exceed the total, the middle width is clamped to 0 rather than
    // going negative.
    NavPanel->setSizes({projects, std::max(total - projects - statuses, 0), statuses});
}

// Opens a picker below its caption box, as wide as the box and its button together.
void TMain::placePicker(QDialog* picker, QLineEdit* box, QWidget* button) {
    // The box's bottom-left corner is mapped to screen coordinates, so the picker's top edge sits
    // on the box's bottom edge.
    picker->move(box->mapToGlobal(QPoint(0, box->height())));
    // For example, a 200-wide box and the 18-wide button give a 218-wide picker; the picker's
    // height is left unchanged.
    picker->resize(box->width() + button->width(), picker->height());
}

void TMain::Image2Click() {
    placePicker(UserPicker, UsernameList, Image2);
    // A database error while the picker opens is shown, and the filter, caption and task list stay
    // as they were.
    try {
        if (UserPicker->execute(UserFilter) != QDialog::Accepted)
            return;
    } catch (const engine::EngineError& e) {
        showMessage(e.message(), MessageKind::Error);
        return;
    }
    // The filter and caption change only on acceptance, and both are set before the list is
    // reloaded.
    UserFilter = UserPicker->checkedIds();
    UsernameList->setText(UserPicker->checkedCaption());
    LoadTaskList();
}

void TMain::Image3Click() {
    placePicker(StatusPicker, StatusList, Image3);
    // A cancelled picker leaves the status filter and its caption untouched.
    if (StatusPicker->execute(StatusFilter) != QDialog::Accepted)
        return;
    StatusFilter = StatusPicker->checkedIds();
    StatusList->setText(StatusPicker->checkedCaption());
    LoadTaskList();
}

void TMain::Image4Click() {
    placePicker(ProjectPicker, ProjectList, Image4);
    try {
        if (ProjectPicker->execute(ProjectFilter) != QDialog::Accepted)
            return;
    } catch (const engine::EngineError& e) {
        showMessage(e.message(), MessageKind::Error);
        return;
    }
    // The same order as for users: filter, then caption, then the reload.
    ProjectFilter = ProjectPicker->checkedIds();
    ProjectList->setText(ProjectPicker->checkedCaption());
    LoadTaskList();
}
