#pragma once

#include "treemodel/TreeGridModel.h"

#include <QElapsedTimer>
#include <QTreeView>

#include <functional>

namespace controls {

// What the owner needs to draw one cell.
struct CellPaint {
    NodeId node = NoNode;
    int column = 0;
    QRect cellRect;    // the whole cell
    QRect contentRect; // the cell minus indentation and expand button (column 0); equal to cellRect elsewhere
    bool focusedCell = false; // the focused node and the focused column
    int margin = 4;           // the tree's text margin
    QPalette palette;
    QFont font;
};

// Whether focusing a node under a collapsed parent opens the parents to show it.
enum class Reveal { ExpandParents, KeepCollapsed };

// The tree-grid: a view over a TreeGridModel with a focused node and a focused column,
// owner-drawn cells, incremental search through a callback, and drop positions.
class TreeGrid : public QTreeView {
    Q_OBJECT
  public:
    explicit TreeGrid(TreeGridModel* model, QWidget* parent = nullptr);
    TreeGridModel* gridModel() const { return m_model; }

    NodeId focusedNode() const;
    int focusedColumn() const;
    // Focuses (and selects) node and column and scrolls it into view; column -1 keeps the column.
    // With KeepCollapsed a node under a collapsed parent gets the focus unseen: the arrow keys
    // then move on from the collapsed parent's row.
    void setFocusedNode(NodeId node, int column = -1, Reveal reveal = Reveal::ExpandParents);
    void setFocusedColumn(int column);
    // Moves the focus as the user would, so that focusChanging may refuse it, and opens the
    // parents of a node under a collapsed one. True when node and column have the focus now.
    bool moveFocusTo(NodeId node, int column);

    // Draws a cell's content; the tree has already drawn grid lines, tree lines and buttons.
    // Without a callback the DisplayRole text is drawn.
    std::function<void(QPainter&, const CellPaint&)> drawCell;
    // Incremental search: whether node matches the text typed so far. Every node is searched,
    // collapsed or not, in tree order from the first one, and the parents of the match are
    // opened. Keys typed within the keyboard input interval extend the text (a repeated letter
    // too: "aa" looks for "aa"); after a pause a new search begins.
    std::function<bool(NodeId node, const QString& typed)> searchMatches;

    // Dragging one node within this tree (with dragging enabled, the focused node). The owner
    // decides and moves; without callbacks every node may go anywhere and nothing moves.
    // Whether node may be dragged at all; asked when a drag starts and again on every move.
    std::function<bool(NodeId node)> dragAllowed;
    // Whether node may be dropped at where relative to target (NoNode: the empty area).
    std::function<bool(NodeId node, NodeId target, DropPosition where)> dragOver;
    // The drop, already allowed by both callbacks above.
    std::function<void(NodeId node, NodeId target, DropPosition where)> dragDrop;

    int textMargin() const { return m_margin; }
    void setTextMargin(int margin) { m_margin = margin; }
    void setColumnVisible(int column, bool visible);
    // Where a drop at pos (viewport coordinates) would go, and onto which node (NoNode: empty area).
    DropPosition dropPositionAt(const QPoint& pos, NodeId* node) const;
    QRect cellRect(NodeId node, int column) const;

  signals:
    // Before the focus moves; a slot may set *allow to false to keep it where it is.
    void focusChanging(controls::NodeId oldNode, int oldColumn, controls::NodeId newNode, int newColumn,
                       bool* allow);
    void focusChanged(controls::NodeId node, int column);
    void nodeCollapsed(controls::NodeId node);
    void nodeExpanded(controls::NodeId node);

  protected:
    void keyboardSearch(const QString& search) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    // The dragged node, or NoNode when the drag is not one of this tree's own or may not go on.
    NodeId draggedNode(const QDropEvent* event) const;
    bool dropAllowed(NodeId node, const QPoint& pos, NodeId* target, DropPosition* where) const;
    void showDropMark(NodeId target, DropPosition where);
    bool approveFocusMove(const QModelIndex& from, const QModelIndex& to);
    void moveFocus(NodeId node, int column); // as the user would: focusChanging may refuse it
    void followExpansion(NodeId node, bool expanded);
    void viewExpansion(const QModelIndex& index, bool expanded);
    void restoreExpansion();

    TreeGridModel* m_model;
    int m_margin = 4;
    bool m_programmaticFocus = false;
    bool m_restoring = false;
    NodeId m_resetNode = NoNode;
    quint32 m_resetSerial = 0;
    int m_resetColumn = 0;
    bool m_silentFocus = false;
    QString m_searchText;
    QElapsedTimer m_searchTime;
    NodeId m_dropTarget = NoNode; // where the drop mark is drawn
    DropPosition m_dropWhere = DropPosition::On;
};

} // namespace controls
