// The detail panel of the main window: the task's and the project's fields bound to the current
// rows, the dependency lists, the two histories, and how edits are saved or discarded.
#include "frmMain/frmMain.h"

#include "controls/DateEdit.h"
#include "controls/Dialogs.h"
#include "controls/FieldLink.h"
#include "controls/ReverseSpinBox.h"
#include "controls/TreeComboBox.h"
#include "dm/Rights.h"
#include "engine/DateTimeNumber.h"
#include "engine/EngineError.h"
#include "frmProjects/frmProjects.h"
#include "frmTaskLookup/frmTaskLookup.h"
#include "records/Users.h"
#include "widgets/DetailWidgets.h"
#include "widgets/RowsModel.h"
#include "widgets/TaskIcon.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using controls::NodeId;
using controls::NoNode;
using namespace panel;

namespace {
const int kCommentSize = 80;

} // namespace

QWidget* TMain::buildTaskInfoPage() {
    auto* page = named(new QWidget, QStringLiteral("TabSheet2"));
    auto* grid = new QGridLayout(page);
    grid->setVerticalSpacing(2);

    Title = named(new QLineEdit, QStringLiteral("Title"));
    AssignedTo = named(new QComboBox, QStringLiteral("AssignedTo"));
    Status = named(new QComboBox, QStringLiteral("Status"));
    Priority = named(new controls::ReverseSpinBox, QStringLiteral("Priority"));
    Priority->setRange(1, 10);
    EstComplDate = named(new controls::DateEdit, QStringLiteral("EstComplDate"));
    DBCheckBox1 = named(new QCheckBox(QStringLiteral("Working")), QStringLiteral("DBCheckBox1"));
    Due = named(new controls::DateEdit, QStringLiteral("Due"));
    Project = named(new controls::TreeComboBox, QStringLiteral("Project"));
    Description = named(new QPlainTextEdit, QStringLiteral("Description"));
    Description->setTabChangesFocus(false);
    DBEdit1 = shownField(QStringLiteral("DBEdit1"), QString());
    DBEdit1->setFrame(false);
    // A read-only edit, not a label: a label asks every layout up to the window to run again at
    // each new text, which repainted the whole panel on every move to another task.
    DBText7 = shownField(QStringLiteral("DBText7"), QStringLiteral("Task ID"));
    DBText7->setFrame(false);
    DBText7->setFocusPolicy(Qt::NoFocus);
    DBText7->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    DBText7->setFixedWidth(DBText7->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 8);

    int row = 0;
    grid->addWidget(caption(QStringLiteral("Task"), Title), row++, 0, 1, 2);
    grid->addWidget(Title, row++, 0, 1, 2);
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
    grid->setRowStretch(row++, 1);
    auto* completed = new QHBoxLayout;
    completed->addWidget(caption(QStringLiteral("Date Completed:"), DBEdit1));
    completed->addWidget(DBEdit1, 1);
    completed->addWidget(DBText7);
    grid->addLayout(completed, row++, 0, 1, 2);

    // DBNavigator2 and the comment for the journal.
    grid->addLayout(navigatorBar(dm1->ETasks, QStringLiteral("Task"), QStringLiteral("History Comment"),
                                 TaskPost, TaskCancel, HistoryComment),
                    row++, 0, 1, 2);

    // Leaving these shows their value in the tree at once, before the row is saved.
    for (QWidget* w : std::initializer_list<QWidget*>{Title, AssignedTo, Status, Priority, DBCheckBox1})
        w->installEventFilter(this);
    return page;
}

QHBoxLayout* TMain::navigatorBar(engine::Dataset& ds, const QString& prefix, const QString& commentName,
                                 QToolButton*& post, QToolButton*& cancel, QLineEdit*& comment) {
    post = navigatorButton(prefix + QStringLiteral("Post"), QStringLiteral("Post"),
                           QStringLiteral("Save Changes (<Enter>)"), QStyle::SP_DialogApplyButton);
    cancel = navigatorButton(prefix + QStringLiteral("Cancel"), QStringLiteral("Cancel"),
                             QStringLiteral("Cancel Changes (<Esc>)"), QStyle::SP_DialogCancelButton);
    comment = named(new QLineEdit, QString(commentName).remove(QLatin1Char(' ')), commentName);
    comment->setPlaceholderText(commentName);
    comment->setToolTip(commentName);
    // The journal's comment column holds 80 characters; the field takes no more.
    comment->setMaxLength(kCommentSize);
    comment->setEnabled(false);
    auto* bar = new QHBoxLayout;
    bar->addWidget(post);
    bar->addWidget(cancel);
    bar->addWidget(comment, 1);
    connect(post, &QToolButton::clicked, this, [this, &ds] { postOrReport(ds); });
    connect(cancel, &QToolButton::clicked, this, [this, &ds] { cancelOrReport(ds); });
    return bar;
}

QWidget* TMain::buildHistoryPage(HistoryPane& pane, const QString& pageName, const QString& gridName) {
    const bool task = pageName == QLatin1String("TabSheet3");
    QWidget* page = pane.build(this, pageName, gridName,
                               task ? QStringLiteral("TaskChanges") : QStringLiteral("ProjectChanges"),
                               [this, &pane](int row) { showHistoryRow(pane, row); });
    // The task history's widths are the user's, kept in the settings: a stretched last column
    // would ignore its own.
    if (task)
        pane.grid->horizontalHeader()->setStretchLastSection(false);
    return page;
}

QWidget* TMain::buildProjectInfoPage() {
    auto* page = named(new QWidget, QStringLiteral("ProjectInfo"));
    auto* grid = new QGridLayout(page);
    ProjectTitle = named(new QLineEdit, QStringLiteral("ProjectTitle"));
    ProjectOwner = named(new QComboBox, QStringLiteral("ProjectOwner"));
    ProjectStatus = named(new QComboBox, QStringLiteral("ProjectStatus"));
    ProjectStart = named(new controls::DateEdit, QStringLiteral("ProjectStart"));
    ProjectDue = named(new controls::DateEdit, QStringLiteral("ProjectDue"));
    ProjectComplete = named(new controls::DateEdit, QStringLiteral("ProjectComplete"));
    int row = 0;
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
    grid->setRowStretch(row++, 1);
    grid->addLayout(navigatorBar(dm1->EProjects, QStringLiteral("Project"),
                                 QStringLiteral("Project History Comment"), ProjectPost, ProjectCancel,
                                 ProjectHistoryComment),
                    row++, 0, 1, 2);
    for (QWidget* w : std::initializer_list<QWidget*>{ProjectStatus, ProjectOwner})
        w->installEventFilter(this);
    return page;
}

void TMain::bindDetailControls() {
    m_taskLinks = std::make_unique<controls::FieldLinks>();
    m_projectLinks = std::make_unique<controls::FieldLinks>();
    engine::TableDataset& tasks = dm1->ETasks;
    engine::TableDataset& projects = dm1->EProjects;
    auto bind = [this](controls::FieldLinks& links, engine::Dataset& ds, const char* field, QWidget* w) {
        connect(&links.add(ds, QString::fromLatin1(field), w), &controls::FieldLink::writeFailed, this,
                [this](const QString& text) { showMessage(text, MessageKind::Warning); });
    };
    bind(*m_taskLinks, tasks, "Title", Title);
    bind(*m_taskLinks, tasks, "AssignedTo", AssignedTo);
    bind(*m_taskLinks, tasks, "Status", Status);
    bind(*m_taskLinks, tasks, "Priority", Priority);
    bind(*m_taskLinks, tasks, "EstComplDate", EstComplDate);
    bind(*m_taskLinks, tasks, "Working", DBCheckBox1);
    bind(*m_taskLinks, tasks, "Due", Due);
    bind(*m_taskLinks, tasks, "Project", Project);
    bind(*m_taskLinks, tasks, "Description", Description);
    bind(*m_projectLinks, projects, "Title", ProjectTitle);
    bind(*m_projectLinks, projects, "AssignedTo", ProjectOwner);
    bind(*m_projectLinks, projects, "Status", ProjectStatus);
    bind(*m_projectLinks, projects, "StartDate", ProjectStart);
    bind(*m_projectLinks, projects, "DueDate", ProjectDue);
    bind(*m_projectLinks, projects, "DateComplete", ProjectComplete);

    const records::Choices statuses = records::statusChoices(dm1->EDBDatabase1);
    m_cells->bind(*m_taskLinks);
    m_taskLinks->find(Status)->setLookup(statuses.ids, statuses.names);
    m_cells->setStatusChoices(statuses.ids, statuses.names);
    m_projectLinks->find(ProjectStatus)->setLookup(statuses.ids, statuses.names);
    reloadUserChoices();
    reloadProjectChoices();
    taskRecordChanged();
    m_projectLinks->refreshAll();
}

void TMain::reloadUserChoices() {
    const records::Choices users = records::userChoices(dm1->EDBDatabase1);
    m_taskLinks->find(AssignedTo)->setLookup(users.ids, users.names);
    m_cells->setUserChoices(users.ids, users.names);
    m_projectLinks->find(ProjectOwner)->setLookup(users.ids, users.names);
}

void TMain::reloadProjectChoices() {
    // A task can leave every project again, as it can be created without one.
    QList<controls::TreeComboBox::Item> items{
        {controls::TreeComboBox::NoKey, controls::TreeComboBox::NoKey, QStringLiteral("(no project)")}};
    for (const records::ProjectChoice& p : records::projectChoices(dm1->EDBDatabase1))
        items.append({p.id, p.parent, p.title});
    Project->setItems(items);
    m_taskLinks->find(Project)->refresh();
    m_cells->setProjectChoices(items);
}

void TMain::taskRecordChanged() {
    if (!m_taskLinks)
        return;
    m_taskLinks->refreshAll();
    m_cells->refresh();
    engine::TableDataset& tasks = dm1->ETasks;
    const bool row = tasks.active() && tasks.hasRecord();
    DBEdit1->setText(
        row ? records::ShortDateText(tasks.fieldByName(QStringLiteral("DateComplete")).asDateTime())
            : QString());
    const qint64 id = row ? tasks.fieldByName(QStringLiteral("ID")).asInteger() : 0;
    DBText7->setText(row && id > 0 ? QString::number(id) : QString());
    m_cessorPage->reload();
    TaskHistory.rows->reload(dm1->EActivity);
    if (TaskHistory.rows->rowCount() > 0)
        HistoryGrid->setCurrentIndex(TaskHistory.rows->index(0, 0));
    else
        ZActivityAfterScroll(-1);
    updateNavigators();
}

void TMain::showHistoryRow(HistoryPane& pane, int row) {
    const QString changes = pane.showFields(row);
    if (&pane == &ProjectHistory)
        showProjectChanges(changes);
    else
        pane.changes->setText(changes);
}

void TMain::ZActivityAfterScroll(int row) {
    showHistoryRow(TaskHistory, row);
}

void TMain::reloadProjectHistory() {
    m_reloadingProjectHistory = true;
    ProjectHistory.rows->reload(dm1->EProjectActivity);
    m_reloadingProjectHistory = false;
    if (ProjectHistory.rows->rowCount() > 0)
        ProjectHistory.grid->setCurrentIndex(ProjectHistory.rows->index(0, 0));
    else
        showHistoryRow(ProjectHistory, -1);
}

void TMain::showProjectChanges(const QString& changes) {
    if (!m_reloadingProjectHistory)
        ProjectChanges->setText(changes);
}

void TMain::updateNavigators() {
    const bool task = dm1 && dm1->ETasks.editing();
    TaskPost->setEnabled(task);
    TaskCancel->setEnabled(task);
    const bool project = dm1 && dm1->EProjects.editing();
    ProjectPost->setEnabled(project);
    ProjectCancel->setEnabled(project);
}

QString TMain::historyComment() const {
    return HistoryComment->text();
}

void TMain::setHistoryComment(bool enabled) {
    HistoryComment->clear();
    HistoryComment->setEnabled(enabled);
    updateNavigators();
}

bool TMain::projectFormShown() const {
    return ProjectForm && ProjectForm->isVisible();
}

QString TMain::projectHistoryComment() const {
    return projectFormShown() ? ProjectForm->historyCommentText() : ProjectHistoryComment->text();
}

void TMain::setProjectHistoryComment(bool enabled) {
    ProjectHistoryComment->clear();
    ProjectHistoryComment->setEnabled(enabled && isVisible());
    if (ProjectForm)
        ProjectForm->setHistoryComment(enabled);
    updateNavigators();
}

void TMain::SynchNode() {
    const NodeId node = TaskTree->focusedNode();
    if (node == NoNode || !TaskStore->record(node).isTask())
        return;
    engine::TableDataset& tasks = dm1->ETasks;
    if (!tasks.active() || !tasks.hasRecord())
        return;
    TaskNodeData& r = TaskStore->record(node);
    r.ID = tasks.state() == engine::DatasetState::Insert && tasks.fieldByName(QStringLiteral("ID")).isNull()
               ? 0
               : tasks.fieldByName(QStringLiteral("ID")).asInteger();
    r.Title = Title->text();
    r.AssignedName = AssignedTo->currentText();
    r.Status = qint16(tasks.fieldByName(QStringLiteral("Status")).asInteger());
    r.Working = DBCheckBox1->isChecked();
    r.Due = Due->dateTime();
    r.EstComplDate = EstComplDate->dateTime();
    r.Priority = qint16(Priority->value());
    r.Project = qint32(Project->key());
    // The tree shows no project title for a task without one, as a load does.
    r.ProjectTitle = Project->key() == controls::TreeComboBox::NoKey ? QString() : Project->text();
    TaskStore->nodeChanged(node);
}

void TMain::observeDataModule() {
    DataEvents* e = &dm1->events();
    connect(e, &DataEvents::message, this, &TMain::showMessage);
    connect(e, &DataEvents::taskInsertStarted, this, [this] {
        taskInsertStarted();
        setHistoryComment(true);
    });
    connect(e, &DataEvents::taskEditStarted, this, [this] {
        InsertAnchor = NoNode;
        setHistoryComment(true);
    });
    connect(e, &DataEvents::taskStored, this, [this] {
        SynchNode();
        setHistoryComment(false);
        taskRecordChanged();
        focusTaskTree();
    });
    // The focus leaves the panel before the dataset undoes the edit, so that no control writes
    // its value back on the way out.
    connect(e, &DataEvents::taskCancelling, this, [this](bool inserting) {
        if (inserting)
            deleteInsertedNode();
        focusTaskTree();
    });
    connect(e, &DataEvents::taskCancelled, this, [this] {
        taskRecordChanged();
        focusInsertAnchor();
        SynchNode();
        setHistoryComment(false);
    });
    connect(e, &DataEvents::taskListsRead, this, [this] { setHistoryComment(false); });
    connect(e, &DataEvents::taskRecordChanged, this, &TMain::taskRecordChanged);
    connect(e, &DataEvents::dependencyListMoved, this, [this](bool predecessors, bool enabled) {
        m_cessorPage->enableRemoveButton(predecessors, enabled);
    });
    connect(e, &DataEvents::projectInsertStarted, this, [this] { setProjectHistoryComment(true); });
    connect(e, &DataEvents::projectEditStarted, this, [this] { setProjectHistoryComment(true); });
    connect(e, &DataEvents::projectStored, this, [this](qint64 id, const QString& title) {
        setProjectHistoryComment(false);
        projectPosted(id, title);
    });
    connect(e, &DataEvents::projectCancelling, this, [this](bool inserting) {
        if (inserting)
            deleteInsertedProjectNode();
    });
    connect(e, &DataEvents::projectCancelled, this, [this] {
        projectCancelled();
        setProjectHistoryComment(false);
    });
    connect(e, &DataEvents::projectHistoryMoved, this, &TMain::showProjectChanges);
    dm1->setCommentSources([this] { return historyComment(); }, [this] { return projectHistoryComment(); });
    dm1->setDetailsShown(true);
}

void TMain::focusTaskTree() {
    TaskTree->setFocus();
}

void TMain::taskInsertStarted() {
    NoTask->setCurrentIndex(1);
    if (TaskDetails->currentIndex() != 0)
        TaskDetails->setCurrentIndex(0);
    // The user types the real title over "(New Task)": the panel shows the new record first, so
    // that no later refresh of the field undoes the selection.
    if (QApplication::activeWindow() == this) {
        if (m_taskLinks)
            m_taskLinks->refreshAll();
        Title->setFocus();
        Title->selectAll();
    }
}

void TMain::deleteInsertedNode() {
    const NodeId node = TaskTree->focusedNode();
    // Only the node the insert added: it holds no stored task yet.
    if (node != NoNode && TaskStore->record(node).isTask() && TaskStore->record(node).ID == 0) {
        // The focus leaves a row that is being discarded: nothing may be saved on the way.
        m_discardingNode = true;
        const auto done = qScopeGuard([this] { m_discardingNode = false; });
        TaskStore->removeNode(node);
    }
}

void TMain::focusInsertAnchor() {
    if (InsertAnchor != NoNode && TaskStore->isValid(InsertAnchor))
        TaskTree->setFocusedNode(InsertAnchor, 0);
}

void TMain::projectPosted(qint64 id, const QString& title) {
    m_projectLinks->refreshAll();
    const NodeId node = TaskTree->focusedNode();
    if (projectFormShown()) {
        ProjectForm->projectStored();
    } else if (node != NoNode && !TaskStore->record(node).isTask()) {
        TaskStore->record(node).Title = title;
        TaskStore->record(node).Project = qint32(id);
        TaskStore->nodeChanged(node);
    }
    reloadProjectChoices();
    reloadProjectHistory();
    updateNavigators();
}

void TMain::deleteInsertedProjectNode() {
    if (projectFormShown()) {
        ProjectForm->deleteInsertedNode();
        return;
    }
    const NodeId node = TaskTree->focusedNode();
    if (node != NoNode && TaskStore->record(node).isProject()) {
        m_discardingNode = true;
        const auto done = qScopeGuard([this] { m_discardingNode = false; });
        TaskStore->removeNode(node);
    }
}

void TMain::projectCancelled() {
    if (projectFormShown())
        ProjectForm->insertCancelled();
    m_projectLinks->refreshAll();
    updateNavigators();
}

bool TMain::postOrReport(engine::Dataset& ds) {
    if (!ds.editing())
        return true;
    try {
        ds.post();
    } catch (const engine::EngineError& e) {
        showMessage(e.message(), Rights::isRefusal(e) ? MessageKind::Warning : MessageKind::Error);
    }
    updateNavigators();
    // A rule may also have stopped the post without an error.
    return !ds.editing();
}

void TMain::cancelOrReport(engine::Dataset& ds) {
    if (!ds.editing())
        return;
    try {
        ds.cancel();
    } catch (const engine::EngineError& e) {
        showMessage(e.message(), MessageKind::Error);
    }
    if (&ds == &dm1->EProjects)
        m_projectLinks->refreshAll();
    updateNavigators();
}

bool TMain::DialogKey(int key) {
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (enter && dm1->ETasks.editing()) {
        postOrReport(dm1->ETasks);
        return true;
    }
    if (enter && dm1->EProjects.editing()) {
        postOrReport(dm1->EProjects);
        return true;
    }
    if (key == Qt::Key_Escape && dm1->ETasks.editing()) {
        cancelOrReport(dm1->ETasks);
        return true;
    }
    if (key == Qt::Key_Escape && dm1->EProjects.editing()) {
        cancelOrReport(dm1->EProjects);
        return true;
    }
    return false;
}

void TMain::keyPressEvent(QKeyEvent* event) {
    // Keys the focused control left alone reach the window.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (DialogKey(event->key())) {
            event->accept();
            return;
        }
    }
    QMainWindow::keyPressEvent(event);
}

bool TMain::eventFilter(QObject* watched, QEvent* event) {
    // Only the controls whose leaving updates the tree are watched. A pick from a drop-down list
    // takes the focus to its popup for a moment: that is not leaving.
    if (event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        SynchNode();
    return QMainWindow::eventFilter(watched, event);
}
