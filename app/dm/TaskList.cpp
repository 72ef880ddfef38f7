#include "dm/TaskList.h"

#include "dm/SortKey.h"
#include "dm/dm.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

using controls::NodeId;
using controls::NoNode;

namespace {

QString joined(const QList<qint64>& ids) {
    QStringList parts;
    parts.reserve(ids.size());
    for (qint64 id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

// 'YYYY-MM-DD' to a date-time number without building a QDate for every cell.
double dateNumber(const QVariant& v) {
    if (v.isNull())
        return 0;
    const QString s = v.toString();
    if (s.size() < 10 || s.at(4) != QLatin1Char('-') || s.at(7) != QLatin1Char('-'))
        return 0;
    const int y = s.left(4).toInt(), m = s.mid(5, 2).toInt(), d = s.mid(8, 2).toInt();
    const QDate date(y, m, d);
    static const qint64 epoch = QDate(1899, 12, 30).toJulianDay();
    return date.isValid() ? double(date.toJulianDay() - epoch) : 0;
}

char letterFor(bool any, bool anyOpen) { return !any ? 'N' : (anyOpen ? 'I' : 'C'); }

// Letters of every task that has dependencies: a linked task that is missing counts for nothing,
// one of any status but 2 makes the letter 'I'.
QHash<qint64, char> dependencyLetters(Tdm1& dm, bool predecessors) {
    const QString sql = predecessors
                            ? QStringLiteral("SELECT TaskID, max(Tasks.Status <> 2) FROM Predecessors, Tasks "
                                             "WHERE Tasks.ID = PredecessorID GROUP BY TaskID")
                            : QStringLiteral("SELECT PredecessorID, max(Tasks.Status <> 2) FROM Predecessors, Tasks "
                                             "WHERE Tasks.ID = TaskID GROUP BY PredecessorID");
    QHash<qint64, char> letters;
    dm.EDBDatabase1.select(sql, {}, [&](const QSqlQuery& q) {
        letters.insert(q.value(0).toLongLong(), letterFor(true, q.value(1).toInt() != 0));
    });
    return letters;
}

struct ProjectRow {
    QString title;
    qint32 parent = -1;
};

} // namespace

QString TaskQueryText(const TaskFilters& filters) {
    QStringList lines{
        QStringLiteral("SELECT Tasks.ID as ID, Tasks.Title as Title, Tasks.Status as Status, Tasks.Priority as Priority, "),
        QStringLiteral(" Tasks.Working as Working, Tasks.Project as Project, Tasks.AssignedTo as AssignedTo, "
                       "Tasks.DateComplete as DateComplete, Tasks.EstComplDate as EstComplDate, Tasks.Due as Due, "
                       "Projects.Title as ProjectTitle, Users.DisplayName as Username"),
        QStringLiteral(" FROM Tasks "),
        QStringLiteral(" LEFT JOIN Projects ON Project = Projects.ID "),
        QStringLiteral(" LEFT JOIN Users ON Users.ID = Tasks.AssignedTo "),
        QStringLiteral(" WHERE True ")};
    if (!filters.users.isEmpty())
        lines << QStringLiteral(" AND Tasks.AssignedTo IN (") + joined(filters.users) + QLatin1Char(')');
    if (!filters.statuses.isEmpty())
        lines << QStringLiteral(" AND Tasks.Status IN (") + joined(filters.statuses) + QLatin1Char(')');
    if (!filters.projects.isEmpty())
        lines << QStringLiteral(" AND Tasks.Project IN (") + joined(filters.projects) + QLatin1Char(')');
    return lines.join(QLatin1Char('\n'));
}

void CalcDependencyState(Tdm1& dm, TaskNodeData& node) {
    auto letter = [&](const QString& sql) {
        char state = 'N';
        dm.RunQuery(sql, {node.ID});
        for (dm.EQuery.first(); !dm.EQuery.eof(); dm.EQuery.next()) {
            if (dm.EQuery.fields().first()->asInteger() != 2)
                state = 'I';
            else if (state == 'N')
                state = 'C';
        }
        dm.EQuery.close();
        return state;
    };
    node.PredState =
        letter(QStringLiteral("SELECT Status FROM Predecessors, Tasks WHERE TaskID = ? and Tasks.ID = PredecessorID"));
    node.SuccState =
        letter(QStringLiteral("SELECT Status FROM Predecessors, Tasks WHERE PredecessorID = ? and Tasks.ID = TaskID"));
}

NodeId FindTaskNode(const TaskTreeStore& tree, qint64 id) {
    for (NodeId n = tree.firstNode(); n != NoNode; n = tree.nextNode(n))
        if (tree.record(n).ID == id)
            return n;
    return NoNode;
}

NodeId FindProjectNode(const TaskTreeStore& tree, qint32 projectId) {
    const NodeId second = tree.childAt(NoNode, 1);
    for (NodeId n = second; n != NoNode; n = tree.nextNode(n)) {
        const TaskNodeData& r = tree.record(n);
        if (r.isProject() && r.Project == projectId)
            return n;
    }
    return NoNode;
}

TaskListCounts BuildTaskTree(Tdm1& dm, TaskTreeStore& tree, bool projectView, const TaskFilters& filters,
                             const QStringList& sortFieldList, const QList<qint32>& expandedProjects) {
    TaskListCounts counts;
    tree.compare = [&tree](NodeId a, NodeId b) { return CompareTaskNodes(tree.record(a), tree.record(b)); };
    auto tell = [&dm](const QString& text) {
        if (dm.host())
            dm.host()->showMessage(text, MessageKind::Information);
    };
    const QHash<qint64, char> preds = dependencyLetters(dm, true);
    const QHash<qint64, char> succs = dependencyLetters(dm, false);

    tree.beginUpdate();
    try {
        tree.clear();
        tree.setAutoSort(true);
        NodeId unassigned = NoNode;
        if (projectView) {
            unassigned = tree.addChild(NoNode);
            TaskNodeData& u = tree.record(unassigned);
            u.ID = -1;
            u.Title = QStringLiteral("Unassigned Tasks");
            u.Project = -1;
            u.AssignedTo = -1;
        }

        // In the Project View tasks wait here until their project nodes exist; in the To-Do
        // View they go straight into the tree.
        std::vector<TaskNodeData> pending;
        QList<qint32> projectIds;
        QSet<qint32> seen;
        dm.ETaskList.setSql(TaskQueryText(filters));
        dm.EDBDatabase1.select(dm.ETaskList.sql(), {}, [&](const QSqlQuery& q) {
            TaskNodeData r;
            r.ID = q.value(0).toLongLong();
            r.Title = q.value(1).toString();
            r.Status = qint16(q.value(2).toInt());
            r.Priority = qint16(q.value(3).toInt());
            r.Working = q.value(4).toInt() == 1;
            r.Project = qint32(q.value(5).toInt());
            r.AssignedTo = qint32(q.value(6).toInt());
            r.DateComplete = dateNumber(q.value(7));
            r.EstComplDate = dateNumber(q.value(8));
            r.Due = dateNumber(q.value(9));
            if (r.Project != -1) {
                if (!seen.contains(r.Project)) {
                    seen.insert(r.Project);
                    projectIds << r.Project;
                }
                r.ProjectTitle = q.value(10).toString();
            }
            r.AssignedName = q.value(11).toString();
            r.PredState = preds.value(r.ID, 'N');
            r.SuccState = succs.value(r.ID, 'N');
            r.SortKey = UpperSortKey(SortStr(sortFieldList, r.Title, r.Priority, r.Status, r.AssignedName, r.Due,
                                             r.DateComplete, r.EstComplDate));
            ++counts.tasks;
            if (projectView) {
                pending.push_back(std::move(r));
            } else {
                tree.record(tree.addChild(NoNode)) = std::move(r);
            }
        });

        if (projectView) {
            counts.projects = int(projectIds.size());
            QHash<qint32, ProjectRow> projects;
            dm.EDBDatabase1.select(QStringLiteral("SELECT ID, Title, Parent FROM Projects"), {},
                                   [&](const QSqlQuery& q) {
                                       projects.insert(qint32(q.value(0).toInt()),
                                                       {q.value(1).toString(), qint32(q.value(2).toInt())});
                                   });
            QHash<qint32, NodeId> projectNodes;
            for (int i = 0; i < projectIds.size(); ++i) {
                const qint32 id = projectIds.at(i);
                const auto found = projects.constFind(id);
                if (found == projects.constEnd())
                    tell(QStringLiteral("Project not found"));
                else {
                    // Bring in every ancestor; a cycle in the parents ends the walk instead of looping.
                    QSet<qint32> walked{id};
                    for (qint32 parent = found->parent; parent != -1 && !walked.contains(parent);) {
                        walked.insert(parent);
                        if (!seen.contains(parent)) {
                            seen.insert(parent);
                            projectIds << parent;
                        }
                        const auto up = projects.constFind(parent);
                        if (up == projects.constEnd()) {
                            tell(QStringLiteral("Error: Parent of project does not exist."));
                            break;
                        }
                        parent = up->parent;
                    }
                }
                const NodeId node = tree.addChild(NoNode);
                TaskNodeData& p = tree.record(node);
                p.ID = -1;
                p.Project = id;
                if (found != projects.constEnd()) {
                    p.Title = found->title;
                    p.AssignedTo = found->parent;
                } else {
                    p.Title = QStringLiteral("(project %1 not found)").arg(id);
                    p.AssignedTo = -1;
                }
                projectNodes.insert(id, node);
            }
            for (TaskNodeData& r : pending) {
                const NodeId parent = r.Project != -1 ? projectNodes.value(r.Project, unassigned) : unassigned;
                tree.record(tree.addChild(parent)) = std::move(r);
            }
            for (qint32 id : projectIds) {
                const NodeId node = projectNodes.value(id, NoNode);
                const NodeId parent = projectNodes.value(tree.record(node).AssignedTo, NoNode);
                // A parent under its own child (a cycle in the table) would cut both off the tree.
                if (parent != NoNode && parent != node && !tree.isAncestor(node, parent))
                    tree.moveToParent(node, parent);
            }
            for (qint32 id : expandedProjects) {
                const NodeId node = projectNodes.value(id, NoNode);
                if (node != NoNode)
                    tree.setExpanded(node, true);
            }
        }
    } catch (...) {
        tree.endUpdate();
        throw;
    }
    tree.endUpdate();
    return counts;
}
