#include "dm/ScratchPlan.h"

#include "dm/Rights.h"
#include "dm/dm.h"
#include "engine/DateTimeNumber.h"
#include "engine/TextOrder.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <functional>
#include <optional>

using controls::NodeId;
using controls::NoNode;

namespace {

// Ids go into statements as decimal text, a few thousand at a time, so that no statement grows
// past what the engine takes however large the project.
constexpr qsizetype kIdsPerStatement = 2000;

template <typename Id>
void forEachChunk(const QList<Id>& ids, const std::function<void(const QString& idList)>& run) {
    for (qsizetype from = 0; from < ids.size(); from += kIdsPerStatement) {
        QStringList part;
        const qsizetype to = std::min(ids.size(), from + kIdsPerStatement);
        part.reserve(to - from);
        for (qsizetype i = from; i < to; ++i)
            part << QString::number(ids.at(i));
        run(part.join(QLatin1Char(',')));
    }
}

QString textOf(const QVariant& v) {
    return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
}

qint32 idOrNone(const QVariant& v) {
    return v.isNull() ? -1 : qint32(v.toLongLong());
}

void forEachNode(const ScratchTreeStore& store, const std::function<void(NodeId)>& visit) {
    for (NodeId n = store.firstNode(); n != NoNode; n = store.nextNode(n))
        visit(n);
}

// The first task in tree order holding each id.
QHash<qint64, NodeId> firstTaskById(const ScratchTreeStore& store) {
    QHash<qint64, NodeId> first;
    forEachNode(store, [&](NodeId n) {
        const ScratchNodeData& r = store.record(n);
        if (!r.isProject() && !first.contains(r.ID))
            first.insert(r.ID, n);
    });
    return first;
}

// A link must name another task of the tree, once. The links already there are hashed once, so
// that a task with many links costs no more than their number.
void appendLinks(ScratchNodeData& task, NodeId self, const QList<qint64>& ids,
                 const QHash<qint64, NodeId>& first) {
    QSet<NodeId> seen(task.Preds.cbegin(), task.Preds.cend());
    for (qint64 id : ids) {
        const NodeId target = first.value(id, NoNode);
        if (target == NoNode || target == self || seen.contains(target))
            continue;
        seen.insert(target);
        task.Preds.append(target);
    }
}

// The zero date-time is written as a date, as the plan's rows have always been stored.
QVariant storedDate(double number) {
    return number == 0 ? QDate(1899, 12, 30) : engine::dateFromNumber(number);
}

// The project a node's row belongs under: its nearest project ancestor's, or none.
qint64 parentProjectId(const ScratchTreeStore& store, NodeId node) {
    for (NodeId p = store.parentOf(node); p != NoNode; p = store.parentOf(p))
        if (store.record(p).isProject())
            return store.record(p).ProjectID;
    return -1;
}

struct RecordPlace {
    bool onRow = false;
    qint64 id = 0;
};

RecordPlace placeOf(const engine::TableDataset& ds) {
    if (!ds.active() || !ds.hasRecord())
        return {};
    return {true, ds.fieldByName(QStringLiteral("ID")).asInteger()};
}

// The windows show the row their record stands on, so it goes back where it was.
void returnTo(engine::TableDataset& ds, const RecordPlace& place) {
    if (!ds.active())
        return;
    try {
        if (!place.onRow || !ds.locate(QStringLiteral("ID"), place.id))
            ds.first();
    } catch (const engine::EngineError&) {
        // The plan's rows are written or undone already; the record stays where it is.
    }
}

void cancelIfEditing(engine::Dataset& ds) {
    if (!ds.editing())
        return;
    try {
        ds.cancel();
    } catch (const engine::EngineError&) {
    }
}

} // namespace

NodeId FindNode(const ScratchTreeStore& store, qint64 id) {
    for (NodeId n = store.firstNode(); n != NoNode; n = store.nextNode(n))
        if (store.record(n).ID == id)
            return n;
    return NoNode;
}

void CopyProjectBranch(engine::Database& db, ScratchTreeStore& store, qint32 projectId, NodeId parent) {
    // Everything is read before the first node is added, so that a failed read adds nothing. The
    // branch is found in memory: the table has no index on Parent to walk it in SQL.
    QHash<qint64, QList<qint64>> liveChildren;
    db.selectIntegers(QStringLiteral("SELECT ID, Parent FROM Projects WHERE Status <> 0"), 2,
                      [&](const qint64* row) { liveChildren[row[1]].append(row[0]); });
    QList<qint64> branch{projectId};
    QSet<qint64> inBranch{projectId};
    for (qsizetype i = 0; i < branch.size(); ++i)
        for (qint64 child : liveChildren.value(branch.at(i)))
            if (!inBranch.contains(child)) { // parents that lead in a circle are read once
                inBranch.insert(child);
                branch.append(child);
            }

    QHash<qint64, ScratchNodeData> projects;
    forEachChunk(branch, [&](const QString& ids) {
        db.select(
            QStringLiteral("SELECT ID, Title, AssignedTo, StartDate, DueDate FROM Projects WHERE ID IN (%1)")
                .arg(ids),
            {}, [&](const QSqlQuery& q) {
                ScratchNodeData r;
                r.ID = -1;
                r.Title = textOf(q.value(1));
                r.Status = 1;
                r.ProjectID = qint32(q.value(0).toLongLong());
                r.AssignedTo = idOrNone(q.value(2));
                r.StartDate = engine::dateNumberFromSql(q.value(3));
                r.Due = engine::dateNumberFromSql(q.value(4));
                projects.insert(r.ProjectID, r);
            });
    });
    if (!projects.contains(projectId))
        return;

    QHash<qint64, std::vector<ScratchNodeData>> tasksOf;
    forEachChunk(branch, [&](const QString& ids) {
        db.select(
            QStringLiteral("SELECT ID, Project, Title, Priority, AssignedTo, EstComplDate, Due, Description "
                           "FROM Tasks WHERE Project IN (%1) AND Status <> 0 ORDER BY ID")
                .arg(ids),
            {}, [&](const QSqlQuery& q) {
                ScratchNodeData r;
                r.ID = q.value(0).toLongLong();
                r.Title = textOf(q.value(2));
                r.Status = 1;
                r.Priority = qint16(q.value(3).toInt());
                r.AssignedTo = idOrNone(q.value(4));
                r.EstComplDate = engine::dateNumberFromSql(q.value(5));
                r.Due = engine::dateNumberFromSql(q.value(6));
                r.Description = textOf(q.value(7));
                tasksOf[q.value(1).toLongLong()].push_back(std::move(r));
            });
    });

    auto byTitle = [&projects](qint64 a, qint64 b) {
        const int c = engine::compareText(projects.value(a).Title, projects.value(b).Title);
        return c != 0 ? c < 0 : a < b;
    };
    store.beginUpdate();
    QSet<qint64> added;
    std::function<void(qint64, NodeId)> add = [&](qint64 id, NodeId under) {
        added.insert(id);
        const NodeId node = store.addChild(under);
        store.record(node) = projects.value(id);
        QList<qint64> children = liveChildren.value(id);
        std::sort(children.begin(), children.end(), byTitle);
        for (qint64 child : children)
            if (!added.contains(child) && projects.contains(child))
                add(child, node);
        for (const ScratchNodeData& task : tasksOf.value(id)) {
            const NodeId t = store.addChild(node);
            store.record(t) = task;
        }
    };
    add(projectId, parent);
    store.endUpdate();
}

void LoadProjectLinks(engine::Database& db, ScratchTreeStore& store) {
    const QHash<qint64, NodeId> first = firstTaskById(store);
    QList<qint64> ids = first.keys();
    std::sort(ids.begin(), ids.end());
    QHash<qint64, QList<qint64>> predsOf;
    // In the order the links were made, which is the order they are drawn and stored in.
    forEachChunk(ids, [&](const QString& idList) {
        db.selectIntegers(
            QStringLiteral("SELECT TaskID, PredecessorID FROM Predecessors WHERE TaskID IN (%1) "
                           "ORDER BY %2")
                .arg(idList, db.dialect().rowIdColumn()),
            2, [&](const qint64* row) { predsOf[row[0]].append(row[1]); });
    });
    forEachNode(store, [&](NodeId n) {
        ScratchNodeData& r = store.record(n);
        if (r.isProject())
            return;
        appendLinks(r, n, predsOf.value(r.ID), first);
    });
}

void RemoveScratchNode(ScratchTreeStore& store, NodeId node) {
    if (!store.isValid(node))
        return;
    QSet<NodeId> gone;
    std::vector<NodeId> stack{node};
    while (!stack.empty()) {
        const NodeId n = stack.back();
        stack.pop_back();
        gone.insert(n);
        for (int i = 0; i < store.childCount(n); ++i)
            stack.push_back(store.childAt(n, i));
    }
    store.removeNode(node);
    // The removed ids will name new nodes later; no task may keep pointing at them.
    forEachNode(store, [&](NodeId n) {
        store.record(n).Preds.removeIf([&gone](NodeId p) { return gone.contains(p); });
    });
}

void NumberScratchTasks(ScratchTreeStore& store) {
    qint64 number = 0;
    forEachNode(store, [&](NodeId n) {
        ScratchNodeData& r = store.record(n);
        if (!r.isProject())
            r.ID = ++number;
    });
}

std::vector<TemplateNode> ScratchToTemplate(const ScratchTreeStore& store) {
    std::function<TemplateNode(NodeId)> convert = [&](NodeId n) {
        const ScratchNodeData& r = store.record(n);
        TemplateNode t;
        t.ID = r.ID;
        t.Title = r.Title;
        t.Status = r.Status;
        t.Priority = r.Priority;
        t.AssignedTo = r.AssignedTo;
        t.StartDate = r.StartDate;
        t.Due = r.Due;
        t.EstComplDate = r.EstComplDate;
        t.Description = r.Description;
        if (!r.isProject())
            for (NodeId p : r.Preds)
                if (store.isValid(p))
                    t.PredIDs.append(store.record(p).ID);
        t.Expanded = store.isExpanded(n);
        for (int i = 0; i < store.childCount(n); ++i)
            t.Children.push_back(convert(store.childAt(n, i)));
        return t;
    };
    std::vector<TemplateNode> roots;
    for (int i = 0; i < store.childCount(NoNode); ++i)
        roots.push_back(convert(store.childAt(NoNode, i)));
    return roots;
}

void LoadScratchTree(ScratchTreeStore& store, const std::vector<TemplateNode>& roots) {
    store.clear();
    store.beginUpdate();
    std::function<void(const TemplateNode&, NodeId)> add = [&](const TemplateNode& t, NodeId under) {
        const NodeId node = store.addChild(under);
        ScratchNodeData& r = store.record(node);
        r.ID = t.ID;
        r.Title = t.Title;
        r.Status = t.Status;
        r.Priority = t.Priority;
        r.AssignedTo = t.AssignedTo;
        r.StartDate = t.StartDate;
        r.Due = t.Due;
        r.EstComplDate = t.EstComplDate;
        r.Description = t.Description;
        r.PredIDs = t.PredIDs;
        for (const TemplateNode& child : t.Children)
            add(child, node);
        store.setExpanded(node, t.Expanded && !t.Children.empty());
    };
    for (const TemplateNode& root : roots)
        add(root, NoNode);
    store.endUpdate();
    ResolveLinks(store);
}

void ResolveLinks(ScratchTreeStore& store) {
    const QHash<qint64, NodeId> first = firstTaskById(store);
    forEachNode(store, [&](NodeId n) {
        ScratchNodeData& r = store.record(n);
        r.Preds.clear();
        if (!r.isProject())
            appendLinks(r, n, r.PredIDs, first);
        r.PredIDs.clear();
    });
}

bool TemplateExists(Tdm1& dm, const QString& name) {
    return dm.ETemplates.locate(QStringLiteral("Title"), name);
}

void StoreTemplate(Tdm1& dm, const QString& name, const QByteArray& data) {
    engine::TableDataset& templates = dm.ETemplates;
    try {
        if (templates.locate(QStringLiteral("Title"), name)) {
            templates.edit();
        } else {
            templates.insert();
            templates.fieldByName(QStringLiteral("Title")).setValue(name);
        }
        templates.fieldByName(QStringLiteral("TemplateData")).setValue(data);
        templates.post();
    } catch (...) {
        cancelIfEditing(templates);
        throw;
    }
}

std::optional<QByteArray> LoadTemplateData(Tdm1& dm, const QString& name) {
    engine::TableDataset& templates = dm.ETemplates;
    if (!templates.locate(QStringLiteral("Title"), name))
        return std::nullopt;
    return templates.fieldByName(QStringLiteral("TemplateData")).asBytes();
}

void DeleteTemplate(Tdm1& dm, const QString& name) {
    if (dm.ETemplates.locate(QStringLiteral("Title"), name))
        dm.ETemplates.remove();
}

void RenameTemplate(Tdm1& dm, const QString& name, const QString& newName) {
    engine::TableDataset& templates = dm.ETemplates;
    if (!templates.locate(QStringLiteral("Title"), name))
        return;
    try {
        templates.fieldByName(QStringLiteral("Title")).setValue(newName);
        templates.post();
    } catch (...) {
        cancelIfEditing(templates);
        throw;
    }
}

namespace {

engine::Field& field(engine::Dataset& ds, const char* name) {
    return ds.fieldByName(QString::fromLatin1(name));
}

// Each node's ids, as they were before a plan was stored, so that a failed store can put them back.
struct PlanIds {
    NodeId node;
    qint64 id;
    qint32 projectId;
};

std::vector<PlanIds> planIds(const ScratchTreeStore& store) {
    std::vector<PlanIds> ids;
    forEachNode(store, [&](NodeId n) { ids.push_back({n, store.record(n).ID, store.record(n).ProjectID}); });
    return ids;
}

qint32 insertPlanProject(engine::TableDataset& projects, const ScratchNodeData& r, qint64 parent) {
    projects.insert();
    field(projects, "Title").setValue(r.Title);
    field(projects, "Status").setValue(1);
    field(projects, "StartDate").setValue(storedDate(r.StartDate));
    field(projects, "DueDate").setValue(storedDate(r.Due));
    field(projects, "AssignedTo").setValue(r.AssignedTo);
    field(projects, "Parent").setValue(parent);
    projects.post();
    return qint32(field(projects, "ID").asInteger());
}

qint64 insertPlanTask(engine::TableDataset& tasks, const ScratchNodeData& r, qint64 project) {
    tasks.insert();
    field(tasks, "Title").setValue(r.Title);
    field(tasks, "Status").setValue(r.Status);
    field(tasks, "Priority").setValue(r.Priority);
    field(tasks, "AssignedTo").setValue(r.AssignedTo);
    field(tasks, "Due").setValue(storedDate(r.Due));
    field(tasks, "EstComplDate").setValue(storedDate(r.EstComplDate));
    field(tasks, "Description").setValue(r.Description);
    field(tasks, "Project").setValue(project);
    tasks.post();
    return field(tasks, "ID").asInteger();
}

// Links to projects, or to nodes no longer there, are left out.
void insertPlanLinks(engine::TableDataset& links, const ScratchTreeStore& store) {
    forEachNode(store, [&](NodeId n) {
        const ScratchNodeData& r = store.record(n);
        if (r.isProject())
            return;
        for (NodeId p : r.Preds) {
            if (!store.isValid(p) || store.record(p).isProject())
                continue;
            links.insert();
            field(links, "TaskID").setValue(r.ID);
            field(links, "PredecessorID").setValue(store.record(p).ID);
            links.post();
        }
    });
}

} // namespace

void CreateNewProject(Tdm1& dm, ScratchTreeStore& store) {
    if (store.firstNode() == NoNode)
        return;
    engine::TableDataset& tasks = dm.ETasks;
    engine::TableDataset& projects = dm.EProjects;
    engine::TableDataset& links = dm.EPredLookup;
    // Edits in progress are saved on their own, as leaving the record would; if that fails nothing begins.
    tasks.checkBrowseMode();
    projects.checkBrowseMode();
    const RecordPlace taskPlace = placeOf(tasks);
    const RecordPlace projectPlace = placeOf(projects);
    const std::vector<PlanIds> before = planIds(store);

    // The windows' companions of the task and project records (the focused node, the comment boxes)
    // take no part; messages still reach the user.
    std::optional<Tdm1::QuietScope> quiet(std::in_place, dm);
    try {
        const engine::Dataset::DetailsHeld projectDetails(projects);
        engine::Database::Transaction tx(dm.EDBDatabase1);
        // Once for the plan, also one of tasks only: the command is the project administrators'.
        Rights::require(dm.EDBDatabase1, dm.CurrentUserID, Right::ProjectAdmin);
        // Parents come before their children in tree order, so each parent's new id is known.
        forEachNode(store, [&](NodeId n) {
            ScratchNodeData& r = store.record(n);
            const qint64 parent = parentProjectId(store, n);
            if (r.isProject())
                r.ProjectID = insertPlanProject(projects, r, parent);
            else
                r.ID = insertPlanTask(tasks, r, parent);
        });
        insertPlanLinks(links, store);
        tx.commit();
    } catch (...) {
        // The transaction has been rolled back by now: none of the plan's rows exist.
        cancelIfEditing(tasks);
        cancelIfEditing(projects);
        cancelIfEditing(links);
        for (const PlanIds& ids : before) {
            store.record(ids.node).ID = ids.id;
            store.record(ids.node).ProjectID = ids.projectId;
        }
        quiet.reset();
        returnTo(tasks, taskPlace);
        returnTo(projects, projectPlace);
        throw;
    }
    quiet.reset();
    returnTo(tasks, taskPlace);
    returnTo(projects, projectPlace);
}
