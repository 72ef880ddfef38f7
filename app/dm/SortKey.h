#pragma once

#include "dm/TaskNodeData.h"

#include <QString>
#include <QStringList>

// The order of the task tree. Every task gets a text key once, when the tree is loaded; the tree is
// then sorted by plain code-by-code comparison of those keys.

// The key of one task for the given sort list. Each entry is "Name=Y" (descending) or "Name=N"
// (ascending; anything but exactly "Y" is ascending); names other than SortFieldNames() add nothing.
QString SortStr(const QStringList& sortFieldList, const QString& title, int priority, int status,
                const QString& assignedName, double due, double dateComplete, double estComplDate);

// Changes only a..z to A..Z; the SortKey field holds the key in this form.
QString UpperSortKey(const QString& key);

// Negative when a comes before b. The "Unassigned Tasks" node comes first, then the projects by title,
// then the tasks by their SortKey fields.
int CompareTaskNodes(const TaskNodeData& a, const TaskNodeData& b);

// {"Priority=N", "Title=N"}
QStringList DefaultSortFieldList();
// The names a sort list may use, in the order the sort settings offer them.
QStringList SortFieldNames();
