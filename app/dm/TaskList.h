#pragma once

#include "treemodel/TreeGridModel.h"
#include "dm/TaskNodeData.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class Tdm1;

// The task tree's node store. The sort keys of a load are kept in one arena rather than one
// allocation per task; a load empties the arena after it has removed the nodes that used it.
class TaskTreeStore : public controls::TreeGridStore<TaskNodeData> {
  public:
    using TreeGridStore::TreeGridStore;

    // Room for a key of up to length characters; commit() then takes what was written.
    QChar* keySpace(int length);
    QString commitKey(QChar* start, int length);
    void clearKeys();

  private:
    static constexpr int kBlock = 1 << 16;
    std::vector<std::unique_ptr<QChar[]>> m_blocks;
    int m_used = 0;
};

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

// The four-character state of a row of the predecessor and successor lists: 'O' when the task is
// due on or before today (else a blank), the letters of its PS and SS values (2 'C', 1 'I',
// anything else 'N'), and its status digit.
QString CessorStat(const QVariant& due, const QVariant& ps, const QVariant& ss, const QVariant& status,
                   const QDate& today);

// The tasks that may be linked to the current task: those of the filters, except the task itself and
// those linked to it either way; in the order titleOrder (an ORDER BY term) gives, or none when empty.
QString CessorLookupQueryText(qint64 current, const TaskFilters& filters, const QString& titleOrder);

// The first node in tree order holding task id, or NoNode.
controls::NodeId FindTaskNode(const TaskTreeStore& tree, qint64 id);
// The first project node for the project id, searched from the second root node on.
controls::NodeId FindProjectNode(const TaskTreeStore& tree, qint32 projectId);
