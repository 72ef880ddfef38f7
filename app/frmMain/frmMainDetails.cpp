// The detail panel of the main window: how its pages follow the data module, the dependency lists,
// and how edits are saved or discarded.
#include "frmMain/frmMain.h"

#include "frmMain/HistoryPage.h"
#include "frmMain/ProjectInfoPage.h"
#include "frmMain/TaskInfoPage.h"

#include "controls/Dialogs.h"
#include "controls/FieldLink.h"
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
#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using controls::NodeId;
using controls::NoNode;
using namespace panel;

// Each button of the two info pages goes through postOrReport or cancelOrReport, so errors and
// refusals reach the user the same way. Leaving a field calls SynchNode, so the focused tree node
// shows the panel's value before the row is posted.
void TMain::connectDetailPages() {
    connect(m_taskInfo, &TaskInfoPage::postClicked, this, [this] { postOrReport(m_dm.ETasks); });
    connect(m_taskInfo, &TaskInfoPage::cancelClicked, this, [this] { cancelOrReport(m_dm.ETasks); });
    connect(m_projectInfo, &ProjectInfoPage::postClicked, this, [this] { postOrReport(m_dm.EProjects); });
    connect(m_projectInfo, &ProjectInfoPage::cancelClicked, this, [this] { cancelOrReport(m_dm.EProjects); });
    auto warn = [this](const QString& text) { showMessage(text, MessageKind::Warning); };
    connect(m_taskInfo, &TaskInfoPage::writeFailed, this, warn);
    connect(m_projectInfo, &ProjectInfoPage::writeFailed, this, warn);
    connect(m_taskInfo, &TaskInfoPage::fieldLeft, this, &TMain::SynchNode);
    connect(m_projectInfo, &ProjectInfoPage::fieldLeft, this, &TMain::SynchNode);
}

void TMain::bindDetailControls() {
    m_taskInfo->bind();
    m_projectInfo->bind();
    // The status list is read from the database once and passed to the task page, the cells and
    // the project page alike.
    const records::Choices statuses = records::statusChoices(m_dm.EDBDatabase1);
    m_cells->bind(m_taskInfo->links());
    m_taskInfo->setStatusChoices(statuses);
    m_cells->setStatusChoices(statuses.ids, statuses.names);
    m_projectInfo->setStatusChoices(statuses);
    // The user and project lists are read only after both pages are bound. The closing refreshes
    // make the panel show the row the data module is on now.
    reloadUserChoices();
    reloadProjectChoices();
    taskRecordChanged();
    m_projectInfo->refresh();
}

// One read of the users feeds all three consumers, so their lists cannot differ. It can be called
// again whenever the users change.
void TMain::reloadUserChoices() {
    const records::Choices users = records::userChoices(m_dm.EDBDatabase1);
    m_taskInfo->setUserChoices(users);
    m_cells->setUserChoices(users.ids, users.names);
    m_projectInfo->setUserChoices(users);
}

void TMain::reloadProjectChoices() {
    // A task can leave every project again, as it can be created without one.
    QList<controls::TreeComboBox::Item> items{
        {controls::TreeComboBox::NoKey, controls::TreeComboBox::NoKey, QStringLiteral("(no project)")}};
    for (const records::ProjectChoice& p : records::projectChoices(m_dm.EDBDatabase1))
        items.append({p.id, p.parent, p.title});
    m_taskInfo->setProjectChoices(items);
    m_cells->setProjectChoices(items);
}

void TMain::taskRecordChanged() {
    // Data module events that arrive before bindDetailControls do nothing; bindDetailControls
    // calls this itself once the pages are bound.
    if (!m_taskInfo->bound())
        return;
    m_taskInfo->refresh();
    m_cells->refresh();
    m_cessorPage->reload();
    m_taskHistory->reload(m_dm.EActivity);
    updateNavigators();
}

void TMain::updateNavigators() {
    // The pages show their post and cancel controls only while their dataset is in edit or insert
    // state.
    m_taskInfo->setEditing(m_dm.ETasks.editing());
    m_projectInfo->setEditing(m_dm.EProjects.editing());
}

QString TMain::historyComment() const {
    return m_taskInfo->comment();
}

void TMain::setHistoryComment(bool enabled) {
    m_taskInfo->setCommentEnabled(enabled);
    updateNavigators();
}

bool TMain::projectFormShown() const {
    return ProjectForm && ProjectForm->isVisible();
}

QString TMain::projectHistoryComment() const {
    // While the projects window is shown, the project history comment is taken from that window
    // rather than the panel.
    return projectFormShown() ? ProjectForm->historyCommentText() : m_projectInfo->comment();
}

void TMain::setProjectHistoryComment(bool enabled) {
    // The panel's comment box opens only while the main window is visible. The projects window
    // gets the flag either way.
    m_projectInfo->setCommentEnabled(enabled && isVisible());
    if (ProjectForm)
        ProjectForm->setHistoryComment(enabled);
    updateNavigators();
}

void TMain::SynchNode() {
    const NodeId node = TaskTree->focusedNode();
    // Only task nodes mirror ETasks; project nodes are filled by projectPosted.
    if (node == NoNode || !TaskStore->record(node).isTask())
        return;
    engine::TableDataset& tasks = m_dm.ETasks;
    if (!tasks.active() || !tasks.hasRecord())
        return;
    TaskNodeData& r = TaskStore->record(node);
    // A row being inserted has a null ID until it is posted, so the node keeps ID 0, the mark that
    // onTaskRow and deleteInsertedNode look for. After the post the real id replaces it, for
    // example 0 becomes 57.
    r.ID = tasks.state() == engine::DatasetState::Insert && tasks.fieldByName(QStringLiteral("ID")).isNull()
               ? 0
               : tasks.fieldByName(QStringLiteral("ID")).asInteger();
    r.Status = qint16(tasks.fieldByName(QStringLiteral("Status")).asInteger());
    m_taskInfo->copyToNode(r);
    TaskStore->nodeChanged(node);
}

void TMain::observeDataModule() {
    DataEvents* e = &m_dm.events();
    connect(e, &DataEvents::message, this, &TMain::showMessage);
    // These handlers run in the data module's order. Stored, for example, first copies the posted
    // row, ID included, into the node, then reloads the panel and its lists, then hands the focus
    // back to the tree.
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
    // After a cancel the anchor node is focused again, and SynchNode then refills it from the row
    // the dataset returned to.
    connect(e, &DataEvents::taskCancelled, this, [this] {
        taskRecordChanged();
        focusInsertAnchor();
        SynchNode();
        setHistoryComment(false);
    });
    connect(e, &DataEvents::taskListsRead, this, [this] { setHistoryComment(false); });
    connect(e, &DataEvents::taskRecordChanged, this, &TMain::taskRecordChanged);
    // The Remove buttons follow the dependency list cursor: a list with no current row disables
    // them.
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
    connect(e, &DataEvents::projectHistoryMoved, m_projectHistory, &HistoryPage::showChanges);
    // The data module pulls both comments through these callbacks when it writes history, so
    // nothing is copied into it in advance.
    m_dm.setCommentSources([this] { return historyComment(); }, [this] { return projectHistoryComment(); });
    m_dm.setDetailsShown(true);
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
        m_taskInfo->refreshFields();
        m_taskInfo->focusTitle();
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
    // The anchor may have been removed since the insert began, so it is checked before it is
    // focused.
    if (InsertAnchor != NoNode && TaskStore->isValid(InsertAnchor))
        TaskTree->setFocusedNode(InsertAnchor, 0);
}

void TMain::projectPosted(qint64 id, const QString& title) {
    m_projectInfo->refresh();
    const NodeId node = TaskTree->focusedNode();
    // When the projects window is shown, that window takes over the stored project. Otherwise the
    // focused project node gets the stored title and id, so a new project's node leaves its
    // placeholder values.
    if (projectFormShown()) {
        ProjectForm->projectStored();
    } else if (node != NoNode && !TaskStore->record(node).isTask()) {
        TaskStore->record(node).Title = title;
        TaskStore->record(node).Project = qint32(id);
        TaskStore->nodeChanged(node);
    }
    reloadProjectChoices();
    m_projectHistory->reload(m_dm.EProjectActivity);
    updateNavigators();
}

void TMain::deleteInsertedProjectNode() {
    if (projectFormShown()) {
        ProjectForm->deleteInsertedNode();
        return;
    }
    const NodeId node = TaskTree->focusedNode();
    // A project insert that is discarded also removes the focused project node. The projects
    // window removes its own node if it is shown.
    if (node != NoNode && TaskStore->record(node).isProject()) {
        m_discardingNode = true;
        const auto done = qScopeGuard([this] { m_discardingNode = false; });
        TaskStore->removeNode(node);
    }
}

void TMain::projectCancelled() {
    if (projectFormShown())
        ProjectForm->insertCancelled();
    m_projectInfo->refresh();
    updateNavigators();
}

bool TMain::postOrReport(engine::Dataset& ds) {
    // Nothing to store counts as success, so callers can chain this before any command.
    if (!ds.editing())
        return true;
    try {
        ds.post();
    } catch (const engine::EngineError& e) {
        // A refusal on rights is shown as a warning and any other engine error as an error.
        // Neither is thrown further.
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
    // Only the project page is refreshed here. The task page is refreshed when the data module
    // reports taskCancelled.
    if (&ds == &m_dm.EProjects)
        m_projectInfo->refresh();
    updateNavigators();
}

bool TMain::DialogKey(int key) {
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // ETasks is checked before EProjects. The key is taken even when the post fails, so Enter
    // never reaches another handler while an edit is open.
    if (enter && m_dm.ETasks.editing()) {
        postOrReport(m_dm.ETasks);
        return true;
    }
    if (enter && m_dm.EProjects.editing()) {
        postOrReport(m_dm.EProjects);
        return true;
    }
    if (key == Qt::Key_Escape && m_dm.ETasks.editing()) {
        cancelOrReport(m_dm.ETasks);
        return true;
    }
    if (key == Qt::Key_Escape && m_dm.EProjects.editing()) {
        cancelOrReport(m_dm.EProjects);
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
    // The event is never swallowed: the watched control still gets its focus-out.
    return QMainWindow::eventFilter(watched, event);
}
