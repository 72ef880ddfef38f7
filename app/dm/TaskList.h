#pragma once

#include "controls/TreeGridModel.h"
#include "dm/TaskNodeData.h"

#include <QList>
#include <QStringList>

class Tdm1;

using TaskTreeStore = controls::TreeGridStore<TaskNodeData>;

// The three filter lists; an empty list puts no restriction on its column.
struct TaskFilters {
    QList<qint64> users;
    QList<qint64> statuses;
    QList<qint64> projects;
};

struct TaskListCounts {
    int tasks = 0;
    int projects = 0; // distinct projects holding loaded tasks; ancestors shown for them are not counted
};

// The text of the task query for the filters, line by line as the database receives it.
QString TaskQueryText(const TaskFilters& filters);

// Rebuilds the task tree from the database: flat (To-Do View) or grouped under the project
// hierarchy with "Unassigned Tasks" first (Project View), sorted, with the projects of
// expandedProjects expanded again. Dependency letters and project ancestors are read with a few
// set-based queries, not per task. Messages about missing projects go to the data module's host.
TaskListCounts BuildTaskTree(Tdm1& dm, TaskTreeStore& tree, bool projectView, const TaskFilters& filters,
                             const QStringList& sortFieldList, const QList<qint32>& expandedProjects);

// A task's predecessor and successor letters from the database.
void CalcDependencyState(Tdm1& dm, TaskNodeData& node);

// The first node in tree order holding task id, or NoNode.
controls::NodeId FindTaskNode(const TaskTreeStore& tree, qint64 id);
// The first project node for the project id, searched from the second root node on.
controls::NodeId FindProjectNode(const TaskTreeStore& tree, qint32 projectId);
