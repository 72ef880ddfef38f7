#pragma once

#include "dm/ProjectTree.h"
#include "dm/TaskList.h"

// Where the commands of the task tree put a new or dragged node, and what its row belongs to by
// that place. A node stays where it is put until the next load sorts the tree again.

// A new node before the first child of parent (NoNode: the top), or its only child.
controls::NodeId AddFirstChild(controls::TreeGridModel& store, controls::NodeId parent);

// The node of a new task, placed by the node the command started from: above a task; first under
// a project or "Unassigned Tasks"; first at the top when there is none.
controls::NodeId AddNewTaskNode(TaskTreeStore& store, controls::NodeId from);
// The node of a new project: below a project or "Unassigned Tasks", below the project holding a
// task, otherwise last at the top.
controls::NodeId AddNewProjectNode(TaskTreeStore& store, controls::NodeId from);
// The project a new task or project belongs to where its node went: that of the project node above
// it, -1 at the top or under "Unassigned Tasks".
qint32 ProjectOfPlace(const TaskTreeStore& store, controls::NodeId node);

// Where a node dropped on the task tree goes: inside parent before a sibling, or last when there
// is none; and the project its row then belongs to (a task's Project, a project's Parent).
struct TreeDrop {
    qint32 owner = -1;
    controls::NodeId parent = controls::NoNode;
    controls::NodeId before = controls::NoNode;
};
// Above the target: beside it, in the target's project. On or below: first in a project target,
// after a task target, in the target's project. Tasks without a project stay in "Unassigned Tasks"
// and top-level projects at the top after it, as a load puts them.
TreeDrop DropPlace(const TaskTreeStore& store, controls::NodeId node, controls::NodeId target,
                   controls::DropPosition where);
void MoveToPlace(TaskTreeStore& store, controls::NodeId node, const TreeDrop& place);

// The node of a new project in the project window: above the focused node, or (asChild) first
// under it; first at the top without a focus.
controls::NodeId AddProjectWindowNode(ProjectTreeStore& store, controls::NodeId focused, bool asChild);
// The parent a new project takes from where its node went in the project window; -1 at the top.
qint32 ProjectWindowParentOf(const ProjectTreeStore& store, controls::NodeId node);
