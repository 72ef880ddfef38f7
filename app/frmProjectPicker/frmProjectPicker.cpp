/*
 * Fills a checkable project tree for the Projects filter and reads the choice back. fill runs one
 * ordered query, indexes its rows by ID and lets BuildProjectTree place each project under its
 * ancestors, reading any ancestor outside the result with its own query. It then sets the check
 * states that the filter asks for and expands everything. After Ok, checkedIds and checkedCaption
 * walk the tree in order. m_nodeOf is rebuilt on each fill and backs FindInProjectTree.
 */
#include "frmProjectPicker/frmProjectPicker.h"

#include "dm/AppContext.h"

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

// The column and table list come from ProjectNodeColumns, and the ORDER BY clause is whatever
// db.textOrder returns for Projects.Title.
QString TProjectPicker::QueryText(const engine::Database& db) {
    // Projects whose status has no description are left out, as everywhere projects are listed.
    return ProjectNodeColumns() + QStringLiteral(", StatusDescs WHERE Status = StatusCode ORDER BY ") +
           db.textOrder(QStringLiteral("Projects.Title"));
}

TProjectPicker::TProjectPicker(AppContext& app, QWidget* parent) : TPicker(parent), m_dm(app.data()) {
    setObjectName(QStringLiteral("ProjectPicker"));
    setWindowTitle(QStringLiteral("Choose Projects"));
    resize(434, 240);

    ProjectStore = new ProjectTreeStore(1, this);
    ProjectStore->setObjectName(QStringLiteral("ProjectStore"));
    ProjectStore->setHeaders({QStringLiteral("Project")});
    ProjectStore->setCheckable(true);
    // Every other column or role gets an empty QVariant here.
    ProjectStore->cellData = [this](NodeId node, int column, int role) -> QVariant {
        if (column == 0 && role == Qt::DisplayRole)
            return ProjectStore->record(node).Title;
        return {};
    };
    ProjectTree = new controls::TreeGrid(ProjectStore, this);
    ProjectTree->setObjectName(QStringLiteral("ProjectTree"));
    ProjectTree->setAccessibleName(QStringLiteral("Projects"));
    ProjectTree->setHeaderHidden(true);
    // Focusing a node expands it, so its children come into view as the user moves through the
    // tree.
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

// Returns exec's code, QDialog::Accepted when Ok closed it. fill may throw before the dialog ever
// shows.
int TProjectPicker::execute(const QList<qint64>& filter) {
    fill(filter);
    ProjectTree->setFocus();
    return exec();
}

void TProjectPicker::fill(const QList<qint64>& filter) {
    {
        ProjectStore->beginUpdate();
        // The guard ends the update even when a query throws, so the store is not left mid-update
        // as the error goes to the caller.
        const auto resume = qScopeGuard([this] { ProjectStore->endUpdate(); });
        ProjectStore->clear();
        // m_nodeOf is emptied here and refilled through BuildProjectTree's last argument.
        m_nodeOf.clear();

        std::vector<ProjectNodeData> rows;
        m_dm.EDBDatabase1.select(QueryText(m_dm.EDBDatabase1), {},
                                 [&rows](const QSqlQuery& q) { rows.push_back(ProjectNodeFrom(q)); });
        QHash<qint64, size_t> rowOf;
        rowOf.reserve(qsizetype(rows.size()));
        // If the result repeats an id, only its first row is indexed.
        for (size_t i = 0; i < rows.size(); ++i)
            if (!rowOf.contains(rows[i].ID))
                rowOf.insert(rows[i].ID, i);
        m_nodeOf.reserve(qsizetype(rows.size()));
        ProjectStore->reserve(int(rows.size()));

        // An ancestor is usually a later row of the result; one whose status is not listed is read
        // on its own.
        auto ancestorRow = [&](qint64 id, ProjectNodeData* out) {
            // Returns false when the id is neither in the result nor in the table;
            // BuildProjectTree decides what happens then.
            if (const auto it = rowOf.constFind(id); it != rowOf.cend()) {
                *out = rows[*it];
                return true;
            }
            bool found = false;
            m_dm.EDBDatabase1.select(ProjectNodeColumns() + QStringLiteral(" WHERE Projects.ID = ?"), {id},
                                     [&](const QSqlQuery& q) {
                                         *out = ProjectNodeFrom(q);
                                         found = true;
                                     });
            return found;
        };

        BuildProjectTree(*ProjectStore, rows, ancestorRow, m_nodeOf);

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
    // Focus is set after the inner block has closed, that is after endUpdate, so it lands on a
    // node the view already shows.
    ProjectTree->setFocusedNode(ProjectStore->firstNode(), 0);
}

QList<qint64> TProjectPicker::checkedIds() const {
    QList<qint64> ids;
    for (NodeId n = ProjectStore->firstNode(); n != NoNode; n = ProjectStore->nextNode(n))
        if (ProjectStore->checkState(n) == Qt::Checked)
            ids << ProjectStore->record(n).ID;
    return ids;
}

// Checked "Alpha" and "Beta" give "Alpha;Beta;", with a trailing semicolon. When nothing is
// checked the result is an empty string.
QString TProjectPicker::checkedCaption() const {
    QString caption;
    for (NodeId n = ProjectStore->firstNode(); n != NoNode; n = ProjectStore->nextNode(n))
        if (ProjectStore->checkState(n) == Qt::Checked)
            caption += ProjectStore->record(n).Title + QLatin1Char(';');
    return caption;
}
