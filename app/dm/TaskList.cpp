#include "dm/TaskList.h"

#include "dm/SortKey.h"
#include "dm/dm.h"
#include "engine/DateTimeNumber.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <optional>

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

// The predecessor and successor letters of the loaded tasks. One pass over the links, with the
// statuses of the loaded tasks at hand; only linked tasks that were not loaded are read again.
// A link to a task that no longer exists counts for nothing; any status but 2 makes the letter 'I'.
void setDependencyLetters(Tdm1& dm, const std::vector<TaskNodeData*>& loaded) {
    // Ids are dense in practice: a table indexed by id beats hashing 100,000 of them.
    qint64 maxId = 0;
    for (const TaskNodeData* r : loaded)
        maxId = std::max(maxId, r->ID);
    const bool dense = maxId <= 4 * qint64(loaded.size()) + 4096;
    std::vector<int> denseIndex(dense ? size_t(maxId + 1) : 0, -1);
    QHash<qint64, int> sparseIndex;
    for (size_t i = 0; i < loaded.size(); ++i) {
        if (dense)
            denseIndex[size_t(loaded[i]->ID)] = int(i);
        else
            sparseIndex.insert(loaded[i]->ID, int(i));
    }
    auto indexOf = [&](qint64 id) {
        if (dense)
            return id >= 0 && id <= maxId ? denseIndex[size_t(id)] : -1;
        return sparseIndex.value(id, -1);
    };
    QHash<qint64, qint16> other; // statuses of linked tasks that were not loaded
    std::vector<std::pair<qint64, qint64>> links;
    QSet<qint64> unknown;
    dm.EDBDatabase1.selectIntegers(QStringLiteral("SELECT TaskID, PredecessorID FROM Predecessors"), 2,
                                   [&](const qint64* v) {
                                       const qint64 task = v[0], pred = v[1];
                                       const bool hasTask = indexOf(task) >= 0, hasPred = indexOf(pred) >= 0;
                                       if (!hasTask && !hasPred)
                                           return; // neither letter is shown
                                       links.emplace_back(task, pred);
                                       if (!hasPred)
                                           unknown.insert(pred);
                                       if (!hasTask)
                                           unknown.insert(task);
                                   });
    if (!unknown.isEmpty()) {
        auto take = [&](const QSqlQuery& q) {
            const qint64 id = q.value(0).toLongLong();
            if (unknown.contains(id))
                other.insert(id, qint16(q.value(1).toInt()));
        };
        if (unknown.size() > 500) {
            dm.EDBDatabase1.select(QStringLiteral("SELECT ID, Status FROM Tasks"), {}, take);
        } else {
            QStringList ids;
            for (qint64 id : unknown)
                ids << QString::number(id);
            dm.EDBDatabase1.select(QStringLiteral("SELECT ID, Status FROM Tasks WHERE ID IN (%1)")
                                       .arg(ids.join(QLatin1Char(','))),
                                   {}, take);
        }
    }
    // -1: no such task; else its status.
    auto statusOf = [&](qint64 id, int index) -> int {
        if (index >= 0)
            return loaded[size_t(index)]->Status;
        const auto found = other.constFind(id);
        return found == other.constEnd() ? -1 : *found;
    };
    // 0 none, 1 all complete, 2 one at least not complete.
    std::vector<char> pred(loaded.size(), 0), succ(loaded.size(), 0);
    for (const auto& [task, p] : links) {
        const int ti = indexOf(task), pi = indexOf(p);
        const int ps = statusOf(p, pi), ts = statusOf(task, ti);
        if (ti >= 0 && ps >= 0)
            pred[size_t(ti)] = std::max<char>(pred[size_t(ti)], ps != 2 ? 2 : 1);
        if (pi >= 0 && ts >= 0)
            succ[size_t(pi)] = std::max<char>(succ[size_t(pi)], ts != 2 ? 2 : 1);
    }
    static const char letter[] = {'N', 'C', 'I'};
    for (size_t i = 0; i < loaded.size(); ++i) {
        loaded[i]->PredState = letter[int(pred[i])];
        loaded[i]->SuccState = letter[int(succ[i])];
    }
}

// Values by id: a table for ids up to what the table holds, so that looking up 100,000 rows'
// project or user costs an index, and a hash for anything else.
template <typename T> class IdMap {
  public:
    explicit IdMap(qint64 maxId) : m_slots(size_t(std::clamp<qint64>(maxId + 1, 0, qint64(1) << 22))) {}
    T* find(qint64 id) {
        if (id >= 0 && id < qint64(m_slots.size()))
            return m_slots[size_t(id)] ? &*m_slots[size_t(id)] : nullptr;
        const auto it = m_others.find(id);
        return it == m_others.end() ? nullptr : &*it;
    }
    T& insert(qint64 id, T value) {
        if (id >= 0 && id < qint64(m_slots.size()))
            return *(m_slots[size_t(id)] = std::move(value));
        return *m_others.insert(id, std::move(value));
    }

  private:
    std::vector<std::optional<T>> m_slots;
    QHash<qint64, T> m_others;
};

struct ProjectRow {
    QString title;
    qint32 parent = -1;
};

} // namespace

QChar* TaskTreeStore::keySpace(int length) {
    if (m_blocks.empty() || m_used + length > kBlock) {
        m_blocks.push_back(std::make_unique<QChar[]>(size_t(std::max(length, int(kBlock)))));
        m_used = 0;
    }
    return m_blocks.back().get() + m_used;
}

QString TaskTreeStore::commitKey(QChar* start, int length) {
    m_used += length;
    // The text stays in the arena: the string only points at it.
    return QString::fromRawData(start, length);
}

void TaskTreeStore::clearKeys() {
    // Keep one block for the next load.
    if (m_blocks.size() > 1)
        m_blocks.erase(m_blocks.begin() + 1, m_blocks.end());
    m_used = 0;
}

QString TaskQueryText(const TaskFilters& filters) {
    QStringList lines{
        QStringLiteral("SELECT Tasks.ID as ID, Tasks.Title as Title, Tasks.Status as Status, Tasks.Priority "
                       "as Priority, "),
        QStringLiteral(
            " Tasks.Working as Working, Tasks.Project as Project, Tasks.AssignedTo as AssignedTo, "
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
        // A statement of its own: callers may be walking EQuery.
        dm.EDBDatabase1.select(sql, {node.ID}, [&](const QSqlQuery& q) {
            if (q.value(0).toLongLong() != 2)
                state = 'I';
            else if (state == 'N')
                state = 'C';
        });
        return state;
    };
    node.PredState = letter(QStringLiteral(
        "SELECT Status FROM Predecessors, Tasks WHERE TaskID = ? and Tasks.ID = PredecessorID"));
    node.SuccState = letter(QStringLiteral(
        "SELECT Status FROM Predecessors, Tasks WHERE PredecessorID = ? and Tasks.ID = TaskID"));
}

QString CessorStat(const QVariant& due, const QVariant& ps, const QVariant& ss, const QVariant& status,
                   const QDate& today) {
    auto letter = [](const QVariant& v) {
        if (v.isNull())
            return QLatin1Char('N');
        switch (v.toInt()) {
        case 2:
            return QLatin1Char('C');
        case 1:
            return QLatin1Char('I');
        default:
            return QLatin1Char('N');
        }
    };
    // The zero date (30 December 1899, as the mail add-in stores it) is no date, never an overdue one.
    const QDate dueDate = engine::dateFromNumber(engine::dateNumberFromSql(due));
    const int code = status.toInt();
    QString stat;
    // Due today already counts, as for the tree's icon.
    stat += dueDate.isValid() && today.isValid() && dueDate <= today ? QLatin1Char('O') : QLatin1Char(' ');
    stat += letter(ps);
    stat += letter(ss);
    stat += code >= 0 && code <= 9 ? QChar(u'0' + code) : QLatin1Char('?');
    return stat;
}

QString CessorLookupQueryText(qint64 current, const TaskFilters& filters, const QString& titleOrder) {
    const QString c = QString::number(current);
    QString sql =
        QStringLiteral("SELECT Tasks.ID AS ID, Tasks.Title as Title, StatusDescs.Description, Username "
                       "FROM Tasks LEFT JOIN Users ON AssignedTo = Users.ID, StatusDescs "
                       "WHERE Tasks.ID <> ") +
        c;
    if (!filters.users.isEmpty())
        sql += QStringLiteral(" AND Tasks.AssignedTo IN (") + joined(filters.users) + QLatin1Char(')');
    if (!filters.statuses.isEmpty())
        sql += QStringLiteral(" AND Tasks.Status IN (") + joined(filters.statuses) + QLatin1Char(')');
    if (!filters.projects.isEmpty())
        sql += QStringLiteral(" AND Tasks.Project IN (") + joined(filters.projects) + QLatin1Char(')');
    sql += QStringLiteral(" AND Status = StatusCode ");
    sql += QStringLiteral(
               " AND NOT EXISTS (SELECT * FROM Predecessors WHERE TaskID = Tasks.ID AND PredecessorID = ") +
           c + QLatin1Char(')');
    sql += QStringLiteral(" AND NOT EXISTS (SELECT * FROM Predecessors WHERE TaskID = ") + c +
           QStringLiteral(" AND PredecessorID = Tasks.ID)");
    if (!titleOrder.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + titleOrder;
    return sql;
}

NodeId FindTaskNode(const TaskTreeStore& tree, qint64 id) {
    if (id == -1) {
        for (NodeId n = tree.firstNode(); n != NoNode; n = tree.nextNode(n))
            if (tree.record(n).ID == id)
                return n;
        return NoNode;
    }
    // A task id is on one node at most, so the first in tree order is the only one: the records
    // can be read in storage order, which is far kinder to the cache than walking the tree.
    const int total = tree.nodeCount();
    for (NodeId n = 0, seen = 0; seen < total; ++n) {
        if (!tree.isValid(n))
            continue;
        ++seen;
        if (tree.record(n).ID == id)
            return n;
    }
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

namespace {

// Per project: its node, and its title as the rows bring it, kept once for all its tasks.
struct ProjectSlot {
    NodeId node = NoNode;
    QString title;
};

// Every task list is put in order here, on compact copies of the keys' beginnings, which touches
// far less memory than comparing records; the tree's own sort then only confirms the order.
// Lists are grouped by parent first (a counting sort, which keeps the rows' order), so that each
// is sorted on its own: many short lists cost far less than one long one.
void sortTaskLists(TaskTreeStore& tree, std::vector<NodeId>& taskNodes) {
    struct Keyed {
        quint64 p1, p2;
        QStringView key;
        NodeId node;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(taskNodes.size());
    for (NodeId n : taskNodes) {
        const TaskNodeData& r = tree.record(n);
        keyed.push_back({r.SortPrefix, r.SortPrefix2, QStringView(r.SortKey), n});
    }
    NodeId maxParent = NoNode;
    for (const Keyed& k : keyed)
        maxParent = std::max(maxParent, tree.parentOf(k.node));
    std::vector<int> start(size_t(maxParent) + 3, 0);
    for (const Keyed& k : keyed)
        ++start[size_t(tree.parentOf(k.node) + 2)];
    for (size_t i = 1; i < start.size(); ++i)
        start[i] += start[i - 1];
    std::vector<Keyed> grouped(keyed.size());
    for (const Keyed& k : keyed)
        grouped[size_t(start[size_t(tree.parentOf(k.node) + 1)]++)] = k;
    const auto less = [](const Keyed& a, const Keyed& b) {
        if (a.p1 != b.p1)
            return a.p1 < b.p1;
        if (a.p2 != b.p2)
            return a.p2 < b.p2;
        return a.key.compare(b.key, Qt::CaseSensitive) < 0;
    };
    for (size_t from = 0; from < grouped.size();) {
        const NodeId parent = tree.parentOf(grouped[from].node);
        size_t to = from + 1;
        while (to < grouped.size() && tree.parentOf(grouped[to].node) == parent)
            ++to;
        std::stable_sort(grouped.begin() + qsizetype(from), grouped.begin() + qsizetype(to), less);
        from = to;
    }
    for (size_t i = 0; i < grouped.size(); ++i)
        taskNodes[i] = grouped[i].node;
    tree.reorderChildren(taskNodes);
}

// One load of an emptied task tree, step by step.
class TaskTreeBuilder {
  public:
    TaskTreeBuilder(Tdm1& dm, TaskTreeStore& tree, bool projectView, const SortKeyBuilder& sortKey)
        : m_dm(dm), m_tree(tree), m_projectView(projectView), m_sortKey(sortKey),
          m_unassigned(projectView ? addUnassignedNode() : NoNode),
          m_projectSlots(dm.EDBDatabase1.scalar(QStringLiteral("SELECT max(ID) FROM Projects")).toLongLong()),
          m_userNames(dm.EDBDatabase1.scalar(QStringLiteral("SELECT max(ID) FROM Users")).toLongLong()) {}

    // Tasks go straight to their place: a project's node is made when its first task arrives,
    // so project nodes stand in the order their projects first appear, as the list of ids does.
    void loadTasks(const TaskFilters& filters) {
        m_dm.ETaskList.setSql(TaskQueryText(filters));
        m_dm.EDBDatabase1.select(m_dm.ETaskList.sql(), {}, [&](const QSqlQuery& q) { addTask(q); });
    }

    void setLetters() {
        // No node is added until the letters are set, so the records stay where they are.
        std::vector<TaskNodeData*> loaded;
        loaded.reserve(m_taskNodes.size());
        for (NodeId n : m_taskNodes)
            loaded.push_back(&m_tree.record(n));
        setDependencyLetters(m_dm, loaded);
    }

    // Project nodes join their parents only after this.
    void sortTasks() { sortTaskLists(m_tree, m_taskNodes); }

    void placeProjects(const QList<qint32>& expandedProjects) {
        m_counts.projects = int(m_projectIds.size());
        nameProjects();
        nestProjects();
        for (qint32 id : expandedProjects) {
            const ProjectSlot* slot = m_projectSlots.find(id);
            const NodeId node = slot ? slot->node : NoNode;
            if (node != NoNode)
                m_tree.setExpanded(node, true);
        }
    }

    const TaskListCounts& counts() const { return m_counts; }

  private:
    NodeId addUnassignedNode() {
        const NodeId node = m_tree.addChild(NoNode);
        TaskNodeData& u = m_tree.record(node);
        u.ID = -1;
        u.Title = QStringLiteral("Unassigned Tasks");
        u.Project = -1;
        u.setProjectParent(-1);
        return node;
    }

    ProjectSlot& projectSlot(qint32 id, const QSqlQuery* q) {
        if (ProjectSlot* found = m_projectSlots.find(id))
            return *found;
        NodeId node = NoNode;
        if (m_projectView) {
            node = m_tree.addChild(NoNode);
            TaskNodeData& p = m_tree.record(node);
            p.ID = -1;
            p.Project = id;
            p.setProjectParent(-1);
            m_projectIds << id;
        }
        return m_projectSlots.insert(id, {node, q ? q->value(10).toString() : QString()});
    }
    NodeId projectNode(qint32 id) { return projectSlot(id, nullptr).node; }

    void addTask(const QSqlQuery& q) {
        const qint32 project = qint32(q.value(5).toInt());
        ProjectSlot* slot = project != -1 ? &projectSlot(project, &q) : nullptr;
        const NodeId parent = !m_projectView ? NoNode : (slot ? slot->node : m_unassigned);
        const NodeId node = m_tree.addChild(parent);
        m_taskNodes.push_back(node);
        TaskNodeData& r = m_tree.record(node);
        r.ID = q.value(0).toLongLong();
        r.Title = q.value(1).toString();
        r.Status = qint16(q.value(2).toInt());
        r.Priority = qint16(q.value(3).toInt());
        r.Working = q.value(4).toInt() == 1;
        r.Project = project;
        r.AssignedTo = qint32(q.value(6).toInt());
        r.DateComplete = engine::dateNumberFromSql(q.value(7));
        r.EstComplDate = engine::dateNumberFromSql(q.value(8));
        r.Due = engine::dateNumberFromSql(q.value(9));
        if (slot)
            r.ProjectTitle = slot->title;
        if (QString* name = m_userNames.find(r.AssignedTo))
            r.AssignedName = *name;
        else
            r.AssignedName = m_userNames.insert(r.AssignedTo, q.value(11).toString());
        QChar* space = m_tree.keySpace(m_sortKey.maxLength());
        const int length = m_sortKey.write(space, r.Title, r.Priority, r.Status, r.AssignedName, r.Due,
                                           r.DateComplete, r.EstComplDate, true);
        SetSortKey(r, m_tree.commitKey(space, length));
        ++m_counts.tasks;
    }

    void tell(const QString& text) { m_dm.message(text, MessageKind::Information); }

    // Titles and parents of the projects holding tasks, and a node for every ancestor.
    void nameProjects() {
        QHash<qint32, ProjectRow> projects;
        m_dm.EDBDatabase1.select(QStringLiteral("SELECT ID, Title, Parent FROM Projects"), {},
                                 [&](const QSqlQuery& q) {
                                     projects.insert(qint32(q.value(0).toInt()),
                                                     {q.value(1).toString(), qint32(q.value(2).toInt())});
                                 });
        for (int i = 0; i < m_projectIds.size(); ++i) {
            const qint32 id = m_projectIds.at(i);
            const auto found = projects.constFind(id);
            if (found == projects.constEnd())
                tell(QStringLiteral("Project not found"));
            else
                addAncestors(projects, id, found->parent);
            TaskNodeData& p = m_tree.record(projectNode(id));
            if (found != projects.constEnd()) {
                p.Title = found->title;
                p.setProjectParent(found->parent);
            } else {
                p.Title = QStringLiteral("(project %1 not found)").arg(id);
            }
        }
    }

    // A cycle in the parents ends the walk instead of looping.
    void addAncestors(const QHash<qint32, ProjectRow>& projects, qint32 id, qint32 firstParent) {
        QSet<qint32> walked{id};
        for (qint32 parent = firstParent; parent != -1 && !walked.contains(parent);) {
            walked.insert(parent);
            projectNode(parent);
            const auto up = projects.constFind(parent);
            if (up == projects.constEnd()) {
                tell(QStringLiteral("Error: Parent of project does not exist."));
                break;
            }
            parent = up->parent;
        }
    }

    void nestProjects() {
        // A parent under its own child (a cycle in the table) would cut both off the tree; the
        // model skips such a move.
        std::vector<std::pair<NodeId, NodeId>> moves;
        for (qint32 id : m_projectIds) {
            const NodeId node = projectNode(id);
            const ProjectSlot* parentSlot = m_projectSlots.find(m_tree.record(node).projectParent());
            const NodeId parent = parentSlot ? parentSlot->node : NoNode;
            if (parent != NoNode)
                moves.emplace_back(node, parent);
        }
        m_tree.moveToParents(moves);
    }

    Tdm1& m_dm;
    TaskTreeStore& m_tree;
    const bool m_projectView;
    const SortKeyBuilder& m_sortKey;
    const NodeId m_unassigned;
    IdMap<ProjectSlot> m_projectSlots;
    IdMap<QString> m_userNames; // each user's display name, kept once for all their tasks
    QList<qint32> m_projectIds;
    std::vector<NodeId> m_taskNodes;
    TaskListCounts m_counts;
};

} // namespace

TaskListCounts BuildTaskTree(Tdm1& dm, TaskTreeStore& tree, bool projectView, const TaskFilters& filters,
                             const QStringList& sortFieldList, const QList<qint32>& expandedProjects) {
    tree.compare = [&tree](NodeId a, NodeId b) { return CompareTaskNodes(tree.record(a), tree.record(b)); };
    const SortKeyBuilder sortKey(sortFieldList);
    TaskListCounts counts;
    tree.beginUpdate();
    try {
        tree.clear();
        tree.clearKeys(); // no record points into it any more
        tree.setAutoSort(true);
        TaskTreeBuilder builder(dm, tree, projectView, sortKey);
        builder.loadTasks(filters);
        builder.setLetters();
        builder.sortTasks();
        if (projectView)
            builder.placeProjects(expandedProjects);
        counts = builder.counts();
    } catch (...) {
        tree.endUpdate();
        throw;
    }
    tree.endUpdate();
    return counts;
}
