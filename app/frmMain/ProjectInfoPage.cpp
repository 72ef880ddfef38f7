/*
 * Lays out the current project's title, owner, status and three dates in a grid with a navigator
 * bar at the bottom, and binds each field by name to the data module's project dataset through
 * RecordPage's helpers. The owner and status combo boxes get their choices later, through their
 * links in m_links.
 */
#include "frmMain/ProjectInfoPage.h"

#include "controls/DateEdit.h"
#include "controls/FieldLink.h"
#include "dm/dm.h"
#include "records/Users.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using namespace panel;

ProjectInfoPage::ProjectInfoPage(Tdm1& dm, QWidget* parent) : RecordPage(dm, parent) {
    setObjectName(QStringLiteral("ProjectInfo"));
    auto* grid = new QGridLayout(this);
    ProjectTitle = named(new QLineEdit, QStringLiteral("ProjectTitle"));
    ProjectOwner = named(new QComboBox, QStringLiteral("ProjectOwner"));
    ProjectStatus = named(new QComboBox, QStringLiteral("ProjectStatus"));
    ProjectStart = named(new controls::DateEdit, QStringLiteral("ProjectStart"));
    ProjectDue = named(new controls::DateEdit, QStringLiteral("ProjectDue"));
    ProjectComplete = named(new controls::DateEdit, QStringLiteral("ProjectComplete"));
    // The order of adding is the tab order.
    int row = 0;
    // Row by row: the title and its caption span both columns, then owner and status side by side,
    // then one row per date.
    grid->addWidget(caption(QStringLiteral("Title"), ProjectTitle), row++, 0, 1, 2);
    grid->addWidget(ProjectTitle, row++, 0, 1, 2);
    grid->addWidget(caption(QStringLiteral("Owner"), ProjectOwner), row, 0);
    grid->addWidget(caption(QStringLiteral("Status"), ProjectStatus), row++, 1);
    grid->addWidget(ProjectOwner, row, 0);
    grid->addWidget(ProjectStatus, row++, 1);
    for (auto [text, edit] :
         {std::pair{QStringLiteral("Start:"), ProjectStart}, std::pair{QStringLiteral("Due:"), ProjectDue},
          std::pair{QStringLiteral("Complete:"), ProjectComplete}}) {
        grid->addWidget(caption(text, edit), row, 0);
        grid->addWidget(edit, row++, 1);
    }
    // An empty stretching row takes the spare height, keeping the navigator bar at the bottom.
    grid->setRowStretch(row++, 1);
    grid->addLayout(navigatorBar(QStringLiteral("Project"), QStringLiteral("Project History Comment")), row++,
                    0, 1, 2);
    reportLeaving({ProjectStatus, ProjectOwner});
}

ProjectInfoPage::~ProjectInfoPage() = default;

void ProjectInfoPage::bind() {
    // Each pair ties a project dataset field name to the widget that shows it.
    bindFields(m_dm.EProjects, {{"Title", ProjectTitle},
                                {"AssignedTo", ProjectOwner},
                                {"Status", ProjectStatus},
                                {"StartDate", ProjectStart},
                                {"DueDate", ProjectDue},
                                {"DateComplete", ProjectComplete}});
}

void ProjectInfoPage::setStatusChoices(const records::Choices& statuses) {
    // The ids and names go to the link holding ProjectStatus rather than to the combo box
    // directly.
    m_links->find(ProjectStatus)->setLookup(statuses.ids, statuses.names);
}

void ProjectInfoPage::setUserChoices(const records::Choices& users) {
    m_links->find(ProjectOwner)->setLookup(users.ids, users.names);
}

void ProjectInfoPage::setFieldsEnabled(bool enabled) {
    // Only the six fields change; the navigator bar keeps its state.
    for (QWidget* w : std::initializer_list<QWidget*>{ProjectTitle, ProjectOwner, ProjectStatus, ProjectStart,
                                                      ProjectDue, ProjectComplete})
        w->setEnabled(enabled);
}

void ProjectInfoPage::refresh() {
    m_links->refreshAll();
}

void ProjectInfoPage::focusTitle() {
    ProjectTitle->setFocus();
    // The whole title is selected, so typing replaces it.
    ProjectTitle->selectAll();
}
