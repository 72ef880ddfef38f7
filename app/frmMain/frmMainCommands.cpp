// The commands that change which tasks and projects the tree holds, or where: insert and delete a
// task, add and delete a project, expand a branch, and moving nodes by dragging them in the
// Project View. Every change goes through ETasks or EProjects, so that it is journalled.
#include "frmMain/frmMain.h"

#include "controls/Dialogs.h"
#include "controls/FieldLink.h"
#include "controls/TreeComboBox.h"
#include "dm/Rights.h"
#include "dm/TreePlaces.h"
#include "engine/EngineError.h"
#include "frmProjects/frmProjects.h"
#include "frmScratchPad/frmScratchPad.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

using controls::DropPosition;
using controls::NodeId;
using controls::NoNode;

namespace {
QAction* command(QMenu* menu, const QString& text, const char* name, const QKeySequence& keys = {}) {
    QAction* a = menu->addAction(text);
    a->setObjectName(QLatin1String(name));
    a->setShortcut(keys);
    return a;
}
} // namespace

void TMain::buildCommands() {
    InsertTask1 = command(Edit1, QStringLiteral("&Insert Task"), "InsertTask1", QKeySequence(Qt::Key_Insert));
    DeleteTask1 = command(Edit1, QStringLiteral("&Delete Task"), "DeleteTask1",
                          QKeySequence(Qt::CTRL | Qt::Key_Delete));
    Edit1->addSeparator();
    AddProject2 = command(Edit1, QStringLiteral("Add Project"), "AddProject2");
    DeleteProject2 = command(Edit1, QStringLiteral("Delete Project"), "DeleteProject2");
    connect(Edit1, &QMenu::aboutToShow, this, &TMain::Edit1Click);
    connect(InsertTask1, &QAction::triggered, this, &TMain::InsertTask1Click);
    connect(DeleteTask1, &QAction::triggered, this, &TMain::DeleteTask1Click);
    connect(AddProject2, &QAction::triggered, this, &TMain::AddProject2Click);
    connect(DeleteProject2, &QAction::triggered, this, &TMain::DeleteProject2Click);

    // The popup's shortcuts are shown for reference; the keys themselves act through "&Edit", so
    // that one key never names two enabled commands of the window.
    TaskMenu = new QMenu(this);
    TaskMenu->setObjectName(QStringLiteral("TaskMenu"));
    AddTask1 = command(TaskMenu, QStringLiteral("Add Task"), "AddTask1", InsertTask1->shortcut());
    DeleteTask2 = command(TaskMenu, QStringLiteral("Delete Task"), "DeleteTask2", DeleteTask1->shortcut());
    TaskMenu->addSeparator();
    AddProject1 = command(TaskMenu, QStringLiteral("Add Project"), "AddProject1");
    DeleteProject1 = command(TaskMenu, QStringLiteral("Delete Project"), "DeleteProject1");
    TaskMenu->addSeparator();
    ExpandAll1 = command(TaskMenu, QStringLiteral("Expand All"), "ExpandAll1");
    TaskMenu->addSeparator();
    AssignPredecessorTask1 =
        command(TaskMenu, QStringLiteral("Assign Predecessor Task"), "AssignPredecessorTask1");
    CreateNewPredecessorTask1 =
        command(TaskMenu, QStringLiteral("Create New PredecessorTask"), "CreateNewPredecessorTask1");
    TaskMenu->addSeparator();
    AssignSuccessorTask1 = command(TaskMenu, QStringLiteral("Assign Successor Task"), "AssignSuccessorTask1");
    CreateNewSuccessorTask1 =
        command(TaskMenu, QStringLiteral("Create New Successor Task"), "CreateNewSuccessorTask1");
    TaskMenu->addSeparator();
    CopyProjecttoProjectScratchPad1 = command(TaskMenu, QStringLiteral("Copy Project to Project ScratchPad"),
                                              "CopyProjecttoProjectScratchPad1");
    CopyProjecttoProjectScratchPad1->setEnabled(false);
    connect(CopyProjecttoProjectScratchPad1, &QAction::triggered, this,
            &TMain::CopyProjecttoProjectScratchPad1Click);
    connect(TaskMenu, &QMenu::aboutToShow, this, &TMain::TaskMenuPopup);
    connect(AddTask1, &QAction::triggered, this, &TMain::InsertTask1Click);
    connect(DeleteTask2, &QAction::triggered, this, &TMain::DeleteTask1Click);
    connect(AddProject1, &QAction::triggered, this, &TMain::AddProject2Click);
    connect(DeleteProject1, &QAction::triggered, this, &TMain::DeleteProject2Click);
    connect(ExpandAll1, &QAction::triggered, this, &TMain::ExpandAll1Click);
    connect(AssignPredecessorTask1, &QAction::triggered, this, &TMain::AssignPredecessorClick);
    connect(CreateNewPredecessorTask1, &QAction::triggered, this, &TMain::CreateNewPredecessorClick);
    connect(AssignSuccessorTask1, &QAction::triggered, this, &TMain::AssignSuccessorClick);
    connect(CreateNewSuccessorTask1, &QAction::triggered, this, &TMain::CreateNewSuccessorClick);

    TaskTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TaskTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { TaskMenu->popup(TaskTree->viewport()->mapToGlobal(pos)); });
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

// What the menus offer, as the start found the right; the data module reads the right again from
// the database when a project change is stored.
bool TMain::projectAdmin() const {
    return Projects2->menuAction()->isVisible();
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

bool TMain::storeField(engine::TableDataset& ds, const QString& field, const QVariant& value) {
    const bool wasEditing = ds.editing();
    if (!wasEditing) {
        try {
            ds.edit();
        } catch (const engine::EngineError& e) {
            showMessage(e.message(), MessageKind::Error);
            return false;
        }
        // Refused (a row locked by another user); the data module has said why.
        if (!ds.editing())
            return false;
    }
    controls::FieldLinks& links = &ds == &m_dm.ETasks ? *m_taskLinks : *m_projectLinks;
    engine::Field& f = ds.fieldByName(field);
    const QVariant old = f.value();
    f.setValue(value);
    // The node is filled from the panel after the post: the panel must show the new value.
    links.refreshAll();
    if (postOrReport(ds))
        return true;
    // Nothing was stored. What the user had typed before stays; the command's own change goes.
    if (wasEditing) {
        f.setValue(old);
        links.refreshAll();
        SynchNode();
    } else {
        cancelOrReport(ds);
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
        m_taskLinks->find(Project)->refresh();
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
    // A deleted task keeps its row, with status 0 and a 'D' journal row.
    if (!storeField(m_dm.ETasks, QStringLiteral("Status"), 0)) {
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
    m_projectLinks->refreshAll();
    NoTask->setCurrentIndex(2);
    ProjectPages->setCurrentIndex(0);
    ProjectTitle->setFocus();
    ProjectTitle->selectAll();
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

void TMain::Edit1Click() {
    const NodeId node = TaskTree->focusedNode();
    const bool projectView = TabControl1->currentIndex() == 1;
    const bool admin = projectAdmin();
    const bool task = node != NoNode && TaskStore->record(node).isTask();
    InsertTask1->setEnabled(true);
    DeleteTask1->setEnabled(task);
    AddProject2->setEnabled(projectView && admin);
    DeleteProject2->setEnabled(projectView && admin && node != NoNode && !task &&
                               node != TaskStore->firstNode());
}

void TMain::TaskMenuPopup() {
    const NodeId node = TaskTree->focusedNode();
    const bool projectView = TabControl1->currentIndex() == 1;
    const bool admin = projectAdmin();
    const bool task = node != NoNode && TaskStore->record(node).isTask();
    const bool group = node != NoNode && !task;
    AddTask1->setEnabled(true);
    DeleteTask2->setEnabled(task);
    AddProject1->setEnabled(projectView && admin);
    DeleteProject1->setEnabled(projectView && admin && group && node != TaskStore->firstNode());
    ExpandAll1->setEnabled(group);
    for (QAction* a :
         {AssignPredecessorTask1, CreateNewPredecessorTask1, AssignSuccessorTask1, CreateNewSuccessorTask1})
        a->setEnabled(task);
    // The scratchpad creates projects, so only project administrators copy one into it.
    CopyProjecttoProjectScratchPad1->setEnabled(admin && group && node != TaskStore->firstNode() &&
                                                TaskStore->record(node).isProject());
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
        if (!onTaskRow(node) || !storeField(m_dm.ETasks, QStringLiteral("Project"), owner))
            return;
        TaskNodeData& r = TaskStore->record(node);
        r.Project = owner;
        if (owner == -1)
            r.ProjectTitle.clear();
    } else {
        if (!onProjectRow(node) || !storeField(m_dm.EProjects, QStringLiteral("Parent"), owner))
            return;
        TaskStore->record(node).setProjectParent(owner);
    }
    TaskStore->setAutoSort(false);
    MoveToPlace(*TaskStore, node, place);
    TaskStore->nodeChanged(node);
    // The moved node keeps the focus, and its new parents open to show it.
    TaskTree->setFocusedNode(node, -1);
}
