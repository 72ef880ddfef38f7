// The window's side of the menus' commands, and the commands that change which tasks and projects
// the tree holds, or where: insert and delete a task, add and delete a project, expand a branch, and
// moving nodes by dragging them in the Project View. Every change goes through ETasks or EProjects,
// so that it is journalled.
#include "frmMain/QuickFilter.h"
#include "frmMain/frmMain.h"

#include "controls/Dialogs.h"
#include "controls/FieldLink.h"
#include "controls/TreeComboBox.h"
#include "dm/Rights.h"
#include "dm/TaskCommands.h"
#include "dm/TreePlaces.h"
#include "engine/EngineError.h"
#include "frmDelete/frmDelete.h"
#include "frmMain/ProjectInfoPage.h"
#include "frmMain/TaskInfoPage.h"
#include "frmProjects/frmProjects.h"
#include "frmScratchPad/frmScratchPad.h"
#include "frmUsers/frmUsers.h"

#include <QLineEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

using controls::DropPosition;
using controls::NodeId;
using controls::NoNode;

void TMain::buildCommands() {
    TaskTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TaskTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_menus->popup(TaskTree->viewport()->mapToGlobal(pos)); });
    // A node held over a collapsed branch for a second opens it.
    TaskTree->setAutoExpandDelay(1000);
    TaskTree->dragAllowed = [this](NodeId node) { return TaskTreeDragAllowed(node); };
    TaskTree->dragOver = [this](NodeId node, NodeId target, DropPosition where) {
        return TaskTreeDragOver(node, target, where);
    };
    TaskTree->dragDrop = [this](NodeId node, NodeId target, DropPosition where) {
        TaskTreeDragDrop(node, target, where);
    };
}

void TMain::runCommand(MainMenus::Command command) {
    using C = MainMenus::Command;
    // A new row has no title the quick filter could keep: it would vanish as it is made.
    if (command == C::InsertTask || command == C::AddProject || command == C::CreateNewPredecessor ||
        command == C::CreateNewSuccessor)
        m_quickFilter->clear();
    switch (command) {
    case C::Print:
        return Print1Click();
    case C::Export:
        return Export1Click();
    case C::ExportCalendar:
        return ExportCalendar1Click();
    case C::Exit:
        return Exit1Click();
    case C::Refresh:
        return Refresh1Click();
    case C::Sort:
        return Sort1Click();
    case C::SaveCurrentViewAs:
        return SaveCurrentViewAs1Click();
    case C::Projects:
        return Projects1Click();
    case C::ProjectScratchpad:
        return ProjectScratchpad1Click();
    case C::Users:
        if (postOrReport(m_dm.ETasks) && postOrReport(m_dm.EProjects))
            UserForm->Users1Click();
        return;
    case C::DeleteOldTasks:
        if (postOrReport(m_dm.ETasks) && postOrReport(m_dm.EProjects))
            DeleteForm->DeleteOldTasks1Click();
        return;
    case C::Help:
        return VorrelHelp1Click();
    case C::Forums:
        return VorrelForums1Click();
    case C::About:
        return AboutVorrel1Click();
    case C::InsertTask:
        return InsertTask1Click();
    case C::DeleteTask:
        return DeleteTask1Click();
    case C::AddProject:
        return AddProject2Click();
    case C::DeleteProject:
        return DeleteProject2Click();
    case C::FindTasks:
        return FindTasks1Click();
    case C::ExpandAll:
        return ExpandAll1Click();
    case C::AssignPredecessor:
        return AssignPredecessorClick();
    case C::CreateNewPredecessor:
        return CreateNewPredecessorClick();
    case C::AssignSuccessor:
        return AssignSuccessorClick();
    case C::CreateNewSuccessor:
        return CreateNewSuccessorClick();
    case C::CopyProjectToScratchpad:
        return CopyProjecttoProjectScratchPad1Click();
    }
}

MainMenus::Facts TMain::menuFacts() const {
    MainMenus::Facts facts;
    facts.projectView = TabControl1->currentIndex() == 1;
    const NodeId node = TaskTree->focusedNode();
    if (node == NoNode)
        return facts;
    const TaskNodeData& r = TaskStore->record(node);
    facts.node = r.isTask()      ? MainMenus::Node::Task
                 : r.isProject() ? MainMenus::Node::Project
                                 : MainMenus::Node::Unassigned;
    facts.first = node == TaskStore->firstNode();
    return facts;
}

// What the menus offer, as the start found the right; the data module reads the right again from
// the database when a project change is stored.
bool TMain::projectAdmin() const {
    return m_menus->projectAdmin();
}

bool TMain::onTaskRow(NodeId node) const {
    const engine::TableDataset& tasks = m_dm.ETasks;
    if (node == NoNode || !TaskStore->record(node).isTask() || !tasks.active() || !tasks.hasRecord())
        return false;
    // The node an insert added stands for the row being inserted.
    if (tasks.state() == engine::DatasetState::Insert)
        return TaskStore->record(node).ID == 0;
    return tasks.fieldByName(QStringLiteral("ID")).asInteger() == TaskStore->record(node).ID;
}

bool TMain::onProjectRow(NodeId node) const {
    const engine::TableDataset& projects = m_dm.EProjects;
    if (node == NoNode || !TaskStore->record(node).isProject() || !projects.active() || !projects.hasRecord())
        return false;
    const engine::Field& id = projects.fieldByName(QStringLiteral("ID"));
    return (id.isNull() ? 0 : id.asInteger()) == TaskStore->record(node).Project;
}

bool TMain::storeChange(engine::TableDataset& ds, const std::function<TaskCommands::Outcome()>& command) {
    const bool wasEditing = ds.editing();
    TaskCommands::Outcome outcome = TaskCommands::Outcome::Refused;
    try {
        outcome = command();
    } catch (const engine::EngineError& e) {
        showMessage(e.message(), Rights::isRefusal(e) ? MessageKind::Warning : MessageKind::Error);
    }
    updateNavigators();
    if (outcome == TaskCommands::Outcome::Done)
        return true;
    // The user's own edit is still open: the panel and the node show it again.
    if (wasEditing) {
        (&ds == &m_dm.ETasks ? m_taskInfo->links() : m_projectInfo->links()).refreshAll();
        SynchNode();
    }
    return false;
}

bool TMain::projectAdminOrTell() {
    try {
        // As stored now: another administrator may have changed the right since the start.
        if (Rights::holds(m_dm.EDBDatabase1, m_dm.CurrentUserID, Right::ProjectAdmin))
            return true;
    } catch (const engine::EngineError& e) {
        showMessage(e.message(), MessageKind::Error);
        return false;
    }
    showMessage(Rights::refusalText(Right::ProjectAdmin), MessageKind::Warning);
    return false;
}

void TMain::Projects1Click() {
    if (!projectAdminOrTell())
        return;
    // A change left open here is stored first: the window may move the project record.
    if (!postOrReport(m_dm.ETasks) || !postOrReport(m_dm.EProjects))
        return;
    ProjectForm->show();
    ProjectForm->raise();
    ProjectForm->activateWindow();
}

void TMain::InsertTask1Click() {
    engine::TableDataset& tasks = m_dm.ETasks;
    if (tasks.state() == engine::DatasetState::Insert)
        return;
    // As if the focus moved: an edit in progress is saved first, or the insert does not begin.
    if (!postOrReport(tasks) || !postOrReport(m_dm.EProjects))
        return;
    const bool projectView = TabControl1->currentIndex() == 1;
    const NodeId focused = TaskTree->focusedNode();
    InsertAnchor = focused;
    NoTask->setCurrentIndex(1);
    try {
        tasks.insert();
    } catch (const engine::EngineError& e) {
        showMessage(e.message(), MessageKind::Error);
    }
    if (tasks.state() != engine::DatasetState::Insert) {
        InsertAnchor = NoNode;
        showDetailPages(focused);
        return;
    }
    // The new node stays where it is put until the next load sorts the tree again.
    TaskStore->setAutoSort(false);
    if (projectView && InsertAnchor == NoNode)
        InsertAnchor = TaskStore->firstNode();
    const NodeId node = AddNewTaskNode(*TaskStore, InsertAnchor);
    TaskStore->record(node).ID = 0;
    if (const qint32 project = ProjectOfPlace(*TaskStore, node); projectView && project != -1) {
        tasks.fieldByName(QStringLiteral("Project")).setValue(project);
        m_taskInfo->links().find(QStringLiteral("Project"))->refresh();
    }
    TaskTree->setFocusedNode(node, 0);
    SynchNode();
}

void TMain::DeleteTask1Click() {
    const NodeId node = TaskTree->focusedNode();
    // The row must be this node's: a task removed elsewhere leaves the table on another one.
    if (!onTaskRow(node))
        return;
    if (controls::Dialogs::ask(QStringLiteral("Delete Task?"), {controls::Button::Yes, controls::Button::No},
                               controls::MsgKind::Confirmation, this) != controls::Button::Yes)
        return;
    NodeId next = TaskStore->nextNode(node);
    if (next == NoNode)
        next = TaskStore->previousNode(node);
    const qint64 id = TaskStore->record(node).ID;
    if (!storeChange(m_dm.ETasks, [&] { return TaskCommands::markDeleted(m_dm.ETasks, id); })) {
        TaskTree->setFocus();
        return;
    }
    const bool seen = TaskStore->isVisible(node);
    // The next node takes the focus first, so that the view never passes it to any other.
    if (next != NoNode)
        TaskTree->setFocusedNode(next, -1,
                                 seen ? controls::Reveal::ExpandParents : controls::Reveal::KeepCollapsed);
    TaskStore->removeNode(node);
    if (next == NoNode)
        TaskTreeFocusChanged(NoNode, 0);
    TaskTree->setFocus();
}

void TMain::AddProject2Click() {
    if (TabControl1->currentIndex() != 1 || !projectAdmin())
        return;
    engine::TableDataset& projects = m_dm.EProjects;
    if (m_dm.ETasks.state() == engine::DatasetState::Insert)
        return;
    if (!postOrReport(m_dm.ETasks) || !postOrReport(projects))
        return;
    const NodeId focused = TaskTree->focusedNode();
    InsertAnchor = focused;
    try {
        projects.insert();
    } catch (const engine::EngineError& e) {
        showMessage(e.message(), MessageKind::Error);
    }
    if (projects.state() != engine::DatasetState::Insert) {
        InsertAnchor = NoNode;
        return;
    }
    TaskStore->setAutoSort(false);
    if (InsertAnchor == NoNode)
        InsertAnchor = TaskStore->firstNode();
    const NodeId node = AddNewProjectNode(*TaskStore, focused);
    const qint32 parentProject = ProjectOfPlace(*TaskStore, node);
    projects.fieldByName(QStringLiteral("Parent")).setValue(parentProject);
    // Its Project stays 0 until the row has an id.
    TaskNodeData& r = TaskStore->record(node);
    r.ID = -1;
    r.Title = QStringLiteral("(new project)");
    r.setProjectParent(parentProject);
    TaskTree->setFocusedNode(node, 0);
    TaskStore->nodeChanged(node);
    m_projectInfo->refresh();
    NoTask->setCurrentIndex(2);
    ProjectPages->setCurrentIndex(0);
    m_projectInfo->focusTitle();
}

void TMain::DeleteProject2Click() {
    if (TabControl1->currentIndex() != 1 || !projectAdmin())
        return;
    const NodeId node = TaskTree->focusedNode();
    if (node == TaskStore->firstNode() || !onProjectRow(node))
        return;
    const NodeId previous = TaskStore->previousNode(node);
    engine::TableDataset& projects = m_dm.EProjects;
    try {
        // A project not stored yet is only given up.
        projects.remove();
    } catch (const engine::EngineError& e) {
        showMessage(e.message(), Rights::isRefusal(e) ? MessageKind::Warning : MessageKind::Error);
        return;
    }
    // An edit of the project in progress went with its row.
    setProjectHistoryComment(false);
    if (previous != NoNode && TaskStore->isValid(previous))
        TaskTree->setFocusedNode(previous, -1);
    reloadProjectChoices();
    LoadTaskList();
}

void TMain::ExpandAll1Click() {
    const NodeId node = TaskTree->focusedNode();
    if (node != NoNode)
        TaskStore->expandAll(node);
}

void TMain::CopyProjecttoProjectScratchPad1Click() {
    const NodeId node = TaskTree->focusedNode();
    if (node == NoNode || !TaskStore->record(node).isProject())
        return;
    copyProjectToScratchpad(TaskStore->record(node).Project);
}

void TMain::copyProjectToScratchpad(qint64 projectId) {
    // The scratchpad checks the user's right to maintain projects itself, as it runs.
    ScratchPad->CopyProjectToScratchpad(projectId);
}

void TMain::ProjectScratchpad1Click() {
    if (!projectAdminOrTell())
        return;
    ScratchPad->OpenEmpty();
}

bool TMain::TaskTreeDragAllowed(NodeId node) const {
    // The rows follow the focused node, and only that node's row can be stored.
    if (TabControl1->currentIndex() != 1 || node == NoNode || node != TaskTree->focusedNode() ||
        node == TaskStore->firstNode())
        return false;
    return TaskStore->record(node).isTask() || projectAdmin();
}

bool TMain::TaskTreeDragOver(NodeId node, NodeId target, DropPosition) const {
    if (!TaskTreeDragAllowed(node) || target == NoNode || target == node)
        return false;
    if (!TaskStore->record(node).isTask() && target == TaskStore->firstNode())
        return false;
    // A project cannot go under itself or its descendants.
    return !TaskStore->isAncestor(node, target);
}

void TMain::TaskTreeDragDrop(NodeId node, NodeId target, DropPosition where) {
    if (!TaskTreeDragOver(node, target, where))
        return;
    const bool task = TaskStore->record(node).isTask();
    const TreeDrop place = DropPlace(*TaskStore, node, target, where);
    const qint32 owner = place.owner;
    // Stored first: the node moves only when the database has taken the change.
    if (task) {
        const qint64 id = TaskStore->record(node).ID;
        if (!onTaskRow(node) ||
            !storeChange(m_dm.ETasks, [&] { return TaskCommands::moveToProject(m_dm.ETasks, id, owner); }))
            return;
        // The panel shows the stored row now, its project's title too.
        SynchNode();
        TaskNodeData& r = TaskStore->record(node);
        r.Project = owner;
        if (owner == -1)
            r.ProjectTitle.clear();
    } else {
        const qint64 id = TaskStore->record(node).Project;
        if (!onProjectRow(node) || !storeChange(m_dm.EProjects, [&] {
                return TaskCommands::moveProject(m_dm.EProjects, id, owner);
            }))
            return;
        TaskStore->record(node).setProjectParent(owner);
    }
    TaskStore->setAutoSort(false);
    MoveToPlace(*TaskStore, node, place);
    TaskStore->nodeChanged(node);
    // The moved node keeps the focus, and its new parents open to show it.
    TaskTree->setFocusedNode(node, -1);
}
