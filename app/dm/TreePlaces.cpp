/*
 * Places new and dropped nodes in the task and project trees by asking the store to insert, add or
 * move next to a chosen node, and reads a new node's owning project off its parent's record.
 */
#include "dm/TreePlaces.h"

using controls::DropPosition;
using controls::NodeId;
using controls::NoNode;

NodeId AddFirstChild(controls::TreeGridModel& store, NodeId parent) {
    return store.childCount(parent) > 0 ? store.insertNode(store.childAt(parent, 0), DropPosition::Above)
                                        : store.addChild(parent);
}

NodeId AddNewTaskNode(TaskTreeStore& store, NodeId from) {
    // Above a task; when from is NoNode or not a task, the new node goes first inside it.
    if (from != NoNode && store.record(from).isTask())
        return store.insertNode(from, DropPosition::Above);
    return AddFirstChild(store, from);
}

NodeId AddNewProjectNode(TaskTreeStore& store, NodeId from) {
    if (from == NoNode)
        return store.addChild(NoNode);
    if (!store.record(from).isTask())
        return store.insertNode(from, DropPosition::Below);
    // From a task, the new project goes below the node holding it, or last at the top when the
    // task has no parent.
    const NodeId holder = store.parentOf(from);
    return holder != NoNode ? store.insertNode(holder, DropPosition::Below) : store.addChild(NoNode);
}

qint32 ProjectOfPlace(const TaskTreeStore& store, NodeId node) {
    const NodeId parent = store.parentOf(node);
    return parent == NoNode ? -1 : store.record(parent).Project;
}

namespace {
TreeDrop firstChildOf(const TaskTreeStore& store, NodeId parent, qint32 owner) {
    return {owner, parent, store.childAt(parent, 0)};
}

TreeDrop after(const TaskTreeStore& store, NodeId sibling, qint32 owner) {
    const NodeId parent = store.parentOf(sibling);
    return {owner, parent, store.childAt(parent, store.rowOf(sibling) + 1)};
}
} // namespace

TreeDrop DropPlace(const TaskTreeStore& store, NodeId node, NodeId target, DropPosition where) {
    const TaskNodeData& t = store.record(target);
    TreeDrop place;
    // Above: the owner is a task target's Project or a project target's projectParent(). On or
    // below: after a task target, or first inside a project target.
    if (where == DropPosition::Above)
        place = {t.isTask() ? t.Project : t.projectParent(), store.parentOf(target), target};
    else
        place = t.isTask() ? after(store, target, t.Project) : firstChildOf(store, target, t.Project);
    // store.firstNode() is taken as the unassigned node: a task that would land at the top goes
    // first inside it, and a project that would land inside it goes right after it.
    const NodeId unassigned = store.firstNode();
    const bool task = store.record(node).isTask();
    if (task && place.parent == NoNode)
        return firstChildOf(store, unassigned, place.owner);
    if (!task && place.parent == unassigned)
        return after(store, unassigned, place.owner);
    return place;
}

void MoveToPlace(TaskTreeStore& store, NodeId node, const TreeDrop& place) {
    // With no sibling to go before, the node is dropped On its parent and ends last.
    if (place.before != NoNode)
        store.moveNode(node, place.before, DropPosition::Above);
    else
        store.moveNode(node, place.parent, DropPosition::On);
}

NodeId AddProjectWindowNode(ProjectTreeStore& store, NodeId focused, bool asChild) {
    if (focused != NoNode && !asChild)
        return store.insertNode(focused, DropPosition::Above);
    return AddFirstChild(store, focused);
}

qint32 ProjectWindowParentOf(const ProjectTreeStore& store, NodeId node) {
    const NodeId parent = store.parentOf(node);
    return parent == NoNode ? -1 : qint32(store.record(parent).ID);
}
