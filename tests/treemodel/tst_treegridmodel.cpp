// The tree-grid's node store on its own, without widgets.
#include "treemodel/NamedTree.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include <set>

using namespace controls;

namespace {
// Orders by the first letter only, so names sharing it are "equal" and show whether sorting is stable.
void compareFirstLetter(NamedTree& m) {
    // The difference of the first characters' code units is negative, zero or positive as a's
    // first letter comes before, equals or follows b's; "b1" against "a3" gives 98 - 97 = 1.
    m.compare = [&m](NodeId a, NodeId b) {
        return m.record(a).at(0).unicode() - m.record(b).at(0).unicode();
    };
}
// The tree as the views see it, through the item model's own interface.
QString shownDump(const QAbstractItemModel& m, const QModelIndex& parent = {}) {
    // Unlike NamedTree::dump, which walks the store's own children, this walks rowCount and index.
    // Nodes a filter hides are left out, and no "!" marks are added.
    QStringList parts;
    for (int row = 0; row < m.rowCount(parent); ++row) {
        const QModelIndex i = m.index(row, 0, parent);
        QString part = i.data().toString();
        if (m.rowCount(i) > 0)
            part += QLatin1Char('(') + shownDump(m, i) + QLatin1Char(')');
        parts << part;
    }
    return parts.join(QLatin1Char(' '));
}
} // namespace

class TstTreeGridModel : public QObject {
    Q_OBJECT

  private slots:
    // From a(b c(d)) e the four changes give a(b x c(d)) e, then a(b x c(d e)), then a(b x) c(d
    // e), and finally a(x) c(d e). Both moveNode and moveToParent count as moves.
    void structuralChangesAreReported() {
        NamedTree m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.build(QStringLiteral("a(b c(d)) e"));
        // The spies are made after build, so the inserts made while building are not counted.
        QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
        QSignalSpy moved(&m, &QAbstractItemModel::rowsMoved);
        QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
        QSignalSpy resets(&m, &QAbstractItemModel::modelReset);

        const NodeId x = m.insertNode(m.find(QStringLiteral("c")), DropPosition::Above);
        m.record(x) = QStringLiteral("x");
        m.moveNode(m.find(QStringLiteral("e")), m.find(QStringLiteral("d")), DropPosition::Below);
        // A NoNode parent puts c last at the top level, after a.
        m.moveToParent(m.find(QStringLiteral("c")), NoNode);
        m.removeNode(m.find(QStringLiteral("b")));
        QCOMPARE(m.dump(), QStringLiteral("a(x) c(d e)"));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(moved.count(), 2);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(resets.count(), 0);
        // a, x, c, d and e remain; b went with removeNode.
        QCOMPARE(m.nodeCount(), 5);

        // Inside an update (nested too) nothing is reported per node; the outermost end resets once,
        // sorting first.
        compareFirstLetter(m);
        // Auto sorting and check boxes are switched on, so the end of the update has a sort to do
        // and the check state change below has signals it could report.
        m.setAutoSort(true);
        m.setCheckable(true);
        QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
        QSignalSpy layouts(&m, &QAbstractItemModel::layoutChanged);
        QSignalSpy expansion(&m, &TreeGridModel::expansionChanged);
        // Emptied so that only what happens during the update is counted.
        inserted.clear();
        moved.clear();
        removed.clear();
        m.beginUpdate();
        m.beginUpdate();
        m.record(m.addChild(m.find(QStringLiteral("c")))) = QStringLiteral("b");
        m.record(m.addChild(NoNode)) = QStringLiteral("0");
        // On makes a the last child of e, together with its child x.
        m.moveNode(m.find(QStringLiteral("a")), m.find(QStringLiteral("e")), DropPosition::On);
        m.removeNode(m.find(QStringLiteral("d")));
        m.setExpanded(m.find(QStringLiteral("c")), true);
        m.setCheckState(m.find(QStringLiteral("c")), Qt::Checked);
        m.nodeChanged(m.find(QStringLiteral("e")));
        m.endUpdate();
        // The inner endUpdate only lowers the nesting; the update goes on.
        QCOMPARE(resets.count(), 0);
        QVERIFY(m.updating());
        m.endUpdate();
        QVERIFY(!m.updating());
        QCOMPARE(resets.count(), 1);
        for (QSignalSpy* spy : {&inserted, &moved, &removed, &changed, &layouts, &expansion})
            QCOMPARE(spy->count(), 0);
        // Before the sort the tree is c(e(a(x)) b) 0: c gained b, 0 was added at the top, a went
        // under e, and d was removed. Sorting by first letter puts 0 (code 48) before c, and b
        // before e.
        QCOMPARE(m.dump(), QStringLiteral("0 c(b e(a(x)))"));
    }

    void idsAreReusedAndRecordsCleared() {
        NamedTree m;
        m.build(QStringLiteral("a(b c) d"));
        const std::set<NodeId> gone{m.find(QStringLiteral("a")), m.find(QStringLiteral("b")),
                                    m.find(QStringLiteral("c"))};
        m.removeNode(m.find(QStringLiteral("a")));
        // Removing a frees the records of a and its two children, one freeRecord call each; only d
        // is left.
        QCOMPARE(m.freed, 3);
        QCOMPARE(m.nodeCount(), 1);
        for (NodeId n : gone) {
            QVERIFY(!m.isValid(n));
            QVERIFY(m.record(n).isEmpty());
        }
        // The next three new nodes take exactly the three freed ids, in any order. Each comes with
        // an empty record, no children, and collapsed.
        std::set<NodeId> reused;
        for (int i = 0; i < 3; ++i) {
            const NodeId n = m.addChild(NoNode);
            QVERIFY(m.record(n).isEmpty());
            QCOMPARE(m.childCount(n), 0);
            QVERIFY(!m.isExpanded(n));
            reused.insert(n);
        }
        QCOMPARE(reused, gone);

        // d gets a record so that clear has one to drop; the first node made after clear must
        // still read empty.
        m.record(m.find(QStringLiteral("d"))) = QStringLiteral("kept until clear");
        m.clear();
        QCOMPARE(m.freedAll, 1);
        QCOMPARE(m.freed, 3); // clear() frees all records at once, not node by node
        QCOMPARE(m.nodeCount(), 0);
        QCOMPARE(m.firstNode(), NoNode);
        const NodeId n = m.addChild(NoNode);
        // Ids restart from 0 after clear.
        QCOMPARE(n, 0);
        QVERIFY(m.record(n).isEmpty());
    }

    // A filter hides what it does not keep, except the ancestors of what it keeps; the structure
    // stays whole, and changes to it while filtered are filtered too.
    void filterShowsKeptNodesAndTheirAncestors() {
        NamedTree m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.build(QStringLiteral("a(b(c) d) e(f) g"));
        m.expandAll(NoNode);
        QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
        // The filter keeps only c and f. a and b stay shown as c's ancestors and e as f's parent,
        // while d and g are hidden.
        m.setFilter(
            [&m](NodeId n) { return m.record(n).startsWith(QLatin1Char('c')) || m.record(n) == "f"; });
        QCOMPARE(resets.count(), 1);
        QCOMPARE(shownDump(m), QStringLiteral("a(b(c)) e(f)"));
        // keptCount counts the nodes the filter keeps, not the ancestors shown for them.
        QCOMPARE(m.keptCount(), 2);
        QCOMPARE(m.dump(), QStringLiteral("a(b(c) d) e(f) g"));
        // The store still gives a both its children; only the item model leaves d out.
        QCOMPARE(m.childCount(m.find("a")), 2);
        const NodeId d = m.find(QStringLiteral("d"));
        QVERIFY(!m.isShown(d));
        QVERIFY(!m.isVisible(d));
        QVERIFY(!m.indexOf(d).isValid());
        // e is row 1 among the shown top rows, because a is the only row shown before it.
        QCOMPARE(m.indexOf(m.find("e")).row(), 1);
        QCOMPARE(m.parent(m.indexOf(m.find("f"))), m.indexOf(m.find("e")));

        // The keys walk the shown rows only, also from a hidden node.
        QStringList forward, backward;
        for (NodeId n = m.firstNode(); n != NoNode; n = m.nextVisibleNode(n))
            forward << m.record(n);
        for (NodeId n = m.find("f"); n != NoNode; n = m.previousVisibleNode(n))
            backward.prepend(m.record(n));
        QCOMPARE(forward, (QStringList{"a", "b", "c", "e", "f"}));
        QCOMPARE(backward, forward);
        // From hidden d the next shown row is e. The row shown before e is c, the last shown row
        // in a's subtree.
        QCOMPARE(m.record(m.nextVisibleNode(d)), QStringLiteral("e"));
        QCOMPARE(m.record(m.previousVisibleNode(m.find("e"))), QStringLiteral("c"));

        // Structural changes apply the filter anew; a changed name waits for the next one.
        const NodeId cx = m.addChild(m.find("g"));
        QCOMPARE(shownDump(m), QStringLiteral("a(b(c)) e(f)"));
        m.record(cx) = QStringLiteral("cx");
        // Renamed to cx the node would be kept, yet nodeChanged does not apply the filter again.
        m.nodeChanged(cx);
        QCOMPARE(shownDump(m), QStringLiteral("a(b(c)) e(f)"));
        // Moving c to the top level after a applies the filter anew. a and b lose their only kept
        // descendant and are hidden, and g now shows as cx's parent.
        m.moveNode(m.find("c"), m.find("a"), DropPosition::Below);
        QCOMPARE(shownDump(m), QStringLiteral("c e(f) g(cx)"));
        // Removing e takes f with it.
        m.removeNode(m.find("e"));
        QCOMPARE(shownDump(m), QStringLiteral("c g(cx)"));

        // A rebuild inside an update keeps the filter.
        m.beginUpdate();
        m.clear();
        m.build(QStringLiteral("x(c1 y) z(f) w"));
        m.endUpdate();
        // The filter lasted through clear and build: c1 and f are kept, and x and z show as their
        // parents.
        QCOMPARE(shownDump(m), QStringLiteral("x(c1) z(f)"));

        m.setFilter({});
        QCOMPARE(shownDump(m), QStringLiteral("x(c1 y) z(f) w"));
        QVERIFY(m.indexOf(m.find("y")).isValid());
    }

    // Each row lists which nodes are expanded and the shown names in order. It may also name one
    // hidden node, with the shown rows after and before it. Nodes not listed stay collapsed.
    void walks_data() {
        QTest::addColumn<QStringList>("expanded");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<QString>("hidden");
        QTest::addColumn<QString>("nextOfHidden");
        QTest::addColumn<QString>("previousOfHidden");
        // The tree: a(b(c) d) e(f) g
        QTest::newRow("all expanded")
            << QStringList{"a", "b", "e"} << QStringList{"a", "b", "c", "d", "e", "f", "g"} << QString()
            << QString() << QString();
        // e is collapsed, so f is hidden between e and g.
        QTest::newRow("last parent collapsed")
            << QStringList{"a", "b"} << QStringList{"a", "b", "c", "d", "e", "g"} << "f"
            << "g"
            << "e";
        // b is collapsed, so c is hidden between b and d.
        QTest::newRow("inner node collapsed")
            << QStringList{"a", "e"} << QStringList{"a", "b", "d", "e", "f", "g"} << "c"
            << "d"
            << "b";
        // b is expanded but a is not, so c stays hidden; the row before it is a, its shown
        // ancestor.
        QTest::newRow("outer collapsed over expanded inner")
            << QStringList{"b", "e"} << QStringList{"a", "e", "f", "g"} << "c"
            << "e"
            << "a";
    }

    void walks() {
        QFETCH(QStringList, expanded);
        QFETCH(QStringList, visible);
        QFETCH(QString, hidden);
        NamedTree m;
        m.build(QStringLiteral("a(b(c) d) e(f) g"));
        for (const QString& name : expanded)
            m.setExpanded(m.find(name), true);

        const QStringList all{"a", "b", "c", "d", "e", "f", "g"};
        std::vector<NodeId> forward, backward, visibleForward, visibleBackward;
        // nextNode and previousNode visit every node in the same depth-first order, whatever is
        // expanded. The backward walk inserts at the front so it compares in forward order.
        for (NodeId n = m.firstNode(); n != NoNode; n = m.nextNode(n))
            forward.push_back(n);
        for (NodeId n = m.lastNode(); n != NoNode; n = m.previousNode(n))
            backward.insert(backward.begin(), n);
        QCOMPARE(m.names(forward), all);
        QCOMPARE(m.names(backward), all);

        for (NodeId n = m.firstNode(); n != NoNode; n = m.nextVisibleNode(n)) {
            QVERIFY(m.isVisible(n));
            visibleForward.push_back(n);
        }
        // The backward walk over shown rows starts from the last shown name.
        for (NodeId n = m.find(visible.last()); n != NoNode; n = m.previousVisibleNode(n))
            visibleBackward.insert(visibleBackward.begin(), n);
        QCOMPARE(m.names(visibleForward), visible);
        QCOMPARE(m.names(visibleBackward), visible);

        if (!hidden.isEmpty()) {
            // Fetched only in rows that name a hidden node.
            QFETCH(QString, nextOfHidden);
            QFETCH(QString, previousOfHidden);
            const NodeId h = m.find(hidden);
            QVERIFY(!m.isVisible(h));
            QCOMPARE(m.record(m.nextVisibleNode(h)), nextOfHidden);
            QCOMPARE(m.record(m.previousVisibleNode(h)), previousOfHidden);
        }
    }

    // Above and Below place the node beside the target, under the target's parent. On makes it the
    // target's last child, and On with no target appends it at the top level. The last three rows
    // would put a node inside its own subtree and leave the tree unchanged.
    void moveNode_data() {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("target"); // empty: no node (the top level)
        QTest::addColumn<DropPosition>("where");
        QTest::addColumn<QString>("result");
        // The tree: a(b(c) d) e(f) g
        QTest::newRow("above an earlier sibling") << "d"
                                                  << "b" << DropPosition::Above << "a(d b(c)) e(f) g";
        QTest::newRow("below a later sibling") << "b"
                                               << "d" << DropPosition::Below << "a(d b(c)) e(f) g";
        QTest::newRow("below, other parent") << "g"
                                             << "f" << DropPosition::Below << "a(b(c) d) e(f g)";
        QTest::newRow("above, to the top level") << "f"
                                                 << "a" << DropPosition::Above << "f a(b(c) d) e g";
        QTest::newRow("on: last child, with subtree") << "a"
                                                      << "f" << DropPosition::On << "e(f(a(b(c) d))) g";
        QTest::newRow("on a leaf's parent") << "c"
                                            << "a" << DropPosition::On << "a(b d c) e(f) g";
        QTest::newRow("no node: last at the top") << "c"
                                                  << "" << DropPosition::On << "a(b d) e(f) g c";
        // d already follows b, so nothing changes.
        QTest::newRow("where it already is") << "d"
                                             << "b" << DropPosition::Below << "a(b(c) d) e(f) g";
        QTest::newRow("into own subtree") << "a"
                                          << "c" << DropPosition::On << "a(b(c) d) e(f) g";
        QTest::newRow("beside own descendant") << "a"
                                               << "b" << DropPosition::Below << "a(b(c) d) e(f) g";
        QTest::newRow("onto itself") << "b"
                                     << "b" << DropPosition::On << "a(b(c) d) e(f) g";
    }

    void moveNode() {
        QFETCH(QString, node);
        QFETCH(QString, target);
        QFETCH(DropPosition, where);
        QFETCH(QString, result);
        // Each case runs once directly and once inside an update, and both must end alike.
        for (const bool inUpdate : {false, true}) {
            NamedTree m;
            QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
            m.build(QStringLiteral("a(b(c) d) e(f) g"));
            const NodeId moving = m.find(node);
            const NodeId onto = target.isEmpty() ? NoNode : m.find(target);
            if (inUpdate)
                m.beginUpdate();
            m.moveNode(moving, onto, where);
            if (inUpdate)
                m.endUpdate();
            QCOMPARE(m.dump(), result);
            // The moved node keeps its id, and no node is made or lost.
            QCOMPARE(m.find(node), moving);
            QCOMPARE(m.nodeCount(), 7);
        }
    }

    // Many moves at once end as the same moves made one by one, cycles refused alike.
    void bulkMovesMatchSingleMoves_data() {
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QStringList>("moves"); // "node>parent"
        QTest::addColumn<QString>("expected");
        // c>a comes after d>c, so c takes d with it under a.
        QTest::newRow("roots under roots") << "a b c d" << QStringList{"b>a", "d>c", "c>a"} << "a(b c(d))";
        // a>b is refused because b is a's child; c>b still applies.
        QTest::newRow("a node under its own child is refused")
            << "a(b) c" << QStringList{"a>b", "c>b"} << "a(b(c))";
        // c goes under a and then under b; a then goes under b, after c.
        QTest::newRow("moved twice ends at the last place")
            << "a b c" << QStringList{"c>a", "c>b", "a>b"} << "b(c a)";
        // The moved nodes go after x and y, in the order of the moves.
        QTest::newRow("appended after existing children")
            << "a(x y) b c" << QStringList{"c>a", "b>a"} << "a(x y c b)";
    }
    void bulkMovesMatchSingleMoves() {
        QFETCH(QString, tree);
        QFETCH(QStringList, moves);
        QFETCH(QString, expected);
        NamedTree single, bulk;
        single.build(tree);
        bulk.build(tree);
        std::vector<std::pair<controls::NodeId, controls::NodeId>> batch;
        for (const QString& m : moves) {
            const QStringList parts = m.split(QLatin1Char('>'));
            // single makes each move on its own; bulk gathers the same pairs for one moveToParents
            // call.
            single.moveToParent(single.find(parts[0]), single.find(parts[1]));
            batch.emplace_back(bulk.find(parts[0]), bulk.find(parts[1]));
        }
        // The tester watches only the bulk tree, and only from the point its batch is built.
        QAbstractItemModelTester tester(&bulk, QAbstractItemModelTester::FailureReportingMode::QtTest);
        bulk.beginUpdate();
        bulk.moveToParents(batch);
        bulk.endUpdate();
        QCOMPARE(single.dump(), expected);
        QCOMPARE(bulk.dump(), expected);
    }

    void reorderChildrenTakesWholeLists() {
        NamedTree t;
        t.build(QStringLiteral("a(b c d) e(f g)"));
        QAbstractItemModelTester tester(&t, QAbstractItemModelTester::FailureReportingMode::QtTest);
        auto nodes = [&t](const QStringList& names) {
            std::vector<controls::NodeId> out;
            for (const QString& n : names)
                out.push_back(t.find(n));
            return out;
        };
        // One list may hold children of several parents: for a it orders d, b, c, and for e it
        // orders g, f.
        t.reorderChildren(nodes({"g", "d", "b", "f", "c"}));
        QCOMPARE(t.dump(), QStringLiteral("a(d b c) e(g f)"));
        t.reorderChildren(nodes({"b", "c"})); // d is missing from a's list
        QCOMPARE(t.dump(), QStringLiteral("a(d b c) e(g f)"));
        t.reorderChildren(nodes({"e", "a"})); // the roots, in a new order
        QCOMPARE(t.dump(), QStringLiteral("e(g f) a(d b c)"));
    }

    void sortIsStableAtEveryLevel_data() {
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QString>("node"); // empty: from the top
        QTest::addColumn<bool>("recursive");
        QTest::addColumn<QString>("result");
        // For the whole tree, the top level sorts to a1 a2 b1 b2 and b1's children to a3 a4 z1 z2.
        // z2's children sort to x2 x1 y1, with x2 staying before x1, and b2's to x3 y2.
        const QString tree = QStringLiteral("b1(z1 a3 z2(y1 x2 x1) a4) a1 b2(y2 x3) a2");
        QTest::newRow("whole tree") << tree << "" << true << "a1 a2 b1(a3 a4 z1 z2(x2 x1 y1)) b2(x3 y2)";
        QTest::newRow("top level only") << tree << "" << false << "a1 a2 b1(z1 a3 z2(y1 x2 x1) a4) b2(y2 x3)";
        // Only b1's subtree sorts; the top level keeps its order.
        QTest::newRow("one subtree") << tree << "b1" << true << "b1(a3 a4 z1 z2(x2 x1 y1)) a1 b2(y2 x3) a2";
        // Short lists sort stably by accident (insertion sort); a long one with many ties does not.
        QStringList level, as, bs;
        // Every third name from i = 0 starts with a, giving 20 a names and 40 b names. The
        // expected result has the a names first, each group in its first order.
        for (int i = 0; i < 60; ++i) {
            const QString name = (i % 3 ? QStringLiteral("b") : QStringLiteral("a")) + QString::number(i);
            level << name;
            (name.startsWith(QLatin1Char('a')) ? as : bs) << name;
        }
        QTest::newRow("long level")
            << QStringLiteral("z(%1)").arg(level.join(QLatin1Char(' '))) << "" << true
            << QStringLiteral("z(%1 %2)").arg(as.join(QLatin1Char(' ')), bs.join(QLatin1Char(' ')));
    }

    void sortIsStableAtEveryLevel() {
        QFETCH(QString, tree);
        QFETCH(QString, node);
        QFETCH(bool, recursive);
        QFETCH(QString, result);
        // Each case sorts once directly and once inside an update.
        for (const bool inUpdate : {false, true}) {
            NamedTree m;
            QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
            m.build(tree);
            compareFirstLetter(m);
            // The last node here is a2. Sorting the top level moves it from row 3 to row 1, and
            // the persistent index on its second column must follow it.
            const NodeId last = m.lastNode();
            const QPersistentModelIndex held(m.indexOf(last, 1));
            if (inUpdate)
                m.beginUpdate();
            m.sort(node.isEmpty() ? NoNode : m.find(node), recursive);
            if (inUpdate)
                m.endUpdate();
            QCOMPARE(m.dump(), result);
            // Checked only for the sort made outside an update.
            if (!inUpdate) {
                // Views keep pointing at the same node.
                QCOMPARE(m.nodeOf(held), last);
                QCOMPARE(held.row(), m.rowOf(last));
                QCOMPARE(held.column(), 1);
            }
        }
    }

    void autoSortWaitsForTheUpdate() {
        NamedTree m;
        compareFirstLetter(m);
        m.setAutoSort(true);
        m.build(QStringLiteral("c b a"));
        // Building outside an update leaves c b a unsorted, because auto sorting waits for the end
        // of an update.
        QCOMPARE(m.dump(), QStringLiteral("c b a"));
        m.beginUpdate();
        m.record(m.addChild(m.find(QStringLiteral("c")))) = QStringLiteral("z");
        m.record(m.addChild(m.find(QStringLiteral("c")))) = QStringLiteral("y");
        QCOMPARE(m.dump(), QStringLiteral("c(z y) b a"));
        m.endUpdate();
        // The end of the update sorts every level: the top to a b c, and c's children to y z.
        QCOMPARE(m.dump(), QStringLiteral("a b c(y z)"));
    }

    void checkStatesPropagate() {
        NamedTree m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.build(QStringLiteral("p(a b(c d)) q"));
        const auto state = [&m](const char* name) { return m.checkState(m.find(QString::fromLatin1(name))); };
        const auto shown = [&m](const char* name) {
            return Qt::CheckState(
                m.indexOf(m.find(QString::fromLatin1(name))).data(Qt::CheckStateRole).toInt());
        };
        // Not checkable: the owner's cells answer.
        m.cellData = [](NodeId, int, int role) {
            return role == Qt::CheckStateRole ? QVariant(int(Qt::Checked)) : QVariant();
        };
        // cellData's Checked answer shows, and the cell offers no check box.
        QCOMPARE(shown("q"), Qt::Checked);
        QVERIFY(!(m.flags(m.indexOf(m.find(QStringLiteral("q")))) & Qt::ItemIsUserCheckable));

        // Once checkable, column 0 offers a check box and column 1 does not. The model's own
        // state, Unchecked for q, replaces cellData's answer.
        m.setCheckable(true);
        const NodeId p = m.find(QStringLiteral("p"));
        QVERIFY(m.flags(m.indexOf(p, 0)) & Qt::ItemIsUserCheckable);
        QVERIFY(!(m.flags(m.indexOf(p, 1)) & Qt::ItemIsUserCheckable));
        QCOMPARE(shown("q"), Qt::Unchecked);

        QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
        // Checking p checks its whole subtree (a, b, c and d) and leaves its sibling q alone.
        m.setCheckState(p, Qt::Checked);
        for (const char* name : {"p", "a", "b", "c", "d"})
            QCOMPARE(state(name), Qt::Checked);
        QCOMPARE(state("q"), Qt::Unchecked);
        QVERIFY(changed.count() > 0);

        // Set through setData, as a view would set it. b now has c unchecked and d checked, so b
        // is partly checked, and so is p above it.
        QVERIFY(m.setData(m.indexOf(m.find(QStringLiteral("c"))), int(Qt::Unchecked), Qt::CheckStateRole));
        QCOMPARE(state("b"), Qt::PartiallyChecked);
        QCOMPARE(shown("p"), Qt::PartiallyChecked);

        // A new child of a checked node is checked; losing the only unchecked child makes a parent checked.
        QCOMPARE(m.checkState(m.addChild(m.find(QStringLiteral("a")))), Qt::Checked);
        // With c gone, b's only child is d, which is checked, so b and then p become checked.
        m.removeNode(m.find(QStringLiteral("c")));
        QCOMPARE(state("b"), Qt::Checked);
        QCOMPARE(state("p"), Qt::Checked);

        // d is b's only child, so b follows it to unchecked; p, with a still checked, is partly
        // checked.
        m.setCheckState(m.find(QStringLiteral("d")), Qt::Unchecked);
        QCOMPARE(state("b"), Qt::Unchecked);
        QCOMPARE(state("p"), Qt::PartiallyChecked);
        // Unchecking a leaves both of p's children unchecked.
        m.setCheckState(m.find(QStringLiteral("a")), Qt::Unchecked);
        QCOMPARE(state("p"), Qt::Unchecked);
    }
};

QTEST_GUILESS_MAIN(TstTreeGridModel)
#include "tst_treegridmodel.moc"
