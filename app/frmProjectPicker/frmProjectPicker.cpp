#include "frmProjectPicker/frmProjectPicker.h"

#include "dm/dm.h"
#include "engine/DateTimeNumber.h"

#include <QAction>
#include <QHeaderView>
#include <QScopeGuard>
#include <QSet>
#include <QSqlQuery>

#include <vector>

using controls::NodeId;
using controls::NoNode;

namespace {

// Both reads name their columns: with Users joined in, a bare "ID" would be ambiguous.
QString projectColumns() {
    return QStringLiteral(
        "SELECT Projects.ID, Projects.Title, Projects.Parent, Projects.Status, Projects.StartDate, "
        "Projects.DueDate, Projects.DateComplete, Projects.AssignedTo, Users.DisplayName "
        "FROM Projects LEFT JOIN Users ON Projects.AssignedTo = Users.ID");
}

ProjectNodeData rowFrom(const QSqlQuery& q) {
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

} // namespace

QString TProjectPicker::QueryText() {
    // Projects whose status has no description are left out, as everywhere projects are listed.
    return projectColumns() + QStringLiteral(", StatusDescs WHERE Status = StatusCode ORDER BY ") +
           dm1->EDBDatabase1.textOrder(QStringLiteral("Projects.Title"));
}

TProjectPicker::TProjectPicker(QWidget* parent) : TPicker(parent) {
    setObjectName(QStringLiteral("ProjectPicker"));
    setWindowTitle(QStringLiteral("Choose Projects"));
    resize(434, 240);

    ProjectStore = new ProjectTreeStore(1, this);
    ProjectStore->setObjectName(QStringLiteral("ProjectStore"));
    ProjectStore->setHeaders({QStringLiteral("Project")});
    ProjectStore->setCheckable(true);
    ProjectStore->cellData = [this](NodeId node, int column, int role) -> QVariant {
        if (column == 0 && role == Qt::DisplayRole)
            return ProjectStore->record(node).Title;
        return {};
    };
    ProjectTree = new controls::TreeGrid(ProjectStore, this);
    ProjectTree->setObjectName(QStringLiteral("ProjectTree"));
    ProjectTree->setAccessibleName(QStringLiteral("Projects"));
    ProjectTree->setHeaderHidden(true);
    connect(ProjectTree, &controls::TreeGrid::focusChanged, this, [this](NodeId node, int) {
        if (node != NoNode)
            ProjectStore->setExpanded(node, true);
    });
    ProjectTree->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* fullExpand = new QAction(QStringLiteral("Full Expand"), ProjectTree);
    fullExpand->setObjectName(QStringLiteral("FullExpand1"));
    connect(fullExpand, &QAction::triggered, this, [this] { ProjectStore->expandAll(NoNode); });
    ProjectTree->addAction(fullExpand);

    setContent(ProjectTree);
}

int TProjectPicker::execute(const QList<qint64>& filter) {
    fill(filter);
    ProjectTree->setFocus();
    return exec();
}

NodeId TProjectPicker::addNode(NodeId parent, const ProjectNodeData& row) {
    const NodeId node = ProjectStore->addChild(parent);
    ProjectStore->record(node) = row;
    m_nodeOf.insert(row.ID, node);
    return node;
}

void TProjectPicker::fill(const QList<qint64>& filter) {
    {
        ProjectStore->beginUpdate();
        const auto resume = qScopeGuard([this] { ProjectStore->endUpdate(); });
        ProjectStore->clear();
        m_nodeOf.clear();

        std::vector<ProjectNodeData> rows;
        dm1->EDBDatabase1.select(QueryText(), {},
                                 [&rows](const QSqlQuery& q) { rows.push_back(rowFrom(q)); });
        QHash<qint64, size_t> rowOf;
        rowOf.reserve(qsizetype(rows.size()));
        for (size_t i = 0; i < rows.size(); ++i)
            if (!rowOf.contains(rows[i].ID))
                rowOf.insert(rows[i].ID, i);
        m_nodeOf.reserve(qsizetype(rows.size()));
        ProjectStore->reserve(int(rows.size()));

        // An ancestor is usually a later row of the result; one whose status is not listed is read
        // on its own.
        auto ancestorRow = [&](qint64 id, ProjectNodeData* out) {
            if (const auto it = rowOf.constFind(id); it != rowOf.cend()) {
                *out = rows[*it];
                return true;
            }
            bool found = false;
            dm1->EDBDatabase1.select(projectColumns() + QStringLiteral(" WHERE Projects.ID = ?"), {id},
                                     [&](const QSqlQuery& q) {
                                         *out = rowFrom(q);
                                         found = true;
                                     });
            return found;
        };

        for (const ProjectNodeData& row : rows) {
            if (m_nodeOf.contains(row.ID))
                continue; // made earlier as the ancestor of another project
            NodeId parent = row.Parent == -1 ? NoNode : m_nodeOf.value(row.Parent, NoNode);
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
                        ProjectStore->moveToParent(chainTop, made);
                    chainTop = made;
                    if (ancestor.Parent == -1 || chain.contains(ancestor.Parent))
                        break;
                    if (const NodeId above = m_nodeOf.value(ancestor.Parent, NoNode); above != NoNode) {
                        ProjectStore->moveToParent(chainTop, above);
                        break;
                    }
                }
            }
            addNode(parent, row);
        }

        // In tree order a node still holds what its nearest set ancestor gave it, so only the nodes
        // that differ from the list are set; parents then show what their children hold.
        if (!filter.isEmpty()) {
            const QSet<qint64> chosen(filter.cbegin(), filter.cend());
            for (NodeId n = ProjectStore->firstNode(); n != NoNode; n = ProjectStore->nextNode(n)) {
                const Qt::CheckState wanted =
                    chosen.contains(ProjectStore->record(n).ID) ? Qt::Checked : Qt::Unchecked;
                if (ProjectStore->checkState(n) != wanted)
                    ProjectStore->setCheckState(n, wanted);
            }
        }
        ProjectStore->expandAll(NoNode);
    }
    ProjectTree->setFocusedNode(ProjectStore->firstNode(), 0);
}

QList<qint64> TProjectPicker::checkedIds() const {
    QList<qint64> ids;
    for (NodeId n = ProjectStore->firstNode(); n != NoNode; n = ProjectStore->nextNode(n))
        if (ProjectStore->checkState(n) == Qt::Checked)
            ids << ProjectStore->record(n).ID;
    return ids;
}

QString TProjectPicker::checkedCaption() const {
    QString caption;
    for (NodeId n = ProjectStore->firstNode(); n != NoNode; n = ProjectStore->nextNode(n))
        if (ProjectStore->checkState(n) == Qt::Checked)
            caption += ProjectStore->record(n).Title + QLatin1Char(';');
    return caption;
}
