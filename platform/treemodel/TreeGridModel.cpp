/*
 * Keeps a tree in a flat vector indexed by NodeId: each node holds its parent, its row among its
 * siblings, its children and its expansion and check state, and removed ids are recycled through
 * m_free with a serial telling reuses apart. Qt views see it as a QAbstractItemModel whose
 * internal id is the NodeId; under a filter, rows come from the shown tables applyFilter builds.
 * Edits signal each row change only outside an update; beginUpdate and endUpdate nest, wrap all in
 * one reset and on the last end sort and refilter. Check states spread down when set and are
 * re-derived upward.
 */
#include "treemodel/TreeGridModel.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

#include <algorithm>

namespace controls {

// While a filter is set, a structural change resets the views once and applies the filter anew,
// instead of signalling rows the views may not show.
class TreeGridModel::FilterBracket {
  public:
    // Inside a running update the outer endUpdate already refilters, so only the outermost edit
    // opens its own update; nested calls, such as insertNode into addChild, find updating() true
    // and add nothing.
    explicit FilterBracket(TreeGridModel& model)
        : m_model(model), m_on(model.filtered() && !model.updating()) {
        if (m_on)
            m_model.beginUpdate();
    }
    ~FilterBracket() {
        if (m_on)
            m_model.endUpdate();
    }
    FilterBracket(const FilterBracket&) = delete;
    FilterBracket& operator=(const FilterBracket&) = delete;

  private:
    TreeGridModel& m_model;
    bool m_on;
};

TreeGridModel::TreeGridModel(int columns, QObject* parent) : QAbstractItemModel(parent), m_columns(columns) {}

TreeGridModel::~TreeGridModel() = default;

void TreeGridModel::setHeaders(const QStringList& captions) {
    m_headers = captions;
    // During an update the closing reset makes views reread the headers anyway.
    if (!updating() && m_columns > 0)
        emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
}

// ---- structure ----

void TreeGridModel::renumber(NodeId parent, int from) {
    // Rows from from onward take their list position; called after an insert or erase at from,
    // when the later entries have shifted.
    const std::vector<NodeId>& list = childList(parent);
    for (size_t i = size_t(from); i < list.size(); ++i)
        m_nodes[size_t(list[i])].row = int(i);
}

NodeId TreeGridModel::insertAt(NodeId parent, int row) {
    NodeId id;
    // A recycled id gets a fresh Node; a new id grows m_nodes and m_serials in step.
    if (!m_free.empty()) {
        id = m_free.back();
        m_free.pop_back();
        m_nodes[size_t(id)] = Node();
    } else {
        id = NodeId(m_nodes.size());
        m_nodes.emplace_back();
        m_serials.push_back(0);
    }
    // Every id handed out, new or recycled, gets a new serial, so drag data naming an earlier node
    // with this id no longer matches.
    m_serials[size_t(id)] = ++m_lastSerial;
    Node& n = m_nodes[size_t(id)];
    n.parent = parent;
    n.row = row;
    n.alive = true;
    // A checked parent stays consistent only if its new child is checked too.
    if (m_checkable && parent != NoNode && m_nodes[size_t(parent)].check == Qt::Checked)
        n.check = Qt::Checked;

    // Under a filter FilterBracket has already started an update, so row signals, which would name
    // list rows rather than shown rows, are skipped.
    const bool signal = !updating();
    if (signal)
        beginInsertRows(indexOf(parent), row, row);
    std::vector<NodeId>& list = childList(parent);
    list.insert(list.begin() + row, id);
    // Appending at the end shifts nobody, so renumbering is needed only for an insert in the
    // middle.
    if (size_t(row) + 1 < list.size())
        renumber(parent, row + 1);
    if (signal)
        endInsertRows();
    return id;
}

NodeId TreeGridModel::addChild(NodeId parent) {
    const FilterBracket bracket(*this);
    if (parent != NoNode && !alive(parent))
        return NoNode;
    return insertAt(parent, int(childList(parent).size()));
}

NodeId TreeGridModel::insertNode(NodeId target, DropPosition where) {
    const FilterBracket bracket(*this);
    if (target == NoNode)
        return addChild(NoNode);
    if (!alive(target))
        return NoNode;
    if (where == DropPosition::On)
        return addChild(target);
    const Node& t = m_nodes[size_t(target)];
    // Above takes the target's row and Below the next one: a target at row 2 with Below inserts at
    // row 3 of the same parent, pushing the old row 3 down.
    return insertAt(t.parent, t.row + (where == DropPosition::Below ? 1 : 0));
}

// row counts positions in the new parent's list as it is before the node leaves its old place.
void TreeGridModel::moveTo(NodeId node, NodeId newParent, int row) {
    const NodeId oldParent = m_nodes[size_t(node)].parent;
    const int oldRow = m_nodes[size_t(node)].row;
    // Dropping a node at its own row or right after it leaves the order unchanged, and Qt's
    // beginMoveRows refuses such a move.
    if (oldParent == newParent && (row == oldRow || row == oldRow + 1))
        return;
    const bool signal = !updating();
    if (signal && !beginMoveRows(indexOf(oldParent), oldRow, oldRow, indexOf(newParent), row))
        return;
    std::vector<NodeId>& from = childList(oldParent);
    from.erase(from.begin() + oldRow);
    renumber(oldParent, oldRow);
    // row counts the node itself, so a later slot in the same list is one less once its old slot
    // is gone: a node at row 1 moved to row 4 lands at index 3.
    const int dest = (oldParent == newParent && row > oldRow) ? row - 1 : row;
    std::vector<NodeId>& to = childList(newParent);
    to.insert(to.begin() + dest, node);
    m_nodes[size_t(node)].parent = newParent;
    renumber(newParent, dest);
    if (signal)
        endMoveRows();
    // Both parents lose or gain a child, so both re-derive their states.
    if (m_checkable) {
        refreshParentChecks(oldParent);
        refreshParentChecks(newParent);
    }
}

void TreeGridModel::moveNode(NodeId node, NodeId target, DropPosition where) {
    const FilterBracket bracket(*this);
    if (!alive(node) || node == target || (target != NoNode && !alive(target)))
        return;
    NodeId newParent;
    int row;
    if (target == NoNode) {
        newParent = NoNode;
        row = int(m_roots.size());
    } else if (where == DropPosition::On) {
        newParent = target;
        // On makes the node the target's last child.
        row = int(m_nodes[size_t(target)].children.size());
    } else {
        // Example: dropping A beside its grandchild G picks G's parent, a child of A, as the new
        // parent, and the check below refuses it.
        newParent = m_nodes[size_t(target)].parent;
        row = m_nodes[size_t(target)].row + (where == DropPosition::Below ? 1 : 0);
    }
    // A node cannot become its own descendant.
    if (newParent != NoNode && (newParent == node || isAncestor(node, newParent)))
        return;
    moveTo(node, newParent, row);
}

void TreeGridModel::moveToParent(NodeId node, NodeId newParent) {
    moveNode(node, newParent, DropPosition::On);
}

void TreeGridModel::moveToParents(const std::vector<std::pair<NodeId, NodeId>>& moves) {
    const FilterBracket bracket(*this);
    // Outside an update each move goes through moveToParent with its own signals and checks.
    if (!updating()) {
        for (const auto& [node, parent] : moves)
            moveToParent(node, parent);
        return;
    }
    std::vector<NodeId> touched; // owners of lists to tidy; NoNode stands for the roots
    std::vector<char> listed(m_nodes.size() + 1, 0);
    auto touch = [&](NodeId owner) {
        char& flag = listed[size_t(owner + 1)];
        if (!flag) {
            flag = 1;
            touched.push_back(owner);
        }
    };
    // Each move is checked against the tree as the moves before it left it; the node is appended
    // to its new list but stays in its old one for now.
    for (const auto& [node, newParent] : moves) {
        if (!alive(node) || (newParent != NoNode && !alive(newParent)))
            continue;
        if (newParent != NoNode && (newParent == node || isAncestor(node, newParent)))
            continue;
        touch(m_nodes[size_t(node)].parent);
        touch(newParent);
        m_nodes[size_t(node)].parent = newParent;
        childList(newParent).push_back(node);
    }
    // A list keeps the nodes that still belong to it, each at its last place.
    std::vector<char> seen(m_nodes.size(), 0);
    // Walking from the back makes the first meeting a node's last place; entries whose node now
    // names another parent are dropped. seen is cleared after each list so the next list starts
    // fresh.
    for (NodeId owner : touched) {
        std::vector<NodeId>& list = childList(owner);
        std::vector<NodeId> kept;
        kept.reserve(list.size());
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (m_nodes[size_t(*it)].parent == owner && !seen[size_t(*it)]) {
                seen[size_t(*it)] = 1;
                kept.push_back(*it);
            }
        for (NodeId n : kept)
            seen[size_t(n)] = 0;
        // kept was filled back to front, so reversing restores list order.
        list.assign(kept.rbegin(), kept.rend());
        renumber(owner, 0);
    }
    // Every touched owner is refreshed once, after all lists are final.
    if (m_checkable)
        for (NodeId owner : touched)
            refreshParentChecks(owner);
}

void TreeGridModel::reorderChildren(const std::vector<NodeId>& order) {
    const FilterBracket bracket(*this);
    // How many of each parent's children are given; index 0 stands for the roots.
    std::vector<int> given(m_nodes.size() + 1, 0);
    std::vector<NodeId> parents;
    for (NodeId n : order) {
        if (!alive(n))
            return;
        const NodeId p = m_nodes[size_t(n)].parent;
        if (given[size_t(p + 1)]++ == 0)
            parents.push_back(p);
    }
    // Each named parent must have all its children in order, else nothing changes: a parent with
    // three children named only twice aborts the call.
    for (NodeId p : parents)
        if (size_t(given[size_t(p + 1)]) != childList(p).size())
            return;
    const bool signal = !updating();
    QModelIndexList before;
    if (signal) {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        // Persistent indexes are taken before the lists change and mapped afterwards through their
        // node ids, whose rows may have moved.
        before = persistentIndexList();
    }
    for (NodeId p : parents)
        childList(p).clear();
    // Children come back in the order they appear in order; groups of different parents may
    // interleave there.
    for (NodeId n : order)
        childList(m_nodes[size_t(n)].parent).push_back(n);
    for (NodeId p : parents)
        renumber(p, 0);
    if (signal) {
        QModelIndexList after;
        for (const QModelIndex& i : before)
            after << indexOf(nodeOf(i), i.column());
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
}

void TreeGridModel::removeNode(NodeId node) {
    const FilterBracket bracket(*this);
    if (!alive(node))
        return;
    const NodeId parent = m_nodes[size_t(node)].parent;
    const int row = m_nodes[size_t(node)].row;
    const bool signal = !updating();
    if (signal)
        beginRemoveRows(indexOf(parent), row, row);
    std::vector<NodeId>& list = childList(parent);
    list.erase(list.begin() + row);
    renumber(parent, row);
    if (signal)
        endRemoveRows();

    // The row leaves the view first, while its nodes still exist; children are pushed before a
    // node is reset, since the reset clears its list.
    std::vector<NodeId> stack{node};
    while (!stack.empty()) {
        const NodeId id = stack.back();
        stack.pop_back();
        Node& n = m_nodes[size_t(id)];
        stack.insert(stack.end(), n.children.begin(), n.children.end());
        // The reset node no longer counts as alive, and its id goes back to m_free for insertAt to
        // reuse.
        n = Node();
        m_free.push_back(id);
        freeRecord(id);
    }
    // When the last child is gone refreshParentChecks leaves the parent's state as it was.
    if (m_checkable)
        refreshParentChecks(parent);
}

void TreeGridModel::clear() {
    const bool signal = !updating();
    if (signal)
        beginResetModel();
    m_nodes.clear();
    m_serials.clear(); // m_lastSerial goes on, so new nodes never match old ones
    m_free.clear();
    m_roots.clear();
    freeAllRecords();
    // With a filter set the shown tables are rebuilt for the empty tree.
    if (m_keep)
        applyFilter();
    if (signal)
        endResetModel();
}

bool TreeGridModel::isValid(NodeId node) const {
    return alive(node);
}

int TreeGridModel::nodeCount() const {
    // Freed ids keep their slots, so slots minus freed ids gives the live nodes.
    return int(m_nodes.size() - m_free.size());
}

NodeId TreeGridModel::parentOf(NodeId node) const {
    return alive(node) ? m_nodes[size_t(node)].parent : NoNode;
}

int TreeGridModel::childCount(NodeId node) const {
    // NoNode stands for the invisible root, whose children are the top-level nodes.
    if (node == NoNode)
        return int(m_roots.size());
    return alive(node) ? int(m_nodes[size_t(node)].children.size()) : 0;
}

NodeId TreeGridModel::childAt(NodeId node, int row) const {
    if (node != NoNode && !alive(node))
        return NoNode;
    const std::vector<NodeId>& list = childList(node);
    return row >= 0 && size_t(row) < list.size() ? list[size_t(row)] : NoNode;
}

int TreeGridModel::rowOf(NodeId node) const {
    return alive(node) ? m_nodes[size_t(node)].row : -1;
}

int TreeGridModel::levelOf(NodeId node) const {
    if (!alive(node))
        return -1;
    int level = 0;
    // Top-level nodes are at level 0.
    for (NodeId p = m_nodes[size_t(node)].parent; p != NoNode; p = m_nodes[size_t(p)].parent)
        ++level;
    return level;
}

bool TreeGridModel::isAncestor(NodeId ancestor, NodeId node) const {
    if (!alive(ancestor) || !alive(node))
        return false;
    // Starts at the parent, so a node is not its own ancestor.
    for (NodeId p = m_nodes[size_t(node)].parent; p != NoNode; p = m_nodes[size_t(p)].parent)
        if (p == ancestor)
            return true;
    return false;
}

// ---- walks ----

NodeId TreeGridModel::firstNode() const {
    return m_roots.empty() ? NoNode : m_roots.front();
}

NodeId TreeGridModel::lastNode() const {
    if (m_roots.empty())
        return NoNode;
    // Going down through last children from the last root reaches the final node in pre-order.
    NodeId n = m_roots.back();
    while (!m_nodes[size_t(n)].children.empty())
        n = m_nodes[size_t(n)].children.back();
    return n;
}

// The first node after node's subtree: its next sibling, or the next sibling of the nearest ancestor
// that has one.
NodeId TreeGridModel::afterSubtree(NodeId node) const {
    // Example: for the last child of a parent that has a next sibling, the loop climbs once and
    // returns that sibling; past the last root it returns NoNode.
    while (node != NoNode) {
        const Node& n = m_nodes[size_t(node)];
        const std::vector<NodeId>& siblings = childList(n.parent);
        if (size_t(n.row) + 1 < siblings.size())
            return siblings[size_t(n.row) + 1];
        node = n.parent;
    }
    return NoNode;
}

NodeId TreeGridModel::nextNode(NodeId node) const {
    if (!alive(node))
        return NoNode;
    const Node& n = m_nodes[size_t(node)];
    // Plain pre-order, regardless of expansion and filter.
    return n.children.empty() ? afterSubtree(node) : n.children.front();
}

NodeId TreeGridModel::previousNode(NodeId node) const {
    if (!alive(node))
        return NoNode;
    const Node& n = m_nodes[size_t(node)];
    // A first child is preceded by its parent, the first root by NoNode.
    if (n.row == 0)
        return n.parent;
    // Any other node is preceded by the deepest last descendant of its previous sibling.
    NodeId p = childList(n.parent)[size_t(n.row) - 1];
    while (!m_nodes[size_t(p)].children.empty())
        p = m_nodes[size_t(p)].children.back();
    return p;
}

// The outermost collapsed ancestor hides node; NoNode when node is visible.
NodeId TreeGridModel::topCollapsedAncestor(NodeId node) const {
    NodeId top = NoNode;
    // The loop keeps overwriting top while climbing, so the collapsed ancestor nearest the root
    // wins; node's own expansion does not count.
    for (NodeId p = m_nodes[size_t(node)].parent; p != NoNode; p = m_nodes[size_t(p)].parent)
        if (!m_nodes[size_t(p)].expanded)
            top = p;
    return top;
}

NodeId TreeGridModel::nextVisibleNode(NodeId node) const {
    if (!alive(node))
        return NoNode;
    NodeId next;
    if (const NodeId hider = topCollapsedAncestor(node); hider != NoNode) {
        // A hidden node continues after its hider's subtree, not inside it.
        next = afterSubtree(hider);
    } else {
        const Node& n = m_nodes[size_t(node)];
        next = n.expanded && !n.children.empty() ? n.children.front() : afterSubtree(node);
    }
    // What a filter hides, it hides with its whole subtree.
    while (next != NoNode && !isShown(next))
        next = afterSubtree(next);
    return next;
}

NodeId TreeGridModel::previousVisibleNode(NodeId node) const {
    if (!alive(node))
        return NoNode;
    // A hidden node steps back to its hider, since everything between them lies in the hider's
    // collapsed subtree.
    if (const NodeId hider = topCollapsedAncestor(node); hider != NoNode)
        return hider;
    // Among the shown: the previous shown sibling's last shown descendant, or the parent.
    const Node& n = m_nodes[size_t(node)];
    const std::vector<NodeId>& siblings = childList(n.parent);
    int row = n.row - 1;
    while (row >= 0 && !isShown(siblings[size_t(row)]))
        --row;
    if (row < 0)
        return n.parent;
    NodeId p = siblings[size_t(row)];
    // Descends only through expanded nodes that have shown children.
    while (m_nodes[size_t(p)].expanded && !shownList(p).empty())
        p = shownList(p).back();
    return p;
}

bool TreeGridModel::isVisible(NodeId node) const {
    return alive(node) && isShown(node) && topCollapsedAncestor(node) == NoNode;
}

// ---- filter ----

bool TreeGridModel::isShown(NodeId node) const {
    // Ids beyond m_shownRows, made since the filter last ran, count as not shown. applyFilter
    // marks every ancestor of a kept node, so a node not shown has no shown descendant.
    return alive(node) && (!m_keep || (size_t(node) < m_shownRows.size() && m_shownRows[size_t(node)] >= 0));
}

void TreeGridModel::setFilter(std::function<bool(NodeId)> keep) {
    // Setting no filter when none is set sends no reset.
    if (!keep && !m_keep)
        return;
    if (updating()) {
        // Inside an update the filter is only stored; the final endUpdate applies it.
        m_keep = std::move(keep);
        return;
    }
    beginResetModel();
    m_keep = std::move(keep);
    if (m_keep) {
        applyFilter();
    } else {
        // Without a filter the shown tables are emptied and m_kept goes to 0.
        m_shownRows = {};
        m_shownLists = {};
        m_kept = 0;
    }
    endResetModel();
}

void TreeGridModel::applyFilter() {
    // The nodes are asked in id order, the order their records lie in memory.
    std::vector<char> shown(m_nodes.size(), 0);
    m_kept = 0;
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        if (!m_nodes[i].alive || !m_keep(NodeId(i)))
            continue;
        // m_kept counts the nodes the predicate kept, not ancestors shown only for their sake.
        ++m_kept;
        // The climb stops at the first node already marked, whose ancestors are marked too, so
        // each node is marked at most once.
        for (NodeId a = NodeId(i); a != NoNode && !shown[size_t(a)]; a = m_nodes[size_t(a)].parent)
            shown[size_t(a)] = 1;
    }
    // Only the shown parents' lists are walked.
    m_shownRows.assign(m_nodes.size(), -1);
    m_shownLists.assign(m_nodes.size() + 1, {});
    std::vector<NodeId> parents{NoNode};
    while (!parents.empty()) {
        const NodeId p = parents.back();
        parents.pop_back();
        std::vector<NodeId>& list = m_shownLists[size_t(p + 1)];
        // A shown row is the position among shown siblings: of children a, b, c with only a and c
        // shown, a gets 0 and c gets 1.
        for (NodeId c : childList(p))
            if (shown[size_t(c)]) {
                m_shownRows[size_t(c)] = int(list.size());
                list.push_back(c);
                // Leaves need no list walk of their own.
                if (!m_nodes[size_t(c)].children.empty())
                    parents.push_back(c);
            }
    }
}

// ---- expansion ----

bool TreeGridModel::isExpanded(NodeId node) const {
    return alive(node) && m_nodes[size_t(node)].expanded;
}

void TreeGridModel::setExpanded(NodeId node, bool expanded) {
    if (!alive(node) || m_nodes[size_t(node)].expanded == expanded)
        return;
    m_nodes[size_t(node)].expanded = expanded;
    // Views learn of expansion from expansionChanged, which is not emitted during an update.
    if (!updating())
        emit expansionChanged(node, expanded);
}

// Only nodes with children are flagged: a leaf has nothing to show, and the view keeps
// one entry per expanded node.
void TreeGridModel::expandAll(NodeId node) {
    if (node != NoNode && !alive(node))
        return;
    std::vector<NodeId> stack;
    // NoNode expands every root's subtree.
    if (node == NoNode)
        stack = m_roots;
    else
        stack.push_back(node);
    while (!stack.empty()) {
        const NodeId id = stack.back();
        stack.pop_back();
        const std::vector<NodeId>& children = m_nodes[size_t(id)].children;
        if (children.empty())
            continue;
        stack.insert(stack.end(), children.begin(), children.end());
        setExpanded(id, true);
    }
}

std::vector<NodeId> TreeGridModel::expandedNodes() const {
    std::vector<NodeId> result;
    // The result is in id order, not tree order.
    for (size_t i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i].alive && m_nodes[i].expanded)
            result.push_back(NodeId(i));
    return result;
}

// ---- checks ----

void TreeGridModel::setCheckable(bool on) {
    if (m_checkable == on)
        return;
    m_checkable = on;
    // Flags and check data change for every node.
    if (!updating() && !m_roots.empty()) {
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    }
}

Qt::CheckState TreeGridModel::checkState(NodeId node) const {
    return alive(node) ? m_nodes[size_t(node)].check : Qt::Unchecked;
}

void TreeGridModel::checkChanged(NodeId node) {
    // A node hidden by the filter has no index, so nothing is emitted for it.
    if (const QModelIndex i = indexOf(node); !updating() && i.isValid())
        emit dataChanged(i, i, {Qt::CheckStateRole});
}

void TreeGridModel::setCheckState(NodeId node, Qt::CheckState state) {
    if (!alive(node))
        return;
    m_nodes[size_t(node)].check = state;
    checkChanged(node);
    // Checked and Unchecked spread to the whole subtree; PartiallyChecked is set on the node
    // alone.
    if (state != Qt::PartiallyChecked) {
        std::vector<NodeId> stack{node};
        while (!stack.empty()) {
            const NodeId id = stack.back();
            stack.pop_back();
            const std::vector<NodeId>& children = m_nodes[size_t(id)].children;
            if (children.empty())
                continue;
            for (NodeId c : children) {
                m_nodes[size_t(c)].check = state;
                stack.push_back(c);
            }
            // One signal per child list covers its first to last child; under a filter those
            // nodes' shown rows need not form that range, so it is left out.
            if (!updating() && !filtered())
                emit dataChanged(indexOf(children.front()), indexOf(children.back()), {Qt::CheckStateRole});
        }
    }
    // Ancestors are re-derived once, from node's parent up.
    refreshParentChecks(m_nodes[size_t(node)].parent);
}

// Re-derives the check state of parent and its ancestors from their children.
void TreeGridModel::refreshParentChecks(NodeId parent) {
    while (parent != NoNode) {
        Node& p = m_nodes[size_t(parent)];
        if (p.children.empty())
            return;
        // Example: children Checked and Unchecked give PartiallyChecked; all Checked give Checked.
        const Qt::CheckState first = m_nodes[size_t(p.children.front())].check;
        Qt::CheckState state = first;
        for (NodeId c : p.children)
            if (m_nodes[size_t(c)].check != first) {
                state = Qt::PartiallyChecked;
                break;
            }
        // An unchanged parent leaves every higher ancestor unchanged too, so the climb stops.
        if (state == p.check)
            return;
        p.check = state;
        checkChanged(parent);
        parent = p.parent;
    }
}

// ---- updates and sorting ----

void TreeGridModel::beginUpdate() {
    // The reset brackets the whole update, so views never see the structure half-built.
    if (m_updateDepth++ == 0)
        beginResetModel();
}

void TreeGridModel::endUpdate() {
    // An unmatched endUpdate is ignored; only the outermost end finishes the update.
    if (m_updateDepth == 0 || --m_updateDepth > 0)
        return;
    // Sorting comes before filtering so the shown lists follow the new order.
    if (m_autoSort && compare)
        sortLevels(NoNode, true);
    if (m_keep)
        applyFilter();
    endResetModel();
}

void TreeGridModel::sortLevels(NodeId node, bool recursive) {
    const auto less = [this](NodeId a, NodeId b) { return compare(a, b) < 0; };
    std::vector<NodeId> stack{node};
    while (!stack.empty()) {
        const NodeId p = stack.back();
        stack.pop_back();
        std::vector<NodeId>& list = childList(p);
        // Owners that add children in order pay one pass instead of a sort.
        if (!std::is_sorted(list.begin(), list.end(), less)) {
            // The stable sort keeps nodes that compare equal in their current order.
            std::stable_sort(list.begin(), list.end(), less);
            renumber(p, 0);
        }
        // Only nodes with children are stacked, since a leaf's list is empty.
        if (recursive)
            for (NodeId c : list)
                if (!m_nodes[size_t(c)].children.empty())
                    stack.push_back(c);
    }
}

void TreeGridModel::sort(NodeId node, bool recursive) {
    const FilterBracket bracket(*this);
    if (!compare || (node != NoNode && !alive(node)))
        return;
    // Inside an update, including one FilterBracket opens, the closing reset informs views, so
    // only the lists change.
    if (updating()) {
        sortLevels(node, recursive);
        return;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    sortLevels(node, recursive);
    QModelIndexList to;
    to.reserve(from.size());
    // Internal ids survive a sort, so each persistent index is re-made from its node at its new
    // row.
    for (const QModelIndex& i : from) {
        const NodeId n = nodeOf(i);
        to.append(indexOf(n, i.column()));
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TreeGridModel::nodeChanged(NodeId node) {
    // Nothing is signalled for hidden nodes or during an update; the range spans every column of
    // the node's row.
    if (updating() || !isShown(node) || m_columns <= 0)
        return;
    emit dataChanged(indexOf(node, 0), indexOf(node, m_columns - 1));
}

// ---- indexes ----

QModelIndex TreeGridModel::indexOf(NodeId node, int column) const {
    if (!isShown(node) || column < 0 || column >= m_columns)
        return {};
    // The row is the node's shown row; the internal id carries the NodeId back to nodeOf.
    return createIndex(shownRow(node), column, quintptr(node));
}

NodeId TreeGridModel::nodeOf(const QModelIndex& index) const {
    // Indexes of other models are refused, since their internal ids mean nothing here.
    if (!index.isValid() || index.model() != this)
        return NoNode;
    return NodeId(index.internalId());
}

QModelIndex TreeGridModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= m_columns)
        return {};
    NodeId p = NoNode;
    if (parent.isValid()) {
        p = nodeOf(parent);
        // Only column 0 parents have children, as Qt tree views expect.
        if (parent.column() != 0 || !alive(p))
            return {};
    }
    const std::vector<NodeId>& list = shownList(p);
    if (size_t(row) >= list.size())
        return {};
    return createIndex(row, column, quintptr(list[size_t(row)]));
}

QModelIndex TreeGridModel::parent(const QModelIndex& child) const {
    const NodeId n = nodeOf(child);
    // Dead nodes are tolerated: a view may still hold indexes while an update rebuilds the tree.
    if (!alive(n))
        return {};
    const NodeId p = m_nodes[size_t(n)].parent;
    if (p == NoNode)
        return {};
    return indexOf(p);
}

QModelIndex TreeGridModel::sibling(int row, int column, const QModelIndex& index) const {
    if (!index.isValid() || column < 0 || column >= m_columns)
        return {};
    // Keeping the row keeps the internal id, so no parent lookup is needed.
    if (row == index.row())
        return createIndex(row, column, index.internalId());
    return this->index(row, column, parent(index));
}

int TreeGridModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return int(shownList(NoNode).size());
    const NodeId n = nodeOf(parent);
    return parent.column() == 0 && isShown(n) ? int(shownList(n).size()) : 0;
}

int TreeGridModel::columnCount(const QModelIndex&) const {
    return m_columns;
}

bool TreeGridModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant TreeGridModel::data(const QModelIndex& index, int role) const {
    const NodeId n = nodeOf(index);
    if (!alive(n))
        return {};
    // The check box lives in column 0 only; every other request goes to cellData, and is empty
    // when none is set.
    if (role == Qt::CheckStateRole && m_checkable && index.column() == 0)
        return int(m_nodes[size_t(n)].check);
    return cellData ? cellData(n, index.column(), role) : QVariant();
}

bool TreeGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const NodeId n = nodeOf(index);
    if (role != Qt::CheckStateRole || !m_checkable || index.column() != 0 || !alive(n))
        return false;
    bool ok = false;
    const int state = value.toInt(&ok);
    // Qt's states run 0 Unchecked, 1 PartiallyChecked, 2 Checked; anything else, or a value that
    // is not a number, is refused.
    if (!ok || state < Qt::Unchecked || state > Qt::Checked)
        return false;
    setCheckState(n, Qt::CheckState(state));
    return true;
}

QVariant TreeGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_headers.size())
        return m_headers.at(section);
    return {};
}

Qt::ItemFlags TreeGridModel::flags(const QModelIndex& index) const {
    if (!alive(nodeOf(index)))
        return Qt::NoItemFlags;
    // Whether a node may really be dragged, and where to, is the view's owner's decision.
    Qt::ItemFlags f =
        Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (m_checkable && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

// ---- dragging ----

QString TreeGridModel::nodeMimeType() {
    return QStringLiteral("application/x-treegrid-node");
}

QStringList TreeGridModel::mimeTypes() const {
    return {nodeMimeType()};
}

QMimeData* TreeGridModel::mimeData(const QModelIndexList& indexes) const {
    // Only the first index's node travels; a dead or missing one starts no drag.
    const NodeId node = indexes.isEmpty() ? NoNode : nodeOf(indexes.first());
    if (!alive(node))
        return nullptr;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The payload is the model's address, the node id and its serial.
    out << quint64(quintptr(this)) << qint32(node) << quint32(serialOf(node));
    auto* data = new QMimeData;
    data->setData(nodeMimeType(), bytes);
    return data;
}

NodeId TreeGridModel::nodeInMimeData(const QMimeData* data) const {
    if (!data || !data->hasFormat(nodeMimeType()))
        return NoNode;
    QDataStream in(data->data(nodeMimeType()));
    quint64 model = 0;
    qint32 node = NoNode;
    quint32 serial = 0;
    in >> model >> node >> serial;
    // Data is accepted only from this very model and only while the id still carries the serial it
    // had when dragged, so a node removed and its id reused since then is refused.
    if (in.status() != QDataStream::Ok || model != quint64(quintptr(this)) || !alive(node) ||
        serialOf(node) != serial)
        return NoNode;
    return node;
}

} // namespace controls
