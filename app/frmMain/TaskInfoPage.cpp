/*
 * Builds the Task Info page on top of RecordPage. The constructor creates, names and lays out the
 * editors. bind ties them to the task dataset once it is open, and the set*Choices calls then load
 * lookup lists into the bound links, so they need bind to have run first. refresh shows the
 * current row, and fills the completion date and id by hand because they are not bound. copyToNode
 * reads the widgets back into a tree node, so the tree can show values that are not saved yet.
 */
#include "frmMain/TaskInfoPage.h"

#include "controls/DateEdit.h"
#include "controls/FieldLink.h"
#include "controls/ReverseSpinBox.h"
#include "dm/TaskNodeData.h"
#include "dm/dm.h"
#include "records/Journal.h"
#include "records/Users.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

using namespace panel;

TaskInfoPage::TaskInfoPage(Tdm1& dm, QWidget* parent) : RecordPage(dm, parent) {
    setObjectName(QStringLiteral("TabSheet2"));
    Title = named(new QLineEdit, QStringLiteral("Title"));
    AssignedTo = named(new QComboBox, QStringLiteral("AssignedTo"));
    Status = named(new QComboBox, QStringLiteral("Status"));
    Priority = named(new controls::ReverseSpinBox, QStringLiteral("Priority"));
    // Priority runs from 1 to 10, the same range as the grid's priority editor.
    Priority->setRange(1, 10);
    EstComplDate = named(new controls::DateEdit, QStringLiteral("EstComplDate"));
    DBCheckBox1 = named(new QCheckBox(QStringLiteral("Working")), QStringLiteral("DBCheckBox1"));
    Due = named(new controls::DateEdit, QStringLiteral("Due"));
    Project = named(new controls::TreeComboBox, QStringLiteral("Project"));
    Description = named(new QPlainTextEdit, QStringLiteral("Description"));
    // Tab types a tab character into the description instead of moving to the next field.
    Description->setTabChangesFocus(false);
    // This holds the completion date, which refresh fills because no link is bound to it. Without
    // a frame it reads as plain text.
    DBEdit1 = shownField(QStringLiteral("DBEdit1"), QString());
    DBEdit1->setFrame(false);
    // A read-only edit, not a label: a label asks every layout up to the window to run again at
    // each new text, which repainted the whole panel on every move to another task.
    DBText7 = shownField(QStringLiteral("DBText7"), QStringLiteral("Task ID"));
    DBText7->setFrame(false);
    // The id cannot take the focus, so tabbing passes over it.
    DBText7->setFocusPolicy(Qt::NoFocus);
    DBText7->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A fixed width, room for ten digits plus 8 pixels, keeps the row from moving as the length of
    // the id changes.
    DBText7->setFixedWidth(DBText7->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 8);
    // Laying out must come after every widget exists, since the grid adds them by pointer.
    layOut();

    // Leaving these shows their value in the tree at once, before the row is saved.
    reportLeaving({Title, AssignedTo, Status, Priority, DBCheckBox1});
}

TaskInfoPage::~TaskInfoPage() = default;

// The order of adding is the tab order.
void TaskInfoPage::layOut() {
    auto* grid = new QGridLayout(this);
    grid->setVerticalSpacing(2);
    int row = 0;
    grid->addWidget(caption(QStringLiteral("Task"), Title), row++, 0, 1, 2);
    grid->addWidget(Title, row++, 0, 1, 2);
    // A caption sits in the row above its widget. Paired fields share rows, with Assigned To in
    // column 0 and Status in column 1.
    grid->addWidget(caption(QStringLiteral("Assigned To"), AssignedTo), row, 0);
    grid->addWidget(caption(QStringLiteral("Status"), Status), row++, 1);
    grid->addWidget(AssignedTo, row, 0);
    grid->addWidget(Status, row++, 1);
    grid->addWidget(caption(QStringLiteral("Priority"), Priority), row++, 0);
    grid->addWidget(Priority, row, 0);
    grid->addWidget(DBCheckBox1, row++, 1);
    grid->addWidget(caption(QStringLiteral("Est. Compl. Date"), EstComplDate), row, 0);
    grid->addWidget(caption(QStringLiteral("Due"), Due), row++, 1);
    grid->addWidget(EstComplDate, row, 0);
    grid->addWidget(Due, row++, 1);
    grid->addWidget(caption(QStringLiteral("Project"), Project), row++, 0, 1, 2);
    grid->addWidget(Project, row++, 0, 1, 2);
    grid->addWidget(caption(QStringLiteral("Description"), Description), row++, 0, 1, 2);
    grid->addWidget(Description, row, 0, 1, 2);
    // Only the description's row stretches, so extra height goes to it and the completion row and
    // navigator stay at the bottom.
    grid->setRowStretch(row++, 1);
    auto* completed = new QHBoxLayout;
    completed->addWidget(caption(QStringLiteral("Date Completed:"), DBEdit1));
    completed->addWidget(DBEdit1, 1);
    completed->addWidget(DBText7);
    grid->addLayout(completed, row++, 0, 1, 2);
    // DBNavigator2 and the comment for the journal.
    grid->addLayout(navigatorBar(QStringLiteral("Task"), QStringLiteral("History Comment")), row++, 0, 1, 2);
}

void TaskInfoPage::bind() {
    // Each pair names a dataset field and its widget, for example "Working" and DBCheckBox1.
    // DBEdit1 and DBText7 are left out, and refresh fills them.
    bindFields(m_dm.ETasks, {{"Title", Title},
                             {"AssignedTo", AssignedTo},
                             {"Status", Status},
                             {"Priority", Priority},
                             {"EstComplDate", EstComplDate},
                             {"Working", DBCheckBox1},
                             {"Due", Due},
                             {"Project", Project},
                             {"Description", Description}});
}

void TaskInfoPage::setStatusChoices(const records::Choices& statuses) {
    // Only valid after bind: m_links and the Status link are used as they are.
    m_links->find(Status)->setLookup(statuses.ids, statuses.names);
}

void TaskInfoPage::setUserChoices(const records::Choices& users) {
    // Same precondition as for statuses. The combo shows the names while the field holds the
    // matching ids.
    m_links->find(AssignedTo)->setLookup(users.ids, users.names);
}

void TaskInfoPage::setProjectChoices(const QList<controls::TreeComboBox::Item>& projects) {
    Project->setItems(projects);
    // The new items change what the combo can show, so the link reads the field again to select
    // the current project among them.
    m_links->find(Project)->refresh();
}

void TaskInfoPage::refresh() {
    // The bound fields come first. The two unbound texts are then set from the same row.
    refreshFields();
    engine::TableDataset& tasks = m_dm.ETasks;
    // With the dataset closed or no current row, both texts are blanked instead of read.
    const bool row = tasks.active() && tasks.hasRecord();
    DBEdit1->setText(
        row ? records::ShortDateText(tasks.fieldByName(QStringLiteral("DateComplete")).asDateTime())
            : QString());
    const qint64 id = row ? tasks.fieldByName(QStringLiteral("ID")).asInteger() : 0;
    // Only a positive id shows, for example 42 as "42". Zero, which is used when there is no row,
    // leaves the text empty.
    DBText7->setText(row && id > 0 ? QString::number(id) : QString());
}

void TaskInfoPage::refreshFields() {
    // Does nothing until bind has created the links.
    if (m_links)
        m_links->refreshAll();
}

void TaskInfoPage::focusTitle() {
    Title->setFocus();
    // Selecting the whole title lets the first typed key replace it.
    Title->selectAll();
}

void TaskInfoPage::copyToNode(TaskNodeData& node) const {
    node.Title = Title->text();
    node.AssignedName = AssignedTo->currentText();
    node.Working = DBCheckBox1->isChecked();
    node.Due = Due->dateTime();
    node.EstComplDate = EstComplDate->dateTime();
    // The spin box value is narrowed to qint16, which easily holds the range 1 to 10.
    node.Priority = qint16(Priority->value());
    node.Project = qint32(Project->key());
    // The tree shows no project title for a task without one, as a load does.
    node.ProjectTitle = Project->key() == controls::TreeComboBox::NoKey ? QString() : Project->text();
}
