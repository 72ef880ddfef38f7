#include "dm/ProjectTree.h"

#include "engine/DateTimeNumber.h"

#include <QList>
#include <QSqlQuery>
#include <QVariant>

using controls::NodeId;
using controls::NoNode;

QString ProjectNodeColumns() {
    // With Users joined in, a bare "ID" would be ambiguous.
    return QStringLiteral(
        "SELECT Projects.ID, Projects.Title, Projects.Parent, Projects.Status, Projects.StartDate, "
        "Projects.DueDate, Projects.DateComplete, Projects.AssignedTo, Users.DisplayName "
        "FROM Projects LEFT JOIN Users ON Projects.AssignedTo = Users.ID");
}

ProjectNodeData ProjectNodeFrom(const QSqlQuery& q) {
    ProjectNodeData r;
    r.ID = q.value(0).toLongLong();
    r.Title = q.value(1).toString();
    const QVariant parent = q.value(2);
    r.Parent = parent.isNull() ? -1 : qint32(parent.toInt());
    r.Status = qint16(q.value(3).toInt());
    r.StartDate = engine::dateNumberFromSql(q.value(4));
    r.DueDate = engine::dateNumberFromSql(q.value(5));
    r.DateComplete = engine::dateNumberFromSql(q.value(6));
    const QVariant owner = q.value(7);
    r.AssignedTo = owner.isNull() ? -1 : qint32(owner.toInt());
    r.OwnerName = q.value(8).toString();
    return r;
}

void BuildProjectTree(ProjectTreeStore& store, const std::vector<ProjectNodeData>& rows,
                      const std::function<bool(qint64 id, ProjectNodeData* out)>& ancestorRow,
                      QHash<qint64, NodeId>& nodeOf) {
    auto addNode = [&](NodeId parent, const ProjectNodeData& row) {
        const NodeId node = store.addChild(parent);
        store.record(node) = row;
        nodeOf.insert(row.ID, node);
        return node;
    };
    for (const ProjectNodeData& row : rows) {
        if (nodeOf.contains(row.ID))
            continue; // made earlier as the ancestor of another project
        NodeId parent = row.Parent == -1 ? NoNode : nodeOf.value(row.Parent, NoNode);
        if (row.Parent != -1 && parent == NoNode) {
            // The missing ancestors, from the parent upwards: each one made goes to the top level
            // and takes the chain made so far under it, until an ancestor that has a node takes
            // the chain. A row that is missing (or a loop in the parents) leaves the chain at the
            // top level.
            QList<qint64> chain{row.ID};
            NodeId chainTop = NoNode;
            ProjectNodeData ancestor;
            for (qint64 next = row.Parent; !chain.contains(next) && ancestorRow(next, &ancestor);
                 next = ancestor.Parent) {
                const NodeId made = addNode(NoNode, ancestor);
                chain << next;
                if (chainTop == NoNode)
                    parent = made;
                else
                    store.moveToParent(chainTop, made);
                chainTop = made;
                if (ancestor.Parent == -1 || chain.contains(ancestor.Parent))
                    break;
                if (const NodeId above = nodeOf.value(ancestor.Parent, NoNode); above != NoNode) {
                    store.moveToParent(chainTop, above);
                    break;
                }
            }
        }
        addNode(parent, row);
    }
}
