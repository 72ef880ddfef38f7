/*
 * Builds the bar of three filter boxes (projects, users, statuses) as a horizontal splitter, each
 * box showing its list as text and opening a picker dialog from its drop-down button. The three id
 * lists live in m_filters: a picker receives the current list through execute(), and only when
 * accepted are the list and the box text replaced and filterChanged() emitted. readFilter() and
 * saveFilters() move the lists to and from a SettingsList, and saveWidths() and restoreWidths() do
 * the same for the outer boxes' widths. After setFilters() the texts stay stale until
 * rebuildCaptions() rebuilds them from the lists and the data module's project and user tables.
 */
#include "frmMain/FilterBar.h"

#include "dm/AppContext.h"

#include "controls/Dialogs.h"
#include "dm/SettingsList.h"
#include "dm/TaskListView.h"
#include "dm/dm.h"
#include "engine/EngineError.h"
#include "frmProjectPicker/frmProjectPicker.h"
#include "frmStatusPicker/frmStatusPicker.h"
#include "frmUserPicker/frmUserPicker.h"
#include "records/Journal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// The least width of the two outer boxes, used both when building and when restoring; a stored
// width of 30 comes back as 100.
const int kNavPanelMinWidth = 100;

// One box of the bar: its label, the read-only caption box and the drop-down button beside it.
QWidget* filterBox(const QString& name, const QString& caption, QLineEdit*& box, const QString& boxName,
                   QToolButton*& button, const QString& buttonName, const QString& buttonAccessibleName) {
    // box and button are out-parameters: the caller's member pointers are set here. The returned
    // panel has no parent until the splitter adds it, and the layout gives it ownership of the
    // label, box and button.
    auto* panel = new QWidget;
    panel->setObjectName(name);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(0);

    box = new QLineEdit;
    box->setObjectName(boxName);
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
    // Stretch 1 gives all of the panel's spare width to the box, while the label and button keep
    // their natural and fixed sizes.
    layout->addWidget(box, 1);
    layout->addWidget(button);
    return panel;
}

// Each id in its decimal form, in the list's order, as setQuotedList() takes them; an empty list
// gives an empty list.
QStringList textList(const QList<qint64>& ids) {
    QStringList out;
    for (qint64 id : ids)
        out << QString::number(id);
    return out;
}

} // namespace

// The three panels must be added before handle(1) and handle(2) exist; QSplitter puts handle i
// before widget i, so handle(1) lies between projects and users.
FilterBar::FilterBar(AppContext& app, QWidget* window) : QSplitter(Qt::Horizontal, window), m_dm(app.data()) {
    setObjectName(QStringLiteral("NavPanel"));
    setFixedHeight(29);
    setChildrenCollapsible(false);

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

    addWidget(ProjectNavPanel);
    addWidget(Panel5);
    addWidget(StatusNavPanel);
    // The outer boxes keep their widths; the "Users" box takes what the window gains or loses.
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    setStretchFactor(2, 0);
    // Starting widths in pixels; once the window resizes, the stretch factors above decide which
    // box changes.
    setSizes({250, 488, 200});
    handle(1)->setObjectName(QStringLiteral("Splitter3"));
    handle(1)->setAccessibleName(QStringLiteral("Projects and users boundary"));
    handle(2)->setObjectName(QStringLiteral("Splitter4"));
    handle(2)->setAccessibleName(QStringLiteral("Users and status boundary"));

    connect(Image2, &QToolButton::clicked, this, &FilterBar::chooseUsers);
    connect(Image3, &QToolButton::clicked, this, &FilterBar::chooseStatuses);
    connect(Image4, &QToolButton::clicked, this, &FilterBar::chooseProjects);

    // The pickers are parented to window, not to the bar, so the window owns and deletes them.
    UserPicker = new TUserPicker(app, window);
    StatusPicker = new TStatusPicker(window);
    ProjectPicker = new TProjectPicker(app, window);
}

// A reference, so readFilter() can assign straight into the member; Projects, and any value not
// matched above, selects the projects list.
QList<qint64>& FilterBar::filter(Filter which) {
    switch (which) {
    case Filter::Users:
        return m_filters.users;
    case Filter::Statuses:
        return m_filters.statuses;
    case Filter::Projects:
        break;
    }
    return m_filters.projects;
}

void FilterBar::readFilter(const SettingsList& list, Filter which, const QList<qint64>& absent) {
    // Maps this class's enum onto TaskFilter case by case, with anything that is not Users or
    // Statuses read as Projects, matching filter().
    const TaskFilter kind = which == Filter::Users      ? TaskFilter::Users
                            : which == Filter::Statuses ? TaskFilter::Statuses
                                                        : TaskFilter::Projects;
    filter(which) = ReadTaskFilter(list, kind, absent);
}

// Each list is written under the same TaskFilterKey that readFilter() passes to ReadTaskFilter(),
// so a save followed by a read returns the same ids.
void FilterBar::saveFilters(SettingsList& list) const {
    list.setQuotedList(TaskFilterKey(TaskFilter::Users), textList(m_filters.users));
    list.setQuotedList(TaskFilterKey(TaskFilter::Statuses), textList(m_filters.statuses));
    list.setQuotedList(TaskFilterKey(TaskFilter::Projects), textList(m_filters.projects));
}

void FilterBar::saveWidths(SettingsList& list) const {
    // Only the outer boxes are stored; the users box gets what is left when restored.
    list.setInteger(QStringLiteral("ProjectNavPanelWidth"), ProjectNavPanel->width());
    list.setInteger(QStringLiteral("StatusNavPanelWidth"), StatusNavPanel->width());
}

// Keeps the splitter's current total and gives the middle box the remainder: with sizes
// 250/488/200 (total 938) and stored 300 and 150, the result is 300/488/150. A missing key keeps
// the current width, and stored widths that exceed the total leave the middle at 0 rather than
// negative.
void FilterBar::restoreWidths(const SettingsList& list) {
    const QList<int> now = sizes();
    const int total = now.value(0) + now.value(1) + now.value(2);
    const int projects =
        std::max(kNavPanelMinWidth, list.integer(QStringLiteral("ProjectNavPanelWidth"), now.value(0)));
    const int statuses =
        std::max(kNavPanelMinWidth, list.integer(QStringLiteral("StatusNavPanelWidth"), now.value(2)));
    setSizes({projects, std::max(total - projects - statuses, 0), statuses});
}

void FilterBar::rebuildCaptions() {
    // One name and a ";" per entry; an id whose row is gone adds nothing.
    auto names = [](engine::TableDataset& table, const QString& field, const QList<qint64>& ids) {
        QString text;
        for (qint64 id : ids)
            if (!table.lookup(QStringLiteral("ID"), id, QStringLiteral("ID")).isNull())
                text += table.lookup(QStringLiteral("ID"), id, field).toString() + QLatin1Char(';');
        return text;
    };
    ProjectList->setText(names(m_dm.EProjects, QStringLiteral("Title"), m_filters.projects));
    UsernameList->setText(names(m_dm.EUsers, QStringLiteral("DisplayName"), m_filters.users));
    // Statuses come from no table: only codes 0 to 3 get a word from StatusWord(), so a list {1,
    // 7} shows one word followed by ";".
    QString statuses;
    for (qint64 code : m_filters.statuses)
        if (code >= 0 && code <= 3)
            statuses += records::StatusWord(int(code)) + QLatin1Char(';');
    StatusList->setText(statuses);
}

// Only the text is cleared; m_filters.users keeps its ids.
void FilterBar::clearUserCaption() {
    UsernameList->clear();
}

// Opens a picker below its caption box, as wide as the box and its button together.
void FilterBar::placePicker(QDialog* picker, QLineEdit* box, QWidget* button) {
    // The point (0, height) in box coordinates is the box's bottom-left corner on screen; the
    // picker keeps its own height.
    picker->move(box->mapToGlobal(QPoint(0, box->height())));
    picker->resize(box->width() + button->width(), picker->height());
}

void FilterBar::chooseUsers() {
    placePicker(UserPicker, UsernameList, Image2);
    // An EngineError from the picker shows an error message over the window and, like a cancel,
    // leaves the list and its text unchanged.
    try {
        if (UserPicker->execute(m_filters.users) != QDialog::Accepted)
            return;
    } catch (const engine::EngineError& e) {
        controls::Dialogs::message(e.message(), controls::MsgKind::Error, window());
        return;
    }
    // The list and text are both replaced before the signal, so its receivers read the new choice.
    m_filters.users = UserPicker->checkedIds();
    UsernameList->setText(UserPicker->checkedCaption());
    emit filterChanged();
}

void FilterBar::chooseStatuses() {
    // Same flow as chooseUsers(): a cancel keeps the status list and its text.
    placePicker(StatusPicker, StatusList, Image3);
    if (StatusPicker->execute(m_filters.statuses) != QDialog::Accepted)
        return;
    m_filters.statuses = StatusPicker->checkedIds();
    StatusList->setText(StatusPicker->checkedCaption());
    emit filterChanged();
}

void FilterBar::chooseProjects() {
    // Same flow as chooseUsers(), with the project picker, list and box.
    placePicker(ProjectPicker, ProjectList, Image4);
    try {
        if (ProjectPicker->execute(m_filters.projects) != QDialog::Accepted)
            return;
    } catch (const engine::EngineError& e) {
        controls::Dialogs::message(e.message(), controls::MsgKind::Error, window());
        return;
    }
    m_filters.projects = ProjectPicker->checkedIds();
    ProjectList->setText(ProjectPicker->checkedCaption());
    emit filterChanged();
}
