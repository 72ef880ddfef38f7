#pragma once

#include <QAbstractItemModel>
#include <QStringList>

#include <functional>
#include <vector>

namespace controls {

// A node of a TreeGridModel; -1 means "no node" (and, as a parent, the invisible root).
using NodeId = int;
constexpr NodeId NoNode = -1;

enum class DropPosition { Above, On, Below };

// The node store of the tree-grid: structure only (parents, children, expansion, check states).
// Each node's record lives in the owner's storage (see TreeGridStore below), indexed by NodeId.
// Structural changes made between beginUpdate() and endUpdate() cost one model reset in all.
// Core only: it runs, and is tested, without widgets.
class TreeGridModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    explicit TreeGridModel(int columns, QObject* parent = nullptr);
    ~TreeGridModel() override;

    void setHeaders(const QStringList& captions);

    // The cell contents: display text, accessible texts, decorations... by role.
    std::function<QVariant(NodeId node, int column, int role)> cellData;
    // Sorting: negative when a comes first. Used by sort() and by endUpdate() when autoSort is on.
    std::function<int(NodeId a, NodeId b)> compare;
    void setAutoSort(bool on) { m_autoSort = on; }
    bool autoSort() const { return m_autoSort; }

    // Structure
    NodeId addChild(NodeId parent); // appended as the last child (NoNode: root level)
    NodeId insertNode(NodeId target,
                      DropPosition where); // a new sibling above/below target, or last child of target (On)
    void moveNode(NodeId node, NodeId target,
                  DropPosition where); // Above/Below: sibling of target; On: last child of target
    void moveToParent(NodeId node, NodeId newParent); // as last child; NoNode: last root
    // The same for many nodes, in the order given, in time proportional to the lists touched
    // rather than one list edit per node. Moves that would put a node under itself are skipped.
    void moveToParents(const std::vector<std::pair<NodeId, NodeId>>& moves);
    // Puts the children of every parent of the given nodes in the order the nodes are given. The
    // nodes must be all the children of their parents (NoNode: the roots); otherwise nothing changes.
    void reorderChildren(const std::vector<NodeId>& order);
    void removeNode(NodeId node); // with its subtree
    void clear();
    bool isValid(NodeId node) const;
    int nodeCount() const;
    // Every node's id is below this: a walk over the ids in order touches the records in the order
    // they lie in memory.
    NodeId idLimit() const { return NodeId(m_nodes.size()); }

    NodeId parentOf(NodeId node) const; // NoNode for root-level nodes
    int childCount(NodeId node) const;  // NoNode: number of root nodes
    NodeId childAt(NodeId node, int row) const;
    int rowOf(NodeId node) const;   // position among its siblings
    int levelOf(NodeId node) const; // 0 for root-level nodes
    bool isAncestor(NodeId ancestor, NodeId node) const;

    // Walks in tree order: depth first, children before the next sibling, collapsed or not.
    NodeId firstNode() const;
    NodeId lastNode() const; // the very last node in tree order
    NodeId nextNode(NodeId node) const;
    NodeId previousNode(NodeId node) const;
    // The same, skipping nodes hidden under a collapsed ancestor.
    NodeId nextVisibleNode(NodeId node) const;
    NodeId previousVisibleNode(NodeId node) const;
    bool isVisible(NodeId node) const; // every ancestor expanded

    // Expansion state is kept here (the view follows it), so that it survives without a view.
    bool isExpanded(NodeId node) const;
    void setExpanded(NodeId node, bool expanded); // emits expansionChanged
    void expandAll(NodeId node);                  // node and its whole subtree; NoNode: everything
    std::vector<NodeId> expandedNodes() const;    // every node flagged expanded, in id order

    // Tri-state checks: checking a node checks its subtree; a parent shows partly checked
    // when its children differ.
    void setCheckable(bool on);
    Qt::CheckState checkState(NodeId node) const;
    void setCheckState(NodeId node, Qt::CheckState state);

    // Filtering: the views show only the nodes keep() accepts, with their ancestors. The structure
    // (childAt, childCount, rowOf, the walks by nextNode) keeps every node; the visible walks and
    // isVisible skip the hidden ones. Set, and after each structural change, the filter is applied
    // anew with one model reset. An empty function shows every node.
    void setFilter(std::function<bool(NodeId)> keep);
    bool filtered() const { return bool(m_keep); }
    bool isShown(NodeId node) const; // passes the filter, or leads to a node that does
    int keptCount() const { return m_kept; } // the nodes the filter itself kept, not their ancestors

    void beginUpdate(); // nests
    void endUpdate();   // the outermost one resets the model once, sorting first when autoSort
    bool updating() const { return m_updateDepth > 0; }

    void sort(NodeId node = NoNode, bool recursive = true); // stable, with compare()
    // Re-evaluates one node's cells in the views.
    void nodeChanged(NodeId node);

    QModelIndex indexOf(NodeId node, int column = 0) const;
    NodeId nodeOf(const QModelIndex& index) const;

    // Dragging: what a drag of one node carries, and the node it names. A drag made by another
    // model, or naming a node that has gone since (its id may be in use again), names none.
    static QString nodeMimeType();
    NodeId nodeInMimeData(const QMimeData* data) const;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override; // the first index's node
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& index) const override;

  signals:
    void expansionChanged(controls::NodeId node, bool expanded);

  protected:
    // A node is gone: its record is cleared (ids are reused). clear() calls freeAllRecords()
    // once instead of freeRecord() per node.
    virtual void freeRecord(NodeId) {}
    virtual void freeAllRecords() {}

    struct Node {
        NodeId parent = NoNode;
        int row = 0;
        bool alive = false;
        bool expanded = false;
        Qt::CheckState check = Qt::Unchecked;
        std::vector<NodeId> children;
    };
    std::vector<Node> m_nodes;
    std::vector<NodeId> m_free;
    std::vector<NodeId> m_roots;
    int m_columns;
    QStringList m_headers;
    bool m_autoSort = false;
    bool m_checkable = false;
    int m_updateDepth = 0;

  private:
    friend class TreeGrid; // tells a surviving node from a new one holding the same id
    class FilterBracket;
    void applyFilter();
    // The children the views see, and a node's row among them.
    const std::vector<NodeId>& shownList(NodeId parent) const {
        return m_keep ? m_shownLists[size_t(parent + 1)] : childList(parent);
    }
    int shownRow(NodeId node) const { return m_keep ? m_shownRows[size_t(node)] : m_nodes[size_t(node)].row; }
    std::function<bool(NodeId)> m_keep;
    std::vector<int> m_shownRows;                  // per node: its row among the shown, -1 hidden
    std::vector<std::vector<NodeId>> m_shownLists; // per parent + 1 (0: the roots): its shown children
    int m_kept = 0;
    quint32 serialOf(NodeId node) const { return alive(node) ? m_serials[size_t(node)] : 0; }

    std::vector<NodeId>& childList(NodeId parent) {
        return parent == NoNode ? m_roots : m_nodes[size_t(parent)].children;
    }
    const std::vector<NodeId>& childList(NodeId parent) const {
        return parent == NoNode ? m_roots : m_nodes[size_t(parent)].children;
    }
    bool alive(NodeId node) const {
        return node >= 0 && size_t(node) < m_nodes.size() && m_nodes[size_t(node)].alive;
    }
    void renumber(NodeId parent, int from);
    NodeId insertAt(NodeId parent, int row);
    void moveTo(NodeId node, NodeId newParent, int row);
    void sortLevels(NodeId node, bool recursive);
    NodeId afterSubtree(NodeId node) const;
    NodeId topCollapsedAncestor(NodeId node) const;
    void refreshParentChecks(NodeId parent);
    void checkChanged(NodeId node);

    std::vector<quint32> m_serials; // per id, renewed each time the id is given to a node
    quint32 m_lastSerial = 0;
};

// The model with a fixed record of type Record per node, cleared when the node is freed.
template <typename Record> class TreeGridStore : public TreeGridModel {
  public:
    using TreeGridModel::TreeGridModel;
    Record& record(NodeId node) {
        grow(node);
        return m_records[size_t(node)];
    }
    const Record& record(NodeId node) const { return m_records[size_t(node)]; }
    void reserve(int nodes) { m_records.reserve(size_t(nodes)); }

  protected:
    void freeRecord(NodeId node) override {
        if (size_t(node) < m_records.size())
            m_records[size_t(node)] = Record();
    }
    void freeAllRecords() override { m_records.clear(); }

  private:
    void grow(NodeId node) {
        if (size_t(node) >= m_records.size())
            m_records.resize(size_t(node) + 1);
    }
    std::vector<Record> m_records;
};

} // namespace controls
