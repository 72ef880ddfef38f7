#include "frmTaskLookup/frmTaskLookup.h"

#include "dm/AppContext.h"

#include "dm/dm.h"
#include "engine/TextOrder.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

using controls::NodeId;
using controls::NoNode;

namespace {
enum { ColTask, ColStatus, ColAssignedTo };
}

TSelectCessor::TSelectCessor(AppContext& app, QWidget* parent) : QDialog(parent), m_dm(app.data()) {
    setObjectName(QStringLiteral("SelectCessor"));
    setWindowTitle(QStringLiteral("Select Task"));
    setAccessibleName(QStringLiteral("Select Task"));
    // The main window waits while tasks are chosen, as with any dialog, but the choosing itself
    // goes on until the window is closed.
    setWindowModality(Qt::ApplicationModal);
    setSizeGripEnabled(true);
    resize(418, 204);

    m_store = new CessorStore(3, this);
    m_store->setHeaders({QStringLiteral("Task"), QStringLiteral("Status"), QStringLiteral("Assigned To")});
    m_store->cellData = [this](NodeId node, int column, int role) { return cellData(node, column, role); };
    CessorGrid = new controls::TreeGrid(m_store);
    CessorGrid->setObjectName(QStringLiteral("CessorGrid"));
    CessorGrid->setAccessibleName(QStringLiteral("Tasks"));
    CessorGrid->setRootIsDecorated(false);
    CessorGrid->setItemsExpandable(false);
    CessorGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    CessorGrid->setAllColumnsShowFocus(true);
    CessorGrid->drawCell = [this](QPainter& p, const controls::CellPaint& cell) { drawCell(p, cell); };
    CessorGrid->searchMatches = [this](NodeId node, const QString& typed) {
        const QString& title = m_store->record(node).Title;
        const int n = int(std::min(title.size(), typed.size()));
        return title.left(n).compare(typed.left(n), Qt::CaseInsensitive) == 0;
    };
    CessorGrid->header()->setSectionsMovable(false);
    CessorGrid->header()->setStretchLastSection(false);
    CessorGrid->header()->resizeSection(ColTask, 150);
    CessorGrid->header()->resizeSection(ColStatus, 80);
    CessorGrid->header()->resizeSection(ColAssignedTo, 150);

    AddPredecessor = new QPushButton(QStringLiteral("Assign Predecessor"));
    AddPredecessor->setObjectName(QStringLiteral("AddPredecessor"));
    AddPredecessor->setDefault(true);
    Close = new QPushButton(QStringLiteral("Close"));
    Close->setObjectName(QStringLiteral("Close"));
    Close->setAutoDefault(false);
    connect(AddPredecessor, &QPushButton::clicked, this, &TSelectCessor::AddPredecessorClick);
    connect(Close, &QPushButton::clicked, this, &QDialog::reject);

    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    bar->addWidget(AddPredecessor);
    bar->addWidget(Close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(CessorGrid, 1);
    layout->addLayout(bar);
}

void TSelectCessor::execute(QChar mode, qint64 currentTask, const TaskFilters& filters) {
    m_mode = mode;
    FormShow(currentTask, filters);
    show();
    raise();
    activateWindow();
    CessorGrid->setFocus();
}

void TSelectCessor::FormShow(qint64 currentTask, const TaskFilters& filters) {
    engine::QueryDataset& list = m_dm.ETaskList;
    list.setSql(CessorLookupQueryText(currentTask, filters, QString()));
    // In the program's title order, sorted here on keys made once per title: the database's
    // collation would take both titles apart again in every one of its comparisons.
    std::vector<CessorNodeData> rows;
    std::vector<engine::TextKey> keys;
    m_dm.EDBDatabase1.select(list.sql(), {}, [&](const QSqlQuery& q) {
        rows.push_back({qint32(q.value(0).toLongLong()), q.value(1).toString(), q.value(3).toString(),
                        q.value(2).toString()});
        keys.emplace_back(rows.back().Title);
    });
    // The keys' numbers side by side first; equal titles keep the statement's order (a merge sort,
    // which also touches the keys in fewer places than a quicksort).
    struct Sorted {
        quint64 prefix;
        quint32 row;
    };
    std::vector<Sorted> order;
    order.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        order.push_back({keys[i].prefix(), quint32(i)});
    std::stable_sort(order.begin(), order.end(), [&keys](const Sorted& a, const Sorted& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        return keys[a.row].compare(keys[b.row]) < 0;
    });
    m_store->beginUpdate();
    try {
        m_store->clear();
        for (const Sorted& s : order)
            m_store->record(m_store->addChild(NoNode)) = std::move(rows[s.row]);
    } catch (...) {
        m_store->endUpdate();
        throw;
    }
    m_store->endUpdate();
    list.close();
    // Nothing is chosen until the user chooses: the view would otherwise take the first row as
    // soon as it gets the keyboard focus, and Enter would link a task nobody picked.
    CessorGrid->setCurrentIndex(QModelIndex());
    AddPredecessor->setText(m_mode == QLatin1Char('S') ? QStringLiteral("Assign Successor")
                                                       : QStringLiteral("Assign Predecessor"));
}

void TSelectCessor::AddPredecessorClick() {
    const NodeId node = CessorGrid->focusedNode();
    if (node == NoNode || !assign)
        return;
    if (!assign(m_mode, m_store->record(node).ID))
        return;
    m_store->removeNode(node);
    // No neighbour takes the choice over: a second press must not link a task nobody picked.
    CessorGrid->setFocusedNode(NoNode);
}

QVariant TSelectCessor::cellData(NodeId node, int column, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    const CessorNodeData& r = m_store->record(node);
    switch (column) {
    case ColTask:
        return r.Title;
    case ColStatus:
        return r.Description;
    case ColAssignedTo:
        return r.Username;
    default:
        return {};
    }
}

void TSelectCessor::drawCell(QPainter& p, const controls::CellPaint& cell) const {
    // The whole row of the chosen task is marked, not just one cell.
    const bool chosen = cell.node == CessorGrid->focusedNode();
    const QPalette::ColorGroup group = CessorGrid->hasFocus() ? QPalette::Active : QPalette::Inactive;
    p.fillRect(cell.contentRect, cell.palette.color(group, chosen ? QPalette::Highlight : QPalette::Base));
    p.setPen(cell.palette.color(group, chosen ? QPalette::HighlightedText : QPalette::Text));
    p.setFont(cell.font);
    const QRect& c = cell.contentRect;
    p.drawText(c.adjusted(cell.margin, 0, -cell.margin, 0),
               Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               cellData(cell.node, cell.column, Qt::DisplayRole).toString());
}
