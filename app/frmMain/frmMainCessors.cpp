// The dependency commands of the main window: linking existing tasks through "Select Task",
// creating a linked task in one step, removing a link and going to a linked task.
#include "frmMain/frmMain.h"

#include "controls/Dialogs.h"
#include "controls/FieldLink.h"
#include "dm/Dependencies.h"
#include "dm/Rights.h"
#include "dm/TreePlaces.h"
#include "engine/EngineError.h"
#include "frmTaskLookup/frmTaskLookup.h"
#include "widgets/RowsModel.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

using controls::NodeId;
using controls::NoNode;

namespace {
qint64 currentTaskId(const engine::TableDataset& tasks) {
    return tasks.active() && tasks.hasRecord() ? tasks.fieldByName(QStringLiteral("ID")).asInteger() : -1;
}
} // namespace

void TMain::AssignPredecessorClick() {
    openCessorLookup(QLatin1Char('P'));
}

void TMain::AssignSuccessorClick() {
    openCessorLookup(QLatin1Char('S'));
}

void TMain::CreateNewPredecessorClick() {
    createCessor(true);
}

void TMain::CreateNewSuccessorClick() {
    createCessor(false);
}

void TMain::RemovePredecessorClick() {
    removeCessor(true);
}

void TMain::RemoveSuccessorClick() {
    removeCessor(false);
}

void TMain::PredGridDblClick(int row) {
    gotoCessor(true, row);
}

void TMain::SuccGridDblClick(int row) {
    gotoCessor(false, row);
}

void TMain::enableRemoveButton(bool predecessors, bool enabled) {
    (predecessors ? RemovePredecessor : RemoveSuccessor)->setEnabled(enabled);
}

void TMain::recalcTaskNode(qint64 id) {
    const NodeId node = FindNode(false, id);
    if (node == NoNode)
        return;
    CalcDependencyState(m_dm, TaskStore->record(node));
    TaskStore->nodeChanged(node);
}

void TMain::openCessorLookup(QChar mode) {
    // A pending edit is saved first: a new task needs its id before anything can be linked to it.
    if (!postOrReport(m_dm.ETasks))
        return;
    const qint64 current = currentTaskId(m_dm.ETasks);
    if (current < 0)
        return;
    try {
        SelectCessor->execute(mode, current, {userFilter(), statusFilter(), projectFilter()});
    } catch (const engine::EngineError& e) {
        showMessage(e.message(), MessageKind::Error);
    }
}

bool TMain::linkCessor(QChar mode, qint64 other) {
    const qint64 current = currentTaskId(m_dm.ETasks);
    if (current < 0)
        return false;
    const Dependencies::Side side =
        mode == QLatin1Char('S') ? Dependencies::Side::Successor : Dependencies::Side::Predecessor;
    try {
        Dependencies::link(m_dm.EDBDatabase1, current, other, side);
        m_dm.DBFTasksAfterScroll(m_dm.ETasks);
        recalcTaskNode(other);
        recalcTaskNode(current);
    } catch (const engine::EngineError& e) {
        // A link that exists already is refused by the table's key; nothing is reloaded.
        showMessage(e.message(), MessageKind::Error);
        return false;
    }
    return true;
}

void TMain::createCessor(bool predecessor) {
    engine::TableDataset& tasks = m_dm.ETasks;
    if (!postOrReport(tasks))
        return;
    const qint64 current = currentTaskId(m_dm.ETasks);
    if (current < 0)
        return;
    const Dependencies::Side side = predecessor ? Dependencies::Side::Predecessor : Dependencies::Side::Successor;
    const QString title = Dependencies::linkedTaskTitle(side, tasks.fieldByName(QStringLiteral("Title")));

    // The new node goes where "Insert Task" would put it, and stays there until the next load.
    NodeId focused = TaskTree->focusedNode();
    TaskStore->setAutoSort(false);
    if (focused == NoNode && TabControl1->currentIndex() == 1)
        focused = TaskStore->firstNode();
    const NodeId added = AddNewTaskNode(*TaskStore, focused);
    // A task node that holds no stored task yet: cancelling the insert removes it again.
    TaskStore->record(added).ID = 0;

    try {
        // Inserting first, so that focusing the new node does not look for its row.
        tasks.insert();
        tasks.fieldByName(QStringLiteral("Title")).setValue(title);
        // The node is filled from the panel after the post: the panel must show the title.
        m_taskLinks->find(Title)->refresh();
    } catch (const engine::EngineError& e) {
        showMessage(e.message(), MessageKind::Error);
        if (tasks.state() != engine::DatasetState::Insert)
            TaskStore->removeNode(added);
        return;
    }
    TaskTree->setFocusedNode(added, 0);
    // Stored and journalled as an insert together with its link; the after-post step fills the
    // node from the panel.
    qint64 created = -1;
    try {
        created = Dependencies::postLinked(tasks, current, side);
    } catch (const engine::EngineError& e) {
        showMessage(e.message(), Rights::isRefusal(e) ? MessageKind::Warning : MessageKind::Error);
    }
    updateNavigators();
    if (created < 0) {
        // Neither the task nor its link was stored: the command is given up as a whole and the
        // current task is focused again.
        InsertAnchor = FindNode(false, current);
        cancelOrReport(tasks);
        InsertAnchor = NoNode;
        return;
    }
    SynchNode();
    try {
        recalcTaskNode(current);
        recalcTaskNode(created);
    } catch (const engine::EngineError& e) {
        showMessage(e.message(), MessageKind::Error);
    }
    // The user types the real title at once.
    NoTask->setCurrentIndex(1);
    TaskDetails->setCurrentIndex(0);
    Title->setFocus();
    Title->selectAll();
}

void TMain::removeCessor(bool predecessor) {
    QTableView* grid = predecessor ? PredGrid : SuccGrid;
    const RowsModel* rows = predecessor ? m_predRows : m_succRows;
    const int row = grid->currentIndex().row();
    if (row < 0 || row >= rows->rowCount())
        return;
    // Read before anything reloads the list.
    const qint64 task = rows->value(row, QStringLiteral("TaskID")).toLongLong();
    const qint64 pred = rows->value(row, QStringLiteral("PredecessorID")).toLongLong();
    const qint64 other = predecessor ? pred : task;
    if (!postOrReport(m_dm.ETasks))
        return;
    try {
        Dependencies::unlink(m_dm.EDBDatabase1, task, pred);
        m_dm.DBFTasksAfterScroll(m_dm.ETasks);
        recalcTaskNode(other);
        recalcTaskNode(predecessor ? task : pred);
    } catch (const engine::EngineError& e) {
        showMessage(e.message(), MessageKind::Error);
    }
}

void TMain::gotoCessor(bool predecessor, int row) {
    const RowsModel* rows = predecessor ? m_predRows : m_succRows;
    if (row < 0 || row >= rows->rowCount())
        return;
    const qint64 other =
        rows->value(row, predecessor ? QStringLiteral("PredecessorID") : QStringLiteral("TaskID"))
            .toLongLong();
    if (!postOrReport(m_dm.ETasks))
        return;
    if (FindNode(true, other) == NoNode)
        controls::Dialogs::message(predecessor ? QStringLiteral("Predecessor not currently visible.")
                                               : QStringLiteral("Successor is not currently visible."),
                                   controls::MsgKind::Information, this);
}
