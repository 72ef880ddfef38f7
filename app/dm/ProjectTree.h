#pragma once

#include "treemodel/TreeGridModel.h"

#include <QHash>
#include <QString>

#include <functional>
#include <vector>

class QSqlQuery;

// What a node of a project tree carries: the project's row, and its owner's name.
struct ProjectNodeData {
    qint64 ID = 0; // 0 for a new project not stored yet
    QString Title;
    qint32 Parent = -1;
    qint16 Status = 0;
    double StartDate = 0;
    double DueDate = 0;
    double DateComplete = 0;
    qint32 AssignedTo = -1;
    QString OwnerName; // the owner's display name; empty without an owner
};

using ProjectTreeStore = controls::TreeGridStore<ProjectNodeData>;

// The start of every read of projects for a tree, up to and including the FROM clause; a
// ProjectNodeData is read from each row by ProjectNodeFrom.
QString ProjectNodeColumns();
ProjectNodeData ProjectNodeFrom(const QSqlQuery& q);

// Appends a node for each row, in the order given, under its parent's node. A parent that is not
// among the nodes yet is fetched by ancestorRow (false: there is none) and added first, with its
// own missing ancestors, whatever its status. A row whose parents are missing or lead back to
// itself goes to the top level. nodeOf maps project ids to their nodes and is kept up to date.
void BuildProjectTree(ProjectTreeStore& store, const std::vector<ProjectNodeData>& rows,
                      const std::function<bool(qint64 id, ProjectNodeData* out)>& ancestorRow,
                      QHash<qint64, controls::NodeId>& nodeOf);
