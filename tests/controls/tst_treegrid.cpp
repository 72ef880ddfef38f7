// The tree-grid view over a named tree, offscreen.
#include "treemodel/NamedTree.h"
#include "controls/TreeGrid.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace controls;

namespace {
// Fixture that owns a model and a view over it, builds the tree from its text form, opens the
// listed nodes and shows the view at 400 by 400, so that rows have real rectangles for clicks and
// visualRect checks.
struct Shown {
    NamedTree model;
    // Declared after model so the model exists when the view is built with its address; members
    // are destroyed in reverse order, so the view also goes before the model.
    TreeGrid view{&model};

    explicit Shown(const QString& tree, const QStringList& expanded = {}) {
        model.build(tree);
        // Names are looked up after build, so each listed name must be a node of the tree text.
        for (const QString& name : expanded)
            model.setExpanded(model.find(name), true);
        view.resize(400, 400);
        view.show();
    }
    // Looks a node up by its record text, so tests write g["a"] for the node named a.
    NodeId operator[](const char* name) { return model.find(QString::fromLatin1(name)); }
    // Model index of the node's row at the given column, column 0 unless one is given.
    QModelIndex index(const char* name, int column = 0) { return model.indexOf((*this)[name], column); }
};
} // namespace

class TstTreeGrid : public QObject {
    Q_OBJECT

    int m_interval = 0;

  private slots:
    // One fixed style makes the row geometry and the colors read by the checks independent of the
    // platform's style.
    void initTestCase() {
        QApplication::setStyle(QStringLiteral("Fusion"));
        // Saved so that cleanup, which QtTest runs after every test function, can restore the
        // interval that keyboardSearch changes.
        m_interval = QApplication::keyboardInputInterval();
    }
    void cleanup() { QApplication::setKeyboardInputInterval(m_interval); }

    // Each row gives the user action, what the focusChanging handler answers, and the cell the
    // view should ask about. In the flat tree "a b c", Right from a at column 0 asks for a at
    // column 1, a move within the row.
    void focusChangingCanRefuse_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("allow");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("column");
        QTest::newRow("key down, allowed") << "down" << true << "b" << 0;
        QTest::newRow("key down, refused") << "down" << false << "b" << 0;
        QTest::newRow("key right, refused") << "right" << false << "a" << 1;
        QTest::newRow("click, allowed") << "click" << true << "c" << 1;
        QTest::newRow("click, refused") << "click" << false << "c" << 1;
    }

    void focusChangingCanRefuse() {
        QFETCH(QString, action);
        QFETCH(bool, allow);
        QFETCH(QString, target);
        QFETCH(int, column);
        // A flat tree of three top-level nodes, so Down from a goes to b.
        Shown g(QStringLiteral("a b c"));
        QVERIFY(QTest::qWaitForWindowExposed(&g.view));
        const NodeId a = g["a"];
        const NodeId to = g.model.find(target);
        QList<QList<int>> asked;
        // Records every question as {old node, old column, new node, new column} and answers
        // through the pointer, which the view reads after the signal returns to decide whether to
        // move. The lambda captures locals by reference; they outlive every emission during the
        // test.
        connect(&g.view, &TreeGrid::focusChanging, this, [&](NodeId on, int oc, NodeId nn, int nc, bool* ok) {
            asked.append({on, oc, nn, nc});
            *ok = allow;
        });
        g.view.setFocusedNode(a, 0);
        QVERIFY(asked.isEmpty()); // the program moving the focus is not asked about
        // Made after the programmatic move, so only a focusChanged caused by the user action is
        // counted.
        QSignalSpy changed(&g.view, &TreeGrid::focusChanged);

        // Mouse events go to the viewport, so the click lands at the center of the target cell's
        // rectangle in viewport coordinates.
        if (action == QLatin1String("down"))
            QTest::keyClick(&g.view, Qt::Key_Down);
        else if (action == QLatin1String("right"))
            QTest::keyClick(&g.view, Qt::Key_Right);
        else
            QTest::mouseClick(g.view.viewport(), Qt::LeftButton, {},
                              g.view.visualRect(g.model.indexOf(to, column)).center());

        // Exactly one question per action, from a at column 0; for "key down" it is {a, 0, b, 0},
        // for the clicks {a, 0, c, 1}.
        QCOMPARE(asked, (QList<QList<int>>{{a, 0, to, column}}));
        // On refusal the focus stays at a, column 0, and no focusChanged is sent.
        QCOMPARE(g.view.focusedNode(), allow ? to : a);
        QCOMPARE(g.view.focusedColumn(), allow ? column : 0);
        QCOMPARE(changed.count(), allow ? 1 : 0);
        // The selection stays on the focused cell, refused or not.
        QCOMPARE(g.view.selectionModel()->selectedIndexes(), QModelIndexList{g.view.currentIndex()});
    }

    void keyboardSearch_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pauses");
        QTest::addColumn<bool>("refused"); // the owner keeps the focus where it is
        QTest::addColumn<QString>("found");
        QTest::addColumn<QString>("opened"); // a node the search opened to show what it found
        // In tree order: Alpha apple Apex Beta Apricot avocado Aardvark bravo; apple and Apricot
        // are collapsed.
        QTest::newRow("from the first node, not after the focus") << "Beta"
                                                                  << "a" << false << false << "Alpha"
                                                                  << "";
        // Each key extends the text and the match is sought again: a finds Alpha, ap finds apple,
        // apr finds Apricot.
        QTest::newRow("keys extend the text") << "Alpha"
                                              << "apr" << false << false << "Apricot"
                                              << "";
        // Searching starts at the first node, so b from bravo finds Beta, which comes before bravo
        // in tree order.
        QTest::newRow("from the top, whatever the focus") << "bravo"
                                                          << "b" << false << false << "Beta"
                                                          << "";
        // "ape" first matches Apex, which lies under the collapsed apple, so apple is opened to
        // show it.
        QTest::newRow("collapsed nodes are searched and opened") << "Alpha"
                                                                 << "ape" << false << false << "Apex"
                                                                 << "apple";
        // The second a does not step to the next a-word: "aa" matches Aardvark under the collapsed
        // Apricot, which is opened.
        QTest::newRow("a repeated letter is part of the text") << "Alpha"
                                                               << "aa" << false << false << "Aardvark"
                                                               << "Apricot";
        // With pauses the b after the pause starts a new text "b", which matches Beta.
        QTest::newRow("a pause starts over") << "Alpha"
                                             << "ab" << true << false << "Beta"
                                             << "";
        // q matches no record, so the focus stays on Beta.
        QTest::newRow("no match keeps the focus") << "Beta"
                                                  << "q" << false << false << "Beta"
                                                  << "";
        // The handler refuses the move to Apex, so the focus stays on Alpha and apple stays
        // closed.
        QTest::newRow("a refused move opens nothing") << "Alpha"
                                                      << "ape" << false << true << "Alpha"
                                                      << "";
    }

    void keyboardSearch() {
        QFETCH(QString, from);
        QFETCH(QString, typed);
        QFETCH(bool, pauses);
        QFETCH(bool, refused);
        QFETCH(QString, found);
        QFETCH(QString, opened);
        // Keys extend the text within the interval: a huge one never runs out, while sleeping past
        // a 1 ms one between keys surely does.
        QApplication::setKeyboardInputInterval(pauses ? 1 : 1000000);
        // Parentheses hold a node's children. Alpha is opened by the fixture and left out of the
        // expansion check below.
        Shown g(QStringLiteral("Alpha(apple(Apex) Beta) Apricot(avocado Aardvark) bravo"),
                {QStringLiteral("Alpha")});
        QVERIFY(QTest::qWaitForWindowExposed(&g.view));
        // The view asks this callback whether a node matches the typed text; here a
        // case-insensitive prefix of the record, so "a" matches both Alpha and apple.
        g.view.searchMatches = [&g](NodeId n, const QString& text) {
            return g.model.record(n).startsWith(text, Qt::CaseInsensitive);
        };
        // The search starts at column 1, and the check after typing shows that a found node keeps
        // that column.
        g.view.setFocusedNode(g.model.find(from), 1);
        // Connected after the programmatic move, and the handler answers every question with the
        // same value.
        connect(&g.view, &TreeGrid::focusChanging, this,
                [refused](NodeId, int, NodeId, int, bool* allow) { *allow = !refused; });
        for (int i = 0; i < typed.size(); ++i) {
            // Sleeping 5 ms between keys is longer than the 1 ms interval, so each key after the
            // first starts a new search.
            if (pauses && i > 0)
                QTest::qSleep(5);
            // The character is sent as a key click, so the view receives it as typed text.
            QTest::keyClick(&g.view, typed.at(i).toLatin1());
        }
        // For the "no match" row the focus is still Beta, and for the refused row it is still
        // Alpha.
        QCOMPARE(g.model.record(g.view.focusedNode()), found);
        QCOMPARE(g.view.focusedColumn(), 1);
        QStringList expanded;
        // Walks every node in tree order and keeps those open in both the model and the view,
        // except Alpha, which the fixture opened.
        for (NodeId n = g.model.firstNode(); n != NoNode; n = g.model.nextNode(n))
            if (g.model.isExpanded(n) && g.view.isExpanded(g.model.indexOf(n)) &&
                g.model.record(n) != "Alpha")
                expanded << g.model.record(n);
        QCOMPARE(expanded, opened.isEmpty() ? QStringList() : QStringList{opened});
        // A non-empty rectangle means the found row is shown, so any closed parent of it has been
        // opened.
        QVERIFY(!g.view.visualRect(g.view.currentIndex()).isEmpty());
    }

    // A node focused with KeepCollapsed inside a closed parent stays unseen; the arrow keys move
    // on from the closed parent's row, as if the focus were there.
    void keysFromAnUnseenFocus_data() {
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("next");
        // In "a b(c(d) e) f", d lies under c under b and all of them are closed, so the row on
        // screen is b: Down goes to f and Up goes to b.
        QTest::newRow("Down goes below the closed parent") << "a b(c(d) e) f"
                                                           << "d" << int(Qt::Key_Down) << "f";
        QTest::newRow("Up goes to the closed parent") << "a b(c(d) e) f"
                                                      << "d" << int(Qt::Key_Up) << "b";
        // c sits under a closed b, which is the last row shown; Down has nowhere to go, so the
        // focus stays on c.
        QTest::newRow("Down below the last row stays") << "a b(c)"
                                                       << "c" << int(Qt::Key_Down) << "c";
    }
    void keysFromAnUnseenFocus() {
        QFETCH(QString, tree);
        QFETCH(QString, focused);
        QFETCH(int, key);
        QFETCH(QString, next);
        Shown g(tree);
        QVERIFY(QTest::qWaitForWindowExposed(&g.view));
        const NodeId node = g.model.find(focused);
        // KeepCollapsed puts the focus on a hidden node without opening its parents, as the next
        // three checks confirm.
        g.view.setFocusedNode(node, 1, Reveal::KeepCollapsed);
        QCOMPARE(g.view.focusedNode(), node);
        QVERIFY(!g.model.isVisible(node));
        QVERIFY(g.model.expandedNodes().empty());

        // The key is stored as an int in the data table and cast back here.
        QTest::keyClick(&g.view, Qt::Key(key));
        QCOMPARE(g.model.record(g.view.focusedNode()), next);
        QCOMPARE(g.view.focusedColumn(), 1);
        // Moving from the unseen focus opens nothing either.
        QVERIFY(g.model.expandedNodes().empty());

        // Without KeepCollapsed the parents open.
        g.view.setFocusedNode(node, 0);
        // With the default reveal, the move opens d's parents and its row gets a rectangle on
        // screen.
        QVERIFY(g.model.isVisible(node));
        QVERIFY(!g.view.visualRect(g.model.indexOf(node)).isEmpty());
    }

    void expansionFollowsBothWays() {
        // a and b start open, d starts closed.
        Shown g(QStringLiteral("a(b(c)) d(e)"), {QStringLiteral("a"), QStringLiteral("b")});
        QVERIFY(QTest::qWaitForWindowExposed(&g.view));
        QVERIFY(g.view.isExpanded(g.index("a")));
        QVERIFY(g.view.isExpanded(g.index("b")));
        // Both signals carry the node id as their first argument.
        QSignalSpy collapsed(&g.view, &TreeGrid::nodeCollapsed);
        QSignalSpy expanded(&g.view, &TreeGrid::nodeExpanded);

        g.view.setFocusedNode(g["a"], 0);
        // Left on an open node collapses it.
        QTest::keyClick(&g.view, Qt::Key_Left);
        QCOMPARE(collapsed.count(), 1);
        QCOMPARE(collapsed.at(0).at(0).toInt(), g["a"]);
        QVERIFY(!g.model.isExpanded(g["a"]));
        QVERIFY(g.model.isExpanded(g["b"])); // kept under the collapsed node
        QVERIFY(!g.model.isVisible(g["c"]));

        // Right on a closed node with children opens it again.
        QTest::keyClick(&g.view, Qt::Key_Right);
        QCOMPARE(expanded.count(), 1);
        QCOMPARE(expanded.at(0).at(0).toInt(), g["a"]);
        QVERIFY(g.model.isExpanded(g["a"]));
        // b's flag was kept while a was closed, so b shows open again once a reopens.
        QVERIFY(g.view.isExpanded(g.index("b")));

        // The model's flags drive the view.
        g.model.setExpanded(g["d"], true);
        QVERIFY(g.view.isExpanded(g.index("d")));
        QVERIFY(!g.view.visualRect(g.index("e")).isEmpty());
        g.model.setExpanded(g["b"], false);
        QVERIFY(!g.view.isExpanded(g.index("b")));
        QVERIFY(g.view.visualRect(g.index("c")).isEmpty());
        QCOMPARE(collapsed.count(), 2);
        QCOMPARE(expanded.count(), 2);
    }

    void expansionSurvivesAnUpdate() {
        // a and d start open; b, f and h do not.
        Shown g(QStringLiteral("a(b(c)) d(e) f(g)"), {QStringLiteral("a"), QStringLiteral("d")});
        QVERIFY(QTest::qWaitForWindowExposed(&g.view));
        QSignalSpy expanded(&g.view, &TreeGrid::nodeExpanded);

        NamedTree& m = g.model;
        // Compares b against a, so the sort is descending by record: at the top level h, d, a, and
        // under d e2 before e.
        m.compare = [&m](NodeId a, NodeId b) { return QString::compare(m.record(b), m.record(a)); };
        m.setAutoSort(true);
        // Changes between beginUpdate and endUpdate reach the view together at endUpdate.
        m.beginUpdate();
        // addChild returns the new node's id, and record returns a reference that takes the name.
        m.record(m.addChild(g["d"])) = QStringLiteral("e2");
        // NoNode as the parent adds the node at the top level.
        const NodeId h = m.addChild(NoNode);
        m.record(h) = QStringLiteral("h");
        m.record(m.addChild(h)) = QStringLiteral("i");
        m.setExpanded(h, true);
        // Removes f together with its child g.
        m.removeNode(g["f"]);
        m.endUpdate();

        // The dump lists the sorted result: f is gone, h and e2 are in their sorted places.
        QCOMPARE(m.dump(), QStringLiteral("h(i) d(e2 e) a(b(c))"));
        for (const char* name : {"a", "d", "h"})
            QVERIFY2(g.view.isExpanded(g.index(name)), name);
        // b was never opened, so it stays closed after the update.
        QVERIFY(!g.view.isExpanded(g.index("b")));
        // h was opened inside the update, so its child i is on screen afterwards.
        QVERIFY(!g.view.visualRect(g.index("i")).isEmpty());
        // Restoring the expansion after an update sends no nodeExpanded.
        QCOMPARE(expanded.count(), 0); // restoring is not the user expanding
    }

    // The focus is kept only when the focused node itself survives; a new node under a reused id,
    // or the same ids after a rebuild, still count as a different node.
    void focusAfterAnUpdate_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("kept");
        QTest::newRow("other nodes added and removed") << "others" << true;
        QTest::newRow("focused node removed, its id reused") << "reuse" << false;
        QTest::newRow("tree rebuilt alike") << "rebuild" << false;
    }

    void focusAfterAnUpdate() {
        QFETCH(QString, change);
        QFETCH(bool, kept);
        const QString tree = QStringLiteral("a(b) c d");
        Shown g(tree, {QStringLiteral("a")});
        QVERIFY(QTest::qWaitForWindowExposed(&g.view));
        const NodeId c = g["c"];
        // Focus on c at column 1, checked again after the update.
        g.view.setFocusedNode(c, 1);
        QSignalSpy changed(&g.view, &TreeGrid::focusChanged);

        g.model.beginUpdate();
        if (change == QLatin1String("others")) {
            g.model.removeNode(g["b"]);
            g.model.record(g.model.addChild(g["d"])) = QStringLiteral("e");
        } else if (change == QLatin1String("reuse")) {
            g.model.removeNode(c);
            // Checks that the new child got c's freed id, so the view sees the old id for a
            // different node.
            QCOMPARE(g.model.addChild(g["d"]), c);
        } else {
            g.model.clear();
            g.model.build(tree);
            // After clear and build the same tree text gives c the same id as before.
            QCOMPARE(g["c"], c);
        }
        g.model.endUpdate();

        if (kept) {
            QCOMPARE(g.view.focusedNode(), c);
            QCOMPARE(g.view.focusedColumn(), 1);
            // The selection follows c to its new row index at column 1 after rows around it
            // changed.
            QCOMPARE(g.view.selectionModel()->selectedIndexes(), QModelIndexList{g.model.indexOf(c, 1)});
            QCOMPARE(changed.count(), 0); // the same node, so nothing to tell
        } else {
            // Otherwise the focus is cleared to NoNode, with one focusChanged carrying NoNode.
            QCOMPARE(g.view.focusedNode(), NoNode);
            QCOMPARE(changed.count(), 1);
            QCOMPARE(changed.at(0).at(0).toInt(), NoNode);
        }
    }

    void dropPositionAt_data() {
        // Positive heights are fractions down row b; the last row aims 40 pixels below the last
        // row.
        QTest::addColumn<double>("height"); // where in row b; negative: below all rows
        QTest::addColumn<DropPosition>("position");
        QTest::newRow("top quarter") << 0.1 << DropPosition::Above;
        QTest::newRow("middle") << 0.5 << DropPosition::On;
        QTest::newRow("bottom quarter") << 0.9 << DropPosition::Below;
        QTest::newRow("empty area") << -1.0 << DropPosition::On;
    }

    void dropPositionAt() {
        QFETCH(double, height);
        QFETCH(DropPosition, position);
        Shown g(QStringLiteral("a b c"));
        QVERIFY(QTest::qWaitForWindowExposed(&g.view));
        const QRect row = g.view.visualRect(g.index("b", 1));
        // With at least 8 pixels, 0.1 and 0.9 fall inside the row and well away from its middle;
        // for a 20-pixel row they give top+2 and top+18.
        QVERIFY(row.height() >= 8);
        // The point is at the row's horizontal center; its height is truncated by the int cast.
        const QPoint at(row.center().x(), height < 0 ? g.view.visualRect(g.index("c")).bottom() + 40
                                                     : row.top() + int(row.height() * height));
        // Preset to a value that is neither NoNode nor b's id, so the check below shows that
        // dropPositionAt writes the node, NoNode included.
        NodeId node = 12345;
        QCOMPARE(g.view.dropPositionAt(at, &node), position);
        QCOMPARE(node, height < 0 ? NoNode : g["b"]);
    }

    void cellsAreOwnerDrawn_data() {
        QTest::addColumn<bool>("owner");
        QTest::newRow("owner draws") << true;
        QTest::newRow("display text") << false;
    }

    void cellsAreOwnerDrawn() {
        QFETCH(bool, owner);
        // a and b open, so the rows a, b, c and d are all shown.
        Shown g(QStringLiteral("a(b(c)) d"), {QStringLiteral("a"), QStringLiteral("b")});
        QVERIFY(QTest::qWaitForWindowExposed(&g.view));
        QList<CellPaint> painted;
        // Only the owner row sets drawCell; the callback keeps a copy of every cell it is asked to
        // paint.
        if (owner)
            g.view.drawCell = [&painted](QPainter&, const CellPaint& cell) { painted.append(cell); };
        const NodeId c = g["c"];
        g.view.setFocusedNode(c, 1);
        // grab paints the viewport now, so painted holds the cells drawn for this image.
        const QImage image = g.view.viewport()->grab().toImage();

        // Nothing paints the standard highlight over the focused cell: that is the owner's job.
        const QRect focused = g.view.cellRect(c, 1);
        QVERIFY(!focused.isEmpty());
        // In both rows the center pixel of the focused cell differs from the palette's highlight
        // color.
        QVERIFY(image.pixelColor(focused.center()) !=
                g.view.palette().color(QPalette::Active, QPalette::Highlight));
        if (!owner)
            return;

        // Four shown rows with two cells each give 8 painted cells.
        QCOMPARE(painted.size(), 8);
        // For each cell, only c at column 1 is marked focused, and the rectangles line up with the
        // view's own cell geometry. In column 0 the content is narrower by (level + 1)
        // indentations: one for top-level a, three for c two levels down.
        for (const CellPaint& cell : painted) {
            QCOMPARE(cell.focusedCell, cell.node == c && cell.column == 1);
            QCOMPARE(cell.cellRect, g.view.cellRect(cell.node, cell.column));
            QCOMPARE(cell.cellRect.left(), g.view.columnViewportPosition(cell.column));
            QCOMPARE(cell.contentRect.right(), cell.cellRect.right());
            QCOMPARE(cell.contentRect.top(), cell.cellRect.top());
            // Only the tree column gives room to indentation and buttons, deeper nodes more of it.
            if (cell.column == 1)
                QCOMPARE(cell.contentRect, cell.cellRect);
            else
                QCOMPARE(cell.cellRect.width() - cell.contentRect.width(),
                         (g.model.levelOf(cell.node) + 1) * g.view.indentation());
        }
    }
};

// QTEST_MAIN makes a QApplication, which widgets need.
QTEST_MAIN(TstTreeGrid)
#include "tst_treegrid.moc"
