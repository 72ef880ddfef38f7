#include "controls/TreeGrid.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QStyledItemDelegate>

#include <utility>

namespace controls {
namespace {

// Every change of the current index passes through setCurrentIndex, whether it comes from the
// keyboard, the mouse, focus-in or a search; asking here catches them all.
class FocusSelectionModel : public QItemSelectionModel {
  public:
    using Approve = std::function<bool(const QModelIndex& from, const QModelIndex& to)>;
    FocusSelectionModel(QAbstractItemModel* model, QObject* parent, Approve approve)
        : QItemSelectionModel(model, parent), m_approve(std::move(approve)) {}

    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override {
        if (index != currentIndex() && !m_approve(currentIndex(), index))
            return;
        m_moving = true;
        QItemSelectionModel::setCurrentIndex(index, command);
        m_moving = false;
    }

    // The selection is the focused cell: after a refused move the view still selects the cell it
    // aimed at (a mouse press selects after setting the current index), so keep the current one.
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override {
        const QModelIndex current = currentIndex();
        if (!m_moving && (command & Select) && current.isValid() && !selection.isEmpty() &&
            !selection.contains(current)) {
            QItemSelectionModel::select(QItemSelection(current, current), command);
            return;
        }
        QItemSelectionModel::select(selection, command);
    }
    using QItemSelectionModel::select;

  private:
    Approve m_approve;
    bool m_moving = false;
};

// Hands each cell to the owner's drawCell. The standard selection and focus look is never drawn
// here: the owner shows the focused cell its own way.
class CellDelegate : public QStyledItemDelegate {
  public:
    explicit CellDelegate(TreeGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (!m_grid->drawCell) {
            QStyleOptionViewItem opt = option;
            initStyleOption(&opt, index);
            opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
            const QWidget* w = opt.widget;
            QStyle* style = w ? w->style() : QApplication::style();
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
            return;
        }
        CellPaint cell;
        cell.node = m_grid->gridModel()->nodeOf(index);
        cell.column = index.column();
        // option.rect already leaves out the indentation and button in the tree column.
        cell.contentRect = option.rect;
        cell.cellRect = QRect(m_grid->columnViewportPosition(index.column()), option.rect.top(),
                              m_grid->columnWidth(index.column()), option.rect.height());
        cell.focusedCell = index == m_grid->currentIndex();
        cell.margin = m_grid->textMargin();
        cell.palette = option.palette;
        cell.font = option.font;
        painter->save();
        m_grid->drawCell(*painter, cell);
        painter->restore();
    }

  private:
    TreeGrid* m_grid;
};

} // namespace

TreeGrid::TreeGrid(TreeGridModel* model, QWidget* parent) : QTreeView(parent), m_model(model) {
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAllColumnsShowFocus(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setItemDelegate(new CellDelegate(this));
    setModel(model);
    QItemSelectionModel* standard = selectionModel();
    setSelectionModel(
        new FocusSelectionModel(model, this, [this](const QModelIndex& from, const QModelIndex& to) {
            return approveFocusMove(from, to);
        }));
    delete standard;

    setHeaderHidden(false);
    header()->setSectionsMovable(true);
    header()->setSectionsClickable(false);
    header()->setSortIndicatorShown(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    // The owner moves dragged nodes itself; the view shows where they would go.
    setAcceptDrops(true);
    setDropIndicatorShown(false);

    connect(model, &TreeGridModel::expansionChanged, this, &TreeGrid::followExpansion);
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& i) { viewExpansion(i, true); });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& i) { viewExpansion(i, false); });
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        m_resetNode = focusedNode();
        m_resetSerial = m_model->serialOf(m_resetNode);
        m_resetColumn = focusedColumn();
        // The tree is being rebuilt: nothing is worth painting until it is done.
        viewport()->setUpdatesEnabled(false);
    });
    // Connected after setModel(), so this runs after the view's own reset, which has dropped the
    // current index without a word.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        restoreExpansion();
        viewport()->setUpdatesEnabled(true);
        const NodeId node = std::exchange(m_resetNode, NoNode);
        if (node == NoNode)
            return;
        if (m_model->serialOf(node) != m_resetSerial) {
            // The focused node is gone (its id may now name another node).
            emit focusChanged(NoNode, -1);
            return;
        }
        // The same node keeps the focus, so nothing is announced, and the view stays where it was.
        const bool scroll = hasAutoScroll();
        setAutoScroll(false);
        m_programmaticFocus = m_silentFocus = true;
        selectionModel()->setCurrentIndex(m_model->indexOf(node, m_resetColumn),
                                          QItemSelectionModel::ClearAndSelect);
        m_programmaticFocus = m_silentFocus = false;
        setAutoScroll(scroll);
    });
    restoreExpansion();
}

NodeId TreeGrid::focusedNode() const {
    const NodeId n = m_model->nodeOf(currentIndex());
    return m_model->isValid(n) ? n : NoNode;
}

int TreeGrid::focusedColumn() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : 0;
}

void TreeGrid::setFocusedNode(NodeId node, int column, Reveal reveal) {
    if (column < 0)
        column = focusedColumn();
    const QModelIndex index = m_model->indexOf(node, column);
    // The view scrolls to a new current index by itself, and scrolling opens collapsed parents.
    const bool unseen = reveal == Reveal::KeepCollapsed && index.isValid() && !m_model->isVisible(node);
    const bool scroll = hasAutoScroll();
    if (unseen)
        setAutoScroll(false);
    m_programmaticFocus = true;
    if (index.isValid()) {
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    } else {
        selectionModel()->clearSelection();
        selectionModel()->clearCurrentIndex();
    }
    m_programmaticFocus = false;
    setAutoScroll(scroll);
    if (index.isValid() && !unseen)
        scrollTo(index);
}

void TreeGrid::setFocusedColumn(int column) {
    setFocusedNode(focusedNode(), column);
}

void TreeGrid::moveFocus(NodeId node, int column) {
    const QModelIndex index = m_model->indexOf(node, column);
    if (index.isValid())
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

bool TreeGrid::moveFocusTo(NodeId node, int column) {
    moveFocus(node, column);
    const bool there = focusedNode() == node && focusedColumn() == column;
    if (there)
        scrollTo(currentIndex());
    return there;
}

bool TreeGrid::approveFocusMove(const QModelIndex& from, const QModelIndex& to) {
    if (m_programmaticFocus)
        return true;
    const NodeId fromNode = m_model->nodeOf(from);
    bool allow = true;
    emit focusChanging(m_model->isValid(fromNode) ? fromNode : NoNode, from.isValid() ? from.column() : -1,
                       m_model->nodeOf(to), to.isValid() ? to.column() : -1, &allow);
    return allow;
}

void TreeGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    if (!m_silentFocus)
        emit focusChanged(m_model->nodeOf(current), current.isValid() ? current.column() : -1);
}

// ---- expansion: the model's flags are the truth ----

void TreeGrid::followExpansion(NodeId node, bool expanded) {
    const QModelIndex index = m_model->indexOf(node);
    if (!index.isValid() || isExpanded(index) == expanded)
        return;
    // With a layout pending, QTreeView only records the change, so expanding many nodes in a row
    // (expandAll) costs one layout instead of one per node.
    scheduleDelayedItemsLayout();
    setExpanded(index, expanded);
}

void TreeGrid::viewExpansion(const QModelIndex& index, bool expanded) {
    if (m_restoring)
        return;
    const NodeId node = m_model->nodeOf(index);
    m_model->setExpanded(node, expanded);
    if (expanded)
        emit nodeExpanded(node);
    else
        emit nodeCollapsed(node);
}

void TreeGrid::restoreExpansion() {
    m_restoring = true;
    scheduleDelayedItemsLayout();
    for (NodeId node : m_model->expandedNodes())
        if (m_model->childCount(node) > 0)
            setExpanded(m_model->indexOf(node), true);
    m_restoring = false;
}

// ---- search, columns, drops ----

void TreeGrid::keyboardSearch(const QString& search) {
    if (!searchMatches) {
        QTreeView::keyboardSearch(search);
        return;
    }
    const bool extend = !search.isEmpty() && m_searchTime.isValid() &&
                        m_searchTime.elapsed() <= QApplication::keyboardInputInterval();
    m_searchTime.start();
    m_searchText = extend ? m_searchText + search : search;
    if (m_searchText.isEmpty())
        return;
    // Always from the first node, so that the same text finds the same node wherever the focus is.
    for (NodeId n = m_model->firstNode(); n != NoNode; n = m_model->nextNode(n)) {
        if (!m_model->isShown(n) || !searchMatches(n, m_searchText))
            continue;
        if (n != focusedNode())
            moveFocus(n, focusedColumn());
        // Only a move the owner allowed opens the way to the node.
        if (n == focusedNode())
            scrollTo(currentIndex());
        return;
    }
}

QModelIndex TreeGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // The view counts an unseen focused node as its first row; the user sees it in its collapsed
    // parent, so the keys move on from there.
    const NodeId current = focusedNode();
    if ((action == MoveDown || action == MoveUp) && current != NoNode && !m_model->isVisible(current)) {
        const NodeId to =
            action == MoveDown ? m_model->nextVisibleNode(current) : m_model->previousVisibleNode(current);
        return to == NoNode ? currentIndex() : m_model->indexOf(to, focusedColumn());
    }
    return QTreeView::moveCursor(action, modifiers);
}

void TreeGrid::setColumnVisible(int column, bool visible) {
    setColumnHidden(column, !visible);
}

QRect TreeGrid::cellRect(NodeId node, int column) const {
    const QRect r = visualRect(m_model->indexOf(node, column));
    if (r.isEmpty())
        return {};
    // visualRect leaves out the tree column's indentation; the cell spans the whole section.
    return QRect(columnViewportPosition(column), r.top(), columnWidth(column), r.height());
}

DropPosition TreeGrid::dropPositionAt(const QPoint& pos, NodeId* node) const {
    QModelIndex index = indexAt(pos);
    // Beside the sections (or over an indentation) still counts as the row at that height.
    for (int visual = 0; !index.isValid() && visual < header()->count(); ++visual) {
        const int logical = header()->logicalIndex(visual);
        if (!isColumnHidden(logical) && columnWidth(logical) > 0)
            index = indexAt(QPoint(columnViewportPosition(logical) + columnWidth(logical) - 1, pos.y()));
    }
    const NodeId target = m_model->nodeOf(index);
    if (node)
        *node = target;
    if (target == NoNode)
        return DropPosition::On; // the empty area: onto the root, i.e. last at the top level
    const QRect r = visualRect(index);
    const int y = pos.y() - r.top();
    if (y * 4 < r.height())
        return DropPosition::Above;
    if (y * 4 >= r.height() * 3)
        return DropPosition::Below;
    return DropPosition::On;
}

// ---- dragging ----

void TreeGrid::startDrag(Qt::DropActions) {
    const NodeId node = focusedNode();
    if (node == NoNode || (dragAllowed && !dragAllowed(node)))
        return;
    QMimeData* data = m_model->mimeData({m_model->indexOf(node)});
    if (!data)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const QRect row = visualRect(m_model->indexOf(node)).intersected(viewport()->rect());
    if (!row.isEmpty())
        drag->setPixmap(viewport()->grab(row));
    // The drop has moved the node already, if it was allowed: nothing is left to remove here.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

NodeId TreeGrid::draggedNode(const QDropEvent* event) const {
    // The data names this tree's model, which only this view shows.
    const NodeId node = m_model->nodeInMimeData(event->mimeData());
    if (node == NoNode || (dragAllowed && !dragAllowed(node)))
        return NoNode;
    return node;
}

bool TreeGrid::dropAllowed(NodeId node, const QPoint& pos, NodeId* target, DropPosition* where) const {
    *where = dropPositionAt(pos, target);
    return !dragOver || dragOver(node, *target, *where);
}

void TreeGrid::showDropMark(NodeId target, DropPosition where) {
    if (target == m_dropTarget && where == m_dropWhere)
        return;
    m_dropTarget = target;
    m_dropWhere = where;
    viewport()->update();
}

void TreeGrid::dragEnterEvent(QDragEnterEvent* event) {
    if (draggedNode(event) == NoNode) {
        event->ignore();
        return;
    }
    // The view's own handling expands a node held under the mouse and scrolls at the edges.
    QTreeView::dragEnterEvent(event);
    event->setDropAction(Qt::MoveAction);
    event->accept();
    setState(DraggingState);
}

void TreeGrid::dragMoveEvent(QDragMoveEvent* event) {
    QTreeView::dragMoveEvent(event);
    const NodeId node = draggedNode(event);
    NodeId target = NoNode;
    DropPosition where = DropPosition::On;
    if (node != NoNode && dropAllowed(node, event->position().toPoint(), &target, &where)) {
        showDropMark(target, where);
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        showDropMark(NoNode, DropPosition::On);
        event->ignore();
    }
}

void TreeGrid::dragLeaveEvent(QDragLeaveEvent* event) {
    QTreeView::dragLeaveEvent(event);
    showDropMark(NoNode, DropPosition::On);
}

void TreeGrid::dropEvent(QDropEvent* event) {
    // Not the view's own drop, which would move the model's rows itself.
    stopAutoScroll();
    setState(NoState);
    showDropMark(NoNode, DropPosition::On);
    const NodeId node = draggedNode(event);
    NodeId target = NoNode;
    DropPosition where = DropPosition::On;
    if (node == NoNode || !dropAllowed(node, event->position().toPoint(), &target, &where)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    if (dragDrop)
        dragDrop(node, target, where);
}

void TreeGrid::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    if (m_dropTarget == NoNode || !m_model->isValid(m_dropTarget))
        return;
    const QRect row = visualRect(m_model->indexOf(m_dropTarget));
    if (row.isEmpty())
        return;
    // Across the whole row: a line above or below it, or a frame around it for "on".
    const QRect mark(row.left(), row.top(), viewport()->width() - row.left(), row.height());
    QPainter p(viewport());
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    if (m_dropWhere == DropPosition::Above)
        p.drawLine(mark.topLeft(), mark.topRight());
    else if (m_dropWhere == DropPosition::Below)
        p.drawLine(mark.bottomLeft(), mark.bottomRight());
    else
        p.drawRect(mark.adjusted(1, 1, -1, -1));
}

} // namespace controls
