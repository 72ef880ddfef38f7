// libFuzzer target: any bytes as TemplateData loaded into the scratchpad's tree, as Load Template
// does; then a node removed, and the tree saved as a template and loaded again. Every link must
// name a live task other than its holder, once, and resolve as the template reader resolved it.
#include "dm/ScratchPlan.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using controls::NodeId;
using controls::NoNode;

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_scratchtree: %s\n", what);
        std::abort();
    }
}

void flatten(const std::vector<TemplateNode>& nodes, std::vector<const TemplateNode*>& out) {
    for (const TemplateNode& n : nodes) {
        out.push_back(&n);
        flatten(n.Children, out);
    }
}

std::vector<NodeId> treeOrder(const ScratchTreeStore& store) {
    std::vector<NodeId> out;
    for (NodeId n = store.firstNode(); n != NoNode; n = store.nextNode(n))
        out.push_back(n);
    return out;
}

void checkLinks(const ScratchTreeStore& store) {
    for (NodeId n : treeOrder(store)) {
        const ScratchNodeData& r = store.record(n);
        check(r.PredIDs.isEmpty(), "ids left unresolved");
        check(!r.isProject() || r.Preds.isEmpty(), "a project holds links");
        QSet<NodeId> seen;
        for (NodeId p : r.Preds) {
            check(store.isValid(p), "a link to a node that is gone");
            check(!store.record(p).isProject(), "a link to a project");
            check(p != n, "a task linked to itself");
            check(!seen.contains(p), "a repeated link");
            seen.insert(p);
        }
    }
}

// The tree holds the template's nodes in its order, and each link names the first task in tree
// order holding the id the template kept for it.
void checkLoaded(const ScratchTreeStore& store, const std::vector<TemplateNode>& roots) {
    std::vector<const TemplateNode*> nodes;
    flatten(roots, nodes);
    const std::vector<NodeId> order = treeOrder(store);
    check(order.size() == nodes.size(), "the tree has another number of nodes");
    for (size_t i = 0; i < order.size(); ++i) {
        const ScratchNodeData& r = store.record(order[i]);
        const TemplateNode& t = *nodes[i];
        check(r.ID == t.ID && r.Title == t.Title && r.Description == t.Description,
              "a node loaded with other fields");
        check(store.childCount(order[i]) == int(t.Children.size()), "a node loaded with other children");
        QList<qint64> linked;
        for (NodeId p : r.Preds)
            linked.append(store.record(p).ID);
        // Compared by element: QList's own == hands memcmp a null pointer for an empty list.
        check(std::equal(linked.begin(), linked.end(), t.PredIDs.begin(), t.PredIDs.end()),
              "the tree resolved links otherwise than the template reader");
    }
    checkLinks(store);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<TemplateNode> roots;
    if (!ReadTemplateData(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), roots).isEmpty())
        return 0;
    ScratchTreeStore store(1);
    LoadScratchTree(store, roots);
    checkLoaded(store, roots);

    // Saved as Save as Template does, the plan loads again as the same tree.
    NumberScratchTasks(store);
    std::vector<TemplateNode> saved = ScratchToTemplate(store);
    std::vector<TemplateNode> reloaded;
    check(ReadTemplateData(WriteTemplateData(saved), reloaded).isEmpty(), "a saved plan does not load");
    ScratchTreeStore again(1);
    LoadScratchTree(again, reloaded);
    checkLoaded(again, saved);

    // Any one node removed, no link is left pointing at it or below it.
    const std::vector<NodeId> order = treeOrder(store);
    if (!order.empty()) {
        RemoveScratchNode(store, order[size % order.size()]);
        checkLinks(store);
    }
    return 0;
}
