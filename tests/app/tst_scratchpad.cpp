// The project scratchpad driven as a user would: its tree commands from the popup, typing in the
// details panel, dragging nodes, clicks on the link strip, the template page and the button bar.
// Mouse events go through the window system's path, so that a right click opens the popup.
#define QTEST_QPA_MOUSE_HANDLING

#include "frmScratchPad/LinkStrip.h"
#include "frmScratchPad/frmScratchPad.h"
#include "frmScratchPad/frmShadow.h"
#include "support/GuiFixture.h"

#include "controls/DateEdit.h"
#include "controls/Dialogs.h"
#include "controls/ReverseSpinBox.h"
#include "controls/TreeGrid.h"
#include "dm/ScratchPlan.h"
#include "engine/DateTimeNumber.h"
#include "os/Os.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using controls::Button;
using controls::Dialogs;
using controls::DropPosition;
using controls::NodeId;
using controls::NoNode;

namespace {

// Exact colours the strip's bitmap is compared with pixel by pixel: link lines must be pure blue
// and each checked background pixel pure white, so any shading would fail the checks below.
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kWhite = qRgb(255, 255, 255);

// alice (1, project administrator) and bob (2). Plan (1) > {Alpha (2) > a1, Zeta (3) > z1, t-open};
// t-open depends on z1 and a1, in that order, and on o1 of Other (4).
void createDatabase(const TestFolder& f) {
    createDatabaseWith(f, {UserRow{QStringLiteral("alice"), 1, 0, 1}, UserRow{QStringLiteral("bob")}});
    // Other (4) is a second top-level project. o1 therefore gives t-open a link that leaves Plan,
    // and copyProject expects a copy of Plan to drop that link.
    execOn(f, QStringLiteral("INSERT INTO Projects (ID, Title, Parent, Status) VALUES (1, 'Plan', -1, 1), "
                             "(2, 'Alpha', 1, 1), (3, 'Zeta', 1, 1), (4, 'Other', -1, 1)"));
    // gone is the one Plan task with Status 0 and never shows in a copied outline; t-open goes in
    // with Status 2 and comes back with Status 1 after copying.
    execOn(f, QStringLiteral("INSERT INTO Tasks (ID, Title, Status, Priority, Project, AssignedTo) VALUES "
                             "(10, 't-open', 2, 5, 1, 1), (11, 'a1', 1, 5, 2, -1), (12, 'z1', 1, 5, 3, -1), "
                             "(13, 'o1', 1, 5, 4, -1), (14, 'gone', 0, 5, 1, -1)"));
    // copyProject expects t-open's links as z1,a1: the order stated above, with o1 dropped.
    execOn(f, QStringLiteral("INSERT INTO Predecessors (TaskID, PredecessorID) VALUES (10, 12), (10, 13), "
                             "(10, 11)"));
}

// Fixture for one scratchpad window over a fresh database built by createDatabase. The helpers
// find widgets by object name and nodes by title, so titles must be unique in any plan a test
// builds.
struct Pad : DataSession {
    std::unique_ptr<TScratchPad> pad;
    controls::TreeGrid* tree = nullptr;
    ScratchTreeStore* store = nullptr;
    LinkStrip* strip = nullptr;

    // If the database did not open, the constructor stops early, leaving pad empty and tree, store
    // and strip null. The fixed 700 by 560 size gives the same row and strip geometry on every
    // run.
    Pad() : DataSession(createDatabase) {
        if (!dm->EDBDatabase1.isOpen())
            return;
        pad = std::make_unique<TScratchPad>(app);
        pad->resize(700, 560);
        testModels(pad.get());
        tree = find<controls::TreeGrid>("ScratchTree");
        // The grid's model is cast without a check; every helper below reads nodes, levels and
        // records through this store.
        store = static_cast<ScratchTreeStore*>(tree->gridModel());
        strip = find<LinkStrip>("PredPanel");
    }
    // Waits until the window is active so the mouse and key events that follow reach it; returns
    // false if it never becomes active.
    bool openEmpty() {
        pad->OpenEmpty();
        return QTest::qWaitForWindowActive(pad.get());
    }
    // The wait runs only when the copy was accepted. A refused copy returns false at once and
    // leaves the window hidden, as copyProject checks.
    bool copy(qint64 project) {
        return pad->CopyProjectToScratchpad(project) && QTest::qWaitForWindowActive(pad.get());
    }

    // Looks up a descendant of the window by object name and type; a wrong name or type gives
    // null, so callers rely on the name existing.
    template <class W> W* find(const char* name) const { return pad->findChild<W*>(QLatin1String(name)); }
    QAction* action(const char* name) const { return find<QAction>(name); }
    QLineEdit* title() const { return find<QLineEdit>("Title"); }
    QWidget* panel() const { return find<QWidget>("TaskPanel"); }

    // Walks the store from first node to last, including children of collapsed projects. Returns
    // the first node with the title, or NoNode when none matches.
    NodeId node(const QString& title) const {
        for (NodeId n = store->firstNode(); n != NoNode; n = store->nextNode(n))
            if (store->record(n).Title == title)
                return n;
        return NoNode;
    }
    // Passes whatever node returns, even NoNode, straight to record, so the title must exist in
    // the tree.
    ScratchNodeData& record(const QString& title) const { return store->record(node(title)); }
    // "(none)" stands for no focused node, so tests can compare it like any title.
    QString focused() const {
        const NodeId n = tree->focusedNode();
        return n == NoNode ? QStringLiteral("(none)") : store->record(n).Title;
    }
    // Each node becomes its title behind two spaces per level, and nodes are joined with ';'. A
    // project P holding task x gives "P;  x". Children of collapsed projects are listed too, so
    // the outline shows the whole tree whatever is expanded.
    QString outline() const {
        QStringList out;
        for (NodeId n = store->firstNode(); n != NoNode; n = store->nextNode(n))
            out << QString(store->levelOf(n) * 2, QLatin1Char(' ')) + store->record(n).Title;
        return out.join(QLatin1Char(';'));
    }
    // Lists the titles of a task's Preds in their stored order, comma separated, so tests see both
    // which links exist and their order, for example "b,a" after a is removed and added again.
    QString links(const QString& task) const {
        QStringList out;
        for (NodeId p : record(task).Preds)
            out << store->record(p).Title;
        return out.join(QLatin1Char(','));
    }

    void click(const QString& title) const { clickNode(*tree, node(title)); }
    // Clicks where expandButtonOf places the node's expand button inside the viewport, not on the
    // row's text.
    void expand(const QString& title) const {
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, expandButtonOf(*tree, node(title)));
    }
    // Runs an item of the tree's popup on the node (opened by a right click on its row), or on the
    // empty area below the rows.
    bool command(const char* item, const QString& on = {}) const {
        // The default point is the middle of the viewport, 5 pixels above its bottom. In these
        // small trees that lies below the last row, so the popup opens on the empty area and the
        // item acts on whatever is focused.
        QPoint at(tree->viewport()->width() / 2, tree->viewport()->height() - 5);
        if (!on.isEmpty()) {
            // The row is scrolled into view first so that its visualRect centre lies inside the
            // viewport and the right click lands on it.
            revealNode(*tree, node(on));
            at = tree->visualRect(store->indexOf(node(on))).center();
        }
        QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, at);
        auto* menu = find<QMenu>("ScratchpadMenu");
        // A popup that did not open, or an item that is disabled, counts as a refusal. The menu is
        // closed so it cannot take later clicks, and false tells the caller nothing ran.
        if (!menu->isVisible() || !action(item)->isEnabled()) {
            menu->close();
            return false;
        }
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action(item)).center());
        return true;
    }
    // Gives the focused node a title by typing it over the selected text.
    void typeTitle(const QString& text) const {
        // Focus first, then select all, so the keys replace the old title instead of being
        // appended or reaching another widget.
        title()->setFocus();
        title()->selectAll();
        QTest::keyClicks(title(), text);
    }
    // A new project's new task, typed in: the way to build a plan in the window.
    void addTask(const QString& under, const QString& text) const {
        // The parent is clicked first; the popup then opens below the rows, so Insert1 works on
        // the node just clicked. A failing QVERIFY here only leaves this helper, and the calling
        // test goes on.
        click(under);
        QVERIFY(command("Insert1"));
        typeTitle(text);
    }
    void pressButton(const char* name) const {
        // Found by object name and clicked in its centre; the button must be visible and enabled
        // for the click to have any effect.
        auto* b = find<QPushButton>(name);
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }

    // The strip's y of the middle of a node's own row.
    int rowMiddle(const QString& title) const {
        // The row's top goes from viewport coordinates to global ones and then into the strip's,
        // and half the row height is added. A row whose top maps to strip y 40, with height 20,
        // gives 50. Only y is kept.
        const QRect r = tree->visualRect(store->indexOf(node(title)));
        return strip->mapFromGlobal(tree->viewport()->mapToGlobal(QPoint(0, r.top()))).y() + r.height() / 2;
    }
    // x = 20 lies well inside the strip, which linksDrawn finds to be 41 pixels wide.
    void clickStrip(int y) const { QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(20, y)); }
    QImage stripImage() const { return strip->bitmap(); }

    bool drag(const QString& from, const QString& to, DropPosition where) const {
        // An empty target becomes NoNode, meaning a drop on the empty area. The result is what
        // dragNode reports, and dragAndDrop reads false as a refused drop.
        return dragNode(*tree, node(from), to.isEmpty() ? NoNode : node(to), where);
    }
};

// Builds a template node the way a new task starts in insertPositions: Status 1, Priority 5,
// unassigned (-1), and expanded. preds holds the IDs of other template nodes; in dragAndDrop, d's
// {1} names a, which links then reports as "a".
TemplateNode planNode(qint64 id, const char* title, std::vector<TemplateNode> children = {},
                      QList<qint64> preds = {}) {
    TemplateNode n;
    n.ID = id;
    n.Title = QString::fromLatin1(title);
    n.Status = 1;
    n.Priority = 5;
    n.AssignedTo = -1;
    n.PredIDs = preds;
    n.Expanded = true;
    n.Children = std::move(children);
    return n;
}

// Whether every pixel of column x between y1 and y2 (both included) has the colour.
bool columnIs(const QImage& image, int x, int y1, int y2, QRgb colour) {
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
        if (image.pixel(x, y) != colour)
            return false;
    return true;
}
// Works like columnIs along row y, but x1 must not exceed x2, since the ends are not swapped.
bool rowIs(const QImage& image, int y, int x1, int x2, QRgb colour) {
    for (int x = x1; x <= x2; ++x)
        if (image.pixel(x, y) != colour)
            return false;
    return true;
}

} // namespace

class TstScratchPad : public QObject {
    Q_OBJECT

  private slots:
    // Runs after each test function: a popup left open by a failed check is closed so the next
    // test starts without it.
    void cleanup() {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    // Opening empty always gives one new project, focused, its title ready for typing.
    void openEmpty() {
        Pad p;
        QVERIFY(p.openEmpty());
        QCOMPARE(p.pad->windowTitle(), QStringLiteral("Project ScratchPad"));
        QCOMPARE(p.pad->windowModality(), Qt::ApplicationModal);
        QCOMPARE(p.outline(), QStringLiteral("New Project"));
        QCOMPARE(p.focused(), QStringLiteral("New Project"));
        QCOMPARE(p.find<QLabel>("lblTitle")->text(), QStringLiteral("Project"));
        QCOMPARE(p.find<QLabel>("lblUser")->text(), QStringLiteral("Owner"));
        QVERIFY(p.find<QWidget>("StartDate")->isVisible());
        // Priority and Description stay hidden while a project is focused, and StartDate shows.
        QVERIFY(!p.find<QWidget>("Priority")->isVisible());
        QVERIFY(!p.find<QWidget>("Description")->isVisible());
        QCOMPARE(QApplication::focusWidget(), p.title());
        // Page 0 holds the details; index 1 is the template page with the grid, as the later tests
        // use it.
        QCOMPARE(p.find<QTabWidget>("PageControl1")->currentIndex(), 0);

        // A task added before closing must be gone after reopening, because OpenEmpty starts again
        // from a single new project.
        p.addTask(QStringLiteral("New Project"), QStringLiteral("x"));
        p.pad->close();
        QVERIFY(p.openEmpty());
        QCOMPARE(p.outline(), QStringLiteral("New Project"));
        QCOMPARE(p.focused(), QStringLiteral("New Project"));
    }

    // Insert Task: last child of a project, next sibling of a task; Insert Project only on a project.
    void insertPositions_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("on");
        QTest::addColumn<QString>("outline");
        // Each row gives the popup item, the node right-clicked and the expected outline. A row
        // whose outline equals the starting one is a refused command.
        QTest::newRow("task on a project") << "Insert1"
                                           << "P"
                                           << "P;  x;  y;  Sub;  New Task";
        QTest::newRow("task on a task") << "Insert1"
                                        << "x"
                                        << "P;  x;  New Task;  y;  Sub";
        QTest::newRow("task on the last task") << "Insert1"
                                               << "y"
                                               << "P;  x;  y;  New Task;  Sub";
        QTest::newRow("task on an empty sub-project") << "Insert1"
                                                      << "Sub"
                                                      << "P;  x;  y;  Sub;    New Task";
        QTest::newRow("project on a project") << "InsertProject1"
                                              << "P"
                                              << "P;  x;  y;  Sub;  New Project";
        // Insert Project on a task is refused: command returns false and the outline stays the
        // starting one.
        QTest::newRow("project on a task") << "InsertProject1"
                                           << "x"
                                           << "P;  x;  y;  Sub";
    }
    void insertPositions() {
        QFETCH(QString, item);
        QFETCH(QString, on);
        QFETCH(QString, outline);
        Pad p;
        QVERIFY(p.openEmpty());
        // The empty project is focused after opening, so typing renames it to P.
        p.typeTitle(QStringLiteral("P"));
        p.addTask(QStringLiteral("P"), QStringLiteral("x"));
        p.addTask(QStringLiteral("x"), QStringLiteral("y"));
        // With P focused, Insert Project puts Sub after P's tasks, which gives the starting plan
        // P; x; y; Sub.
        p.click(QStringLiteral("P"));
        QVERIFY(p.command("InsertProject1", QStringLiteral("P")));
        p.typeTitle(QStringLiteral("Sub"));
        QCOMPARE(p.outline(), QStringLiteral("P;  x;  y;  Sub"));

        // command takes the object name as a C string, hence the Latin-1 conversion.
        const bool ran = p.command(item.toLatin1().constData(), on);
        QCOMPARE(p.outline(), outline);
        // A refused command adds no node and moves no focus, so the checks on a new node do not
        // apply.
        if (!ran)
            return;
        const bool task = item == QLatin1String("Insert1");
        QCOMPARE(p.focused(), task ? QStringLiteral("New Task") : QStringLiteral("New Project"));
        const ScratchNodeData& r = p.record(p.focused());
        // The expected ids differ by kind: 1 for a new task even though x and y already exist, and
        // -1 for a new project.
        QCOMPARE(r.ID, task ? qint64(1) : qint64(-1));
        QCOMPARE(r.Status, qint16(1));
        QCOMPARE(r.Priority, qint16(5));
        QCOMPARE(r.AssignedTo, -1);
        // The title editor gets the focus, so typing straight away names the new node.
        QCOMPARE(QApplication::focusWidget(), p.title());
        QCOMPARE(p.find<QLabel>("lblTitle")->text(),
                 task ? QStringLiteral("Task") : QStringLiteral("Project"));
    }

    // Insert Task brings the details back to the front; Insert Project leaves the page alone.
    void insertShowsDetails() {
        Pad p;
        QVERIFY(p.openEmpty());
        auto* pages = p.find<QTabWidget>("PageControl1");
        pages->setCurrentIndex(1);
        QVERIFY(p.command("InsertProject1", QStringLiteral("New Project")));
        QCOMPARE(pages->currentIndex(), 1);
        QVERIFY(p.command("Insert1", QStringLiteral("New Project")));
        QCOMPARE(pages->currentIndex(), 0);
    }

    // Every editor writes into the focused node's record as it changes; the tree shows a new
    // title at once.
    void detailsWriteIntoRecord() {
        Pad p;
        QVERIFY(p.openEmpty());
        // With an empty title, the typing below builds the whole title from nothing.
        p.addTask(QStringLiteral("New Project"), QString());
        // The spy starts after the task exists, so it counts only the keys below: one dataChanged
        // per key, two for "Wr".
        QSignalSpy repaints(p.store, &QAbstractItemModel::dataChanged);
        QTest::keyClicks(p.title(), QStringLiteral("Wr"));
        QCOMPARE(p.store->data(p.store->indexOf(p.tree->focusedNode())).toString(), QStringLiteral("Wr"));
        QCOMPARE(repaints.count(), 2);
        QTest::keyClicks(p.title(), QStringLiteral("ite"));
        // After more keys the record holds the full title, since each key writes into it.
        QVERIFY(p.node(QStringLiteral("Write")) != NoNode);

        auto* user = p.find<QComboBox>("AssignedTo");
        // Two entries, matching the two users the database is built with.
        QCOMPARE(user->count(), 2);
        user->setFocus();
        // Down moves from no choice to an entry. The record takes that entry's data value, and the
        // check against -1 shows a real choice was stored.
        QTest::keyClick(user, Qt::Key_Down);
        QCOMPARE(p.record(QStringLiteral("Write")).AssignedTo, user->currentData().toInt());
        QVERIFY(p.record(QStringLiteral("Write")).AssignedTo != -1);

        auto* priority = p.find<controls::ReverseSpinBox>("Priority");
        priority->setFocus();
        // Up on the ReverseSpinBox lowers the number: Priority goes from the new task's 5 to 4.
        QTest::keyClick(priority, Qt::Key_Up);
        QCOMPARE(p.record(QStringLiteral("Write")).Priority, qint16(4));

        auto* due = p.find<controls::DateEdit>("Due");
        QTest::keyClick(due->editor(), Qt::Key_Up); // from no date, an arrow starts at today
        QCOMPARE(p.record(QStringLiteral("Write")).Due, engine::toDateTimeNumber(os::today()));
        // Only Due changes; EstComplDate stays at 0.0.
        QCOMPARE(p.record(QStringLiteral("Write")).EstComplDate, 0.0);

        auto* description = p.find<QPlainTextEdit>("Description");
        QTest::keyClicks(description, QStringLiteral("two words"));
        QCOMPARE(p.record(QStringLiteral("Write")).Description, QStringLiteral("two words"));

        // Back on the project, the panel shows its own record, in its own layout.
        p.click(QStringLiteral("New Project"));
        QCOMPARE(p.title()->text(), QStringLiteral("New Project"));
        // On the project the user box shows no choice (index -1) and the description is hidden,
        // because the panel uses the project layout.
        QCOMPARE(user->currentIndex(), -1);
        QVERIFY(!description->isVisible());
        p.click(QStringLiteral("Write"));
        // Back on the task, the description and priority 4 are read again from its record.
        QCOMPARE(description->toPlainText(), QStringLiteral("two words"));
        QCOMPARE(priority->value(), 4);
    }

    // With no node focused the panel edits nothing: what is typed reaches neither a removed node
    // nor the node that takes its id next.
    void panelWithoutNode_data() {
        QTest::addColumn<QString>("how");
        // Four ways to end with nothing focused, each followed by the same checks.
        QTest::newRow("Clear") << "Clear";
        QTest::newRow("Delete") << "Delete";
        QTest::newRow("template loaded") << "template";
        QTest::newRow("project copied") << "copy";
    }
    void panelWithoutNode() {
        QFETCH(QString, how);
        Pad p;
        QVERIFY(p.openEmpty());
        p.addTask(QStringLiteral("New Project"), QStringLiteral("kept"));
        p.addTask(QStringLiteral("kept"), QStringLiteral("doomed"));
        if (how == QLatin1String("template")) {
            // The prompt answer T is queued before Save as Template (Button3), so the plan is
            // saved under that name; takeShown then drops the recorded dialogs.
            Dialogs::pushPromptAnswer(QStringLiteral("T"));
            p.pressButton("Button3");
            p.folder.takeShown();
            // doomed is focused and the title editor holds the keyboard focus when the template,
            // which includes doomed, is loaded. The typing below then starts from the widget that
            // last edited a node.
            p.click(QStringLiteral("doomed"));
            p.title()->setFocus();
            p.find<QTabWidget>("PageControl1")->setCurrentIndex(1);
            p.pressButton("LoadTemplate");
        } else if (how == QLatin1String("Clear")) {
            // Button4 empties the tree, as saveAndLoadTemplate also shows.
            p.pressButton("Button4");
        } else if (how == QLatin1String("Delete")) {
            QVERIFY(p.command("Delete1", QStringLiteral("doomed")));
        } else {
            // Copying project 1 replaces the whole tree.
            p.pad->close();
            QVERIFY(p.copy(1));
        }
        QCOMPARE(p.focused(), QStringLiteral("(none)"));
        // The panel is disabled, yet keys are sent to the title editor and then to whatever has
        // the focus; an unchanged outline shows that no record took them.
        QVERIFY(!p.panel()->isEnabled());
        QCOMPARE(p.title()->text(), QString());
        const QString before = p.outline();
        QTest::keyClicks(p.title(), QStringLiteral("zz"));
        if (QWidget* w = QApplication::focusWidget())
            QTest::keyClicks(w, QStringLiteral("zz"));
        QCOMPARE(p.outline(), before);
        // Except after loading the template, which contains doomed, the removed node must be
        // absent from the tree.
        QVERIFY(how == QLatin1String("template") || !before.contains(QLatin1String("doomed")));

        // New nodes take the freed ids, and start as new nodes do.
        QVERIFY(p.command("InsertProject1"));
        QVERIFY(p.command("Insert1"));
        QTest::keyClicks(p.title(), QStringLiteral("typed"));
        // Any zz that had reached a record would show here once node ids are reused. "typed"
        // appearing exactly once shows the new task got only the new keys.
        QVERIFY(!p.outline().contains(QLatin1String("zz")));
        QCOMPARE(p.outline().count(QLatin1String("typed")), 1);
    }

    // The first top-level node stays; nothing goes onto itself or below itself; a project takes
    // what is dropped on or below it as its first child; the moved node keeps its links.
    void dragAndDrop_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<DropPosition>("where");
        QTest::addColumn<QString>("outline"); // empty: refused
        // Each row drags from onto to at the given position. The starting tree is P1 > a, b, Sub >
        // c, then P2 > d, where d links to a.
        QTest::newRow("first top-level node") << "P1"
                                              << "P2" << DropPosition::On << "";
        QTest::newRow("onto itself") << "Sub"
                                     << "Sub" << DropPosition::On << "";
        QTest::newRow("onto its child") << "Sub"
                                        << "c" << DropPosition::Below << "";
        QTest::newRow("empty area") << "d"
                                    << "" << DropPosition::On << "";
        // d dropped below Sub goes in as Sub's first child, ahead of c, and leaves P2 empty.
        QTest::newRow("below a project") << "d"
                                         << "Sub" << DropPosition::Below << "P1;  a;  b;  Sub;    d;    c;P2";
        QTest::newRow("on a project") << "d"
                                      << "P1" << DropPosition::On << "P1;  d;  a;  b;  Sub;    c;P2";
        QTest::newRow("above a task") << "d"
                                      << "b" << DropPosition::Above << "P1;  a;  d;  b;  Sub;    c;P2";
        // Dropped on a task, d is placed right after a, just as Insert Task places a node on a
        // task.
        QTest::newRow("on a task") << "d"
                                   << "a" << DropPosition::On << "P1;  a;  d;  b;  Sub;    c;P2";
        // Sub dropped above P2 becomes a top-level project between P1 and P2 and takes c with it.
        QTest::newRow("to the top level") << "Sub"
                                          << "P2" << DropPosition::Above << "P1;  a;  b;Sub;  c;P2;  d";
    }
    void dragAndDrop() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(DropPosition, where);
        QFETCH(QString, outline);
        Pad p;
        QVERIFY(p.openEmpty());
        // The plan is loaded straight into the store instead of typed; -1 is the ID given to the
        // projects, and d's {1} links it to a.
        LoadScratchTree(*p.store, {planNode(-1, "P1",
                                            {planNode(1, "a"), planNode(2, "b"),
                                             planNode(-1, "Sub", {planNode(3, "c")})}),
                                   planNode(-1, "P2", {planNode(4, "d", {}, {1})})});
        QCOMPARE(p.outline(), QStringLiteral("P1;  a;  b;  Sub;    c;P2;  d"));

        const bool dropped = p.drag(from, to, where);
        // A drop must be reported as done exactly when the row expects a new outline, and refused
        // drops must leave the tree as it was.
        QCOMPARE(dropped, !outline.isEmpty());
        QCOMPARE(p.outline(), outline.isEmpty() ? QStringLiteral("P1;  a;  b;  Sub;    c;P2;  d") : outline);
        // In every row, moved or not, d keeps its one link to a.
        QCOMPARE(p.links(QStringLiteral("d")), QStringLiteral("a"));
    }

    // A copy: sub-projects by title, then tasks; deleted tasks and other projects' links left out;
    // every node Incomplete and nothing focused. Only a project administrator may copy, asked
    // when the command runs; anyone else is told why not.
    void copyProject() {
        Pad p;
        QVERIFY(p.copy(1));
        QVERIFY(p.pad->isVisible());
        QCOMPARE(p.outline(), QStringLiteral("Plan;  Alpha;    a1;  Zeta;    z1;  t-open"));
        QCOMPARE(p.focused(), QStringLiteral("(none)"));
        QVERIFY(!p.panel()->isEnabled());
        QCOMPARE(p.links(QStringLiteral("t-open")), QStringLiteral("z1,a1"));
        QCOMPARE(p.record(QStringLiteral("t-open")).Status, qint16(1));
        // The copied root records the project it came from, id 1; createNewProject shows this id
        // replaced after creating.
        QCOMPARE(p.record(QStringLiteral("Plan")).ProjectID, 1);
        p.pad->close();

        // The right is removed in the database after the fixture was built, so the refusal below
        // shows it is read when the copy is asked for.
        execOn(p.folder, QStringLiteral("UPDATE Users SET ProjectAdmin = 0 WHERE ID = 1"));
        // Refused: the call returns false, the message is shown, the window stays hidden and the
        // earlier copy remains in the store.
        QVERIFY(!p.pad->CopyProjectToScratchpad(4));
        QCOMPARE(p.folder.takeShown(), QStringList{"Only project administrators may maintain projects."});
        QVERIFY(!p.pad->isVisible());
        QCOMPARE(p.outline(), QStringLiteral("Plan;  Alpha;    a1;  Zeta;    z1;  t-open"));
    }

    // Lines run from the focused task's row to each predecessor's, the i-th at x = 41 - 3(i+1);
    // a predecessor under a collapsed project is drawn to that project's row.
    void linksDrawn() {
        Pad p;
        QVERIFY(p.copy(1));
        p.click(QStringLiteral("t-open"));
        // The strip is 41 pixels wide. By the formula, link 0 has x = 41 - 3 = 38 and link 1 has x
        // = 41 - 6 = 35, each with a horizontal running right to x 40.
        QCOMPARE(p.strip->width(), 41);
        // yZeta starts on the collapsed Zeta's row, where z1's line ends until Zeta is opened.
        const int yF = p.rowMiddle(QStringLiteral("t-open"));
        int yZeta = p.rowMiddle(QStringLiteral("Zeta"));
        const int yAlpha = p.rowMiddle(QStringLiteral("Alpha"));
        QImage image = p.stripImage();
        // The focused row's horizontal spans both links, from 35, the leftmost vertical, to 40.
        QVERIFY(rowIs(image, yF, 35, 40, kBlue));
        QVERIFY(columnIs(image, 38, yZeta, yF, kBlue));
        // z1 is link 0 at x 38 and a1 is link 1 at x 35; each has a horizontal at its own end row
        // out to the right edge.
        QVERIFY(rowIs(image, yZeta, 38, 40, kBlue));
        QVERIFY(columnIs(image, 35, yAlpha, yF, kBlue));
        QVERIFY(rowIs(image, yAlpha, 35, 40, kBlue));
        // Between the two predecessor rows, neither vertical reaches x 37, so that pixel stays
        // white.
        QCOMPARE(image.pixel(37, (yAlpha + yZeta) / 2), kWhite);
        // x 32 would hold a third link. o1 was not copied, so that column is white from top to
        // bottom.
        QVERIFY(columnIs(image, 32, 0, image.height() - 1, kWhite));
        // The horizontal to Alpha starts at its vertical, x 35, and goes no further left.
        QCOMPARE(image.pixel(34, yAlpha), kWhite);

        // Opening Zeta moves the line to z1's own row; Alpha's stays.
        p.expand(QStringLiteral("Zeta"));
        // After expanding, z1 has a row of its own, and its middle becomes the new end of the
        // first line.
        yZeta = p.rowMiddle(QStringLiteral("z1"));
        image = p.stripImage();
        QVERIFY(columnIs(image, 38, yZeta, p.rowMiddle(QStringLiteral("t-open")), kBlue));
        QVERIFY(rowIs(image, yZeta, 38, 40, kBlue));
        // Zeta's row loses the short horizontal that ended there.
        QCOMPARE(image.pixel(39, p.rowMiddle(QStringLiteral("Zeta"))), kWhite);
        QVERIFY(rowIs(image, p.rowMiddle(QStringLiteral("Alpha")), 35, 40, kBlue));

        // A project shows only the white strip.
        p.click(QStringLiteral("Zeta"));
        image = p.stripImage();
        // Every column of the strip is white while a project is focused.
        for (int x = 0; x < image.width(); ++x)
            QVERIFY(columnIs(image, x, 0, image.height() - 1, kWhite));
    }

    // The 13th link's vertical part is at x = 2, the 14th's at x = -1, off the strip.
    void fourteenthLinkOffStrip() {
        Pad p;
        QVERIFY(p.openEmpty());
        QString previous = QStringLiteral("New Project");
        // Each new task is inserted after the one before it, so t1 to t15 end up as siblings under
        // New Project, in that order.
        for (int i = 1; i <= 15; ++i) {
            p.addTask(previous, QStringLiteral("t%1").arg(i));
            previous = QStringLiteral("t%1").arg(i);
        }
        p.click(QStringLiteral("t15"));
        // The clicks add links in order t1 to t14. t13 is link i = 12, so x = 41 - 39 = 2; t14 is
        // link i = 13, so x = 41 - 42 = -1.
        for (int i = 1; i <= 14; ++i)
            p.clickStrip(p.rowMiddle(QStringLiteral("t%1").arg(i)));
        QCOMPARE(p.record(QStringLiteral("t15")).Preds.size(), 14);
        const QImage image = p.stripImage();
        const int yF = p.rowMiddle(QStringLiteral("t15"));
        const int y13 = p.rowMiddle(QStringLiteral("t13"));
        const int y14 = p.rowMiddle(QStringLiteral("t14"));
        QVERIFY(columnIs(image, 2, y13, yF, kBlue));
        // The 14th link's horizontal still runs across the whole strip, from 0 to 40, at t14's
        // row.
        QVERIFY(rowIs(image, y14, 0, 40, kBlue));
        // Halfway between t14 and t15 both verticals' spans are covered. Only column 2 is blue
        // there, and columns 0 and 1 stay white because the 14th vertical lies off the strip.
        const int between = (y14 + yF) / 2;
        QCOMPARE(image.pixel(2, between), kBlue);
        QCOMPARE(image.pixel(1, between), kWhite);
        QCOMPARE(image.pixel(0, between), kWhite);
    }

    // A click beside a task's row toggles its link; the focused task's own row, a project's row,
    // the area below the rows, and any click while a project is focused change nothing.
    void toggleLinks() {
        Pad p;
        QVERIFY(p.openEmpty());
        p.typeTitle(QStringLiteral("P"));
        p.addTask(QStringLiteral("P"), QStringLiteral("a"));
        p.addTask(QStringLiteral("a"), QStringLiteral("b"));
        p.addTask(QStringLiteral("b"), QStringLiteral("c"));
        // c is focused; clicks beside a and then b link c to them in click order.
        p.click(QStringLiteral("c"));
        p.clickStrip(p.rowMiddle(QStringLiteral("a")));
        p.clickStrip(p.rowMiddle(QStringLiteral("b")));
        QCOMPARE(p.links(QStringLiteral("c")), QStringLiteral("a,b"));
        // a is link 0, so its vertical is at x 38.
        QVERIFY(columnIs(p.stripImage(), 38, p.rowMiddle(QStringLiteral("a")),
                         p.rowMiddle(QStringLiteral("c")), kBlue));
        // A second click on a linked row removes that link.
        p.clickStrip(p.rowMiddle(QStringLiteral("a")));
        QCOMPARE(p.links(QStringLiteral("c")), QStringLiteral("b"));
        // Drawn again at once: b's line is now the first one.
        QVERIFY(columnIs(p.stripImage(), 38, p.rowMiddle(QStringLiteral("b")),
                         p.rowMiddle(QStringLiteral("c")), kBlue));
        QCOMPARE(p.stripImage().pixel(38, p.rowMiddle(QStringLiteral("a"))), kWhite);
        p.clickStrip(p.rowMiddle(QStringLiteral("a")));
        // Linking a again appends it after b instead of putting it back in its old place.
        QCOMPARE(p.links(QStringLiteral("c")), QStringLiteral("b,a"));

        // Clicks on the focused task's own row, on the project's row, and 2 pixels above the
        // strip's bottom, below the rows, all leave the links as they are.
        p.clickStrip(p.rowMiddle(QStringLiteral("c")));
        p.clickStrip(p.rowMiddle(QStringLiteral("P")));
        p.clickStrip(p.strip->height() - 2);
        QCOMPARE(p.links(QStringLiteral("c")), QStringLiteral("b,a"));
        // With project P focused, a click beside a gives P no link and leaves c's links unchanged.
        p.click(QStringLiteral("P"));
        p.clickStrip(p.rowMiddle(QStringLiteral("a")));
        QCOMPARE(p.record(QStringLiteral("P")).Preds.size(), 0);
        QCOMPARE(p.links(QStringLiteral("c")), QStringLiteral("b,a"));
    }

    // The band follows the mouse over the strip: grey over a row a click would link, yellow where
    // a click does nothing, gone below the rows and when the mouse leaves.
    void band() {
        Pad p;
        QVERIFY(p.openEmpty());
        p.typeTitle(QStringLiteral("P"));
        p.addTask(QStringLiteral("P"), QStringLiteral("a"));
        p.addTask(QStringLiteral("a"), QStringLiteral("b"));
        // b is focused after the last addTask, and the shadow starts hidden.
        auto* shadow = p.find<TShadow>("Shadow");
        QVERIFY(!shadow->isVisible());
        QTest::mouseMove(p.strip, QPoint(20, p.rowMiddle(QStringLiteral("a"))));
        // QTRY_VERIFY polls, so the shadow may appear after the move has been handled.
        QTRY_VERIFY(shadow->isVisible());
        // a can be linked from b, so the band takes the strip palette's Button colour, the grey.
        QCOMPARE(shadow->colour(), p.strip->palette().color(QPalette::Button));
        const QRect row = p.tree->visualRect(p.store->indexOf(p.node(QStringLiteral("a"))));
        // The band covers a's row across the whole tree: its top at the row's global y, its left
        // at the tree's global x, the tree's width and the row's height.
        QCOMPARE(shadow->geometry().top(), p.tree->viewport()->mapToGlobal(row.topLeft()).y());
        QCOMPARE(shadow->geometry().left(), p.tree->mapToGlobal(QPoint(0, 0)).x());
        QCOMPARE(shadow->width(), p.tree->width());
        QCOMPARE(shadow->height(), row.height());
        // Opacity is 100 out of 255.
        QCOMPARE(shadow->windowOpacity(), 100.0 / 255.0);
        QTest::mouseMove(p.strip, QPoint(20, p.rowMiddle(QStringLiteral("b"))));
        // b is the focused task's own row and P is a project row; clicks there do nothing, hence
        // yellow.
        QCOMPARE(shadow->colour(), QColor(Qt::yellow));
        QTest::mouseMove(p.strip, QPoint(20, p.rowMiddle(QStringLiteral("P"))));
        QCOMPARE(shadow->colour(), QColor(Qt::yellow));
        // Below the last row the band hides, and it returns as soon as the mouse is over a row
        // again.
        QTest::mouseMove(p.strip, QPoint(20, p.strip->height() - 2));
        QVERIFY(!shadow->isVisible());
        QTest::mouseMove(p.strip, QPoint(20, p.rowMiddle(QStringLiteral("a"))));
        QVERIFY(shadow->isVisible());
        // Moving into the tree counts as leaving the strip, so the band hides; this is polled
        // again.
        QTest::mouseMove(p.tree->viewport(), QPoint(50, 5));
        QTRY_VERIFY(!shadow->isVisible());
    }

    // Save as Template: nothing to save, the name prompt, the replace question; the tasks are
    // numbered in tree order, and Load Template brings the plan back with its links.
    void saveAndLoadTemplate() {
        Pad p;
        QVERIFY(p.openEmpty());
        // Clear and then Save as Template on an empty tree shows only the Nothing to Save message.
        p.pressButton("Button4");
        p.pressButton("Button3");
        QCOMPARE(p.folder.takeShown(), QStringList{"Nothing to Save."});
        p.pad->close();
        // A fresh copy of project 1 is the plan to save.
        QVERIFY(p.copy(1));
        // Dismissing the prompt saves under the name it offered: the first node's title.
        p.pressButton("Button3");
        // Exactly one dialog, the name prompt, was shown; no replace question comes up because no
        // template existed yet.
        const QList<Dialogs::Shown> shown = Dialogs::shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().caption, QStringLiteral("Enter template name"));
        QCOMPARE(shown.first().text, QStringLiteral("Enter a name for this template"));
        p.folder.takeShown();
        // The plan is saved under Plan, and the three tasks are numbered 1 to 3 in tree order: a1,
        // z1, t-open.
        QCOMPARE(columnOn(p.folder, QStringLiteral("SELECT Title FROM Templates")), QStringList{"Plan"});
        QCOMPARE(p.record(QStringLiteral("a1")).ID, 1);
        QCOMPARE(p.record(QStringLiteral("z1")).ID, 2);
        QCOMPARE(p.record(QStringLiteral("t-open")).ID, 3);
        // The stored bytes are kept to show that the declined replace below writes nothing.
        const QByteArray saved =
            scalarOn(p.folder, QStringLiteral("SELECT TemplateData FROM Templates")).toByteArray();

        // The same name again, declined: nothing is written and the numbers stay.
        p.record(QStringLiteral("a1")).ID = 11;
        Dialogs::pushPromptAnswer(QStringLiteral("Plan"));
        // Queued answers: the name Plan for the prompt, then Cancel for the replace question.
        Dialogs::pushAnswer(Button::Cancel);
        p.pressButton("Button3");
        QCOMPARE(p.folder.takeShown(),
                 (QStringList{"Enter a name for this template", "Replace Existing Template \"Plan\"?"}));
        QCOMPARE(scalarOn(p.folder, QStringLiteral("SELECT TemplateData FROM Templates")).toByteArray(),
                 saved);
        QCOMPARE(p.record(QStringLiteral("a1")).ID, 11);

        // Clear, then load the one saved template by selecting its grid row on page 1.
        p.pressButton("Button4");
        QCOMPARE(p.outline(), QString());
        auto* pages = p.find<QTabWidget>("PageControl1");
        pages->setCurrentIndex(1);
        auto* grid = p.find<QTableView>("JvDBUltimGrid1");
        QCOMPARE(grid->model()->rowCount(), 1);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(0, 0)).center());
        p.pressButton("LoadTemplate");
        // The plan returns with its order, its links z1,a1 and t-open's saved ID 3, and nothing is
        // focused after the load.
        QCOMPARE(p.outline(), QStringLiteral("Plan;  Alpha;    a1;  Zeta;    z1;  t-open"));
        QCOMPARE(p.links(QStringLiteral("t-open")), QStringLiteral("z1,a1"));
        QCOMPARE(p.focused(), QStringLiteral("(none)"));
        QVERIFY(!p.panel()->isEnabled());
        QCOMPARE(p.record(QStringLiteral("t-open")).ID, 3);
    }

    // The grid's menu: Delete asks first; Rename asks for the new name and refuses one in use.
    void templateMenu() {
        Pad p;
        // Both templates are stored before opening; the menu runs below treat grid rows 0 and 1 as
        // First and Second.
        StoreTemplate(*p.dm, QStringLiteral("First"), QByteArray("1"));
        StoreTemplate(*p.dm, QStringLiteral("Second"), QByteArray("2"));
        QVERIFY(p.openEmpty());
        p.find<QTabWidget>("PageControl1")->setCurrentIndex(1);
        auto* grid = p.find<QTableView>("JvDBUltimGrid1");
        auto* menu = p.find<QMenu>("TemplateMenu");
        // Right-clicks the row, expects the template menu to open and clicks the named item; a
        // failing QVERIFY leaves only the lambda.
        auto run = [&](const char* item, int row) {
            QTest::mouseClick(grid->viewport(), Qt::RightButton, {},
                              grid->visualRect(grid->model()->index(row, 0)).center());
            QVERIFY(menu->isVisible());
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(p.action(item)).center());
        };
        // Template titles in alphabetical order, read straight from the database.
        auto titles = [&] {
            return columnOn(p.folder, QStringLiteral("SELECT Title FROM Templates ORDER BY Title"));
        };

        // Cancel to the question keeps Second; Yes then removes it.
        Dialogs::pushAnswer(Button::Cancel);
        run("Delete2", 1);
        QCOMPARE(p.folder.takeShown(), QStringList{"Are you sure you want to delete the template Second?"});
        QCOMPARE(titles(), (QStringList{"First", "Second"}));
        Dialogs::pushAnswer(Button::Yes);
        run("Delete2", 1);
        p.folder.takeShown();
        QCOMPARE(titles(), QStringList{"First"});
        // Second is stored again and the window reopened before the rename cases.
        StoreTemplate(*p.dm, QStringLiteral("Second"), QByteArray("2"));
        p.pad->close();
        QVERIFY(p.openEmpty());
        p.find<QTabWidget>("PageControl1")->setCurrentIndex(1);

        // Renaming First to a name already in use shows the prompt and then the refusal, and both
        // titles stay.
        Dialogs::pushPromptAnswer(QStringLiteral("Second"));
        run("Rename1", 0);
        QCOMPARE(p.folder.takeShown(), (QStringList{"Enter a new name for this template",
                                                    "There is a template named \"Second\" already."}));
        QCOMPARE(titles(), (QStringList{"First", "Second"}));
        // std::nullopt stands for a dismissed prompt: no rename happens.
        Dialogs::pushPromptAnswer(std::nullopt);
        run("Rename1", 0);
        p.folder.takeShown();
        QCOMPARE(titles(), (QStringList{"First", "Second"}));
        // Third is free, so First becomes Third and keeps its data "1", and the grid's current
        // cell follows it.
        Dialogs::pushPromptAnswer(QStringLiteral("Third"));
        run("Rename1", 0);
        p.folder.takeShown();
        QCOMPARE(titles(), (QStringList{"Second", "Third"}));
        QCOMPARE(
            scalarOn(p.folder, QStringLiteral("SELECT TemplateData FROM Templates WHERE Title = 'Third'"))
                .toByteArray(),
            QByteArray("1"));
        QCOMPARE(grid->model()->data(grid->currentIndex()).toString(), QStringLiteral("Third"));
    }

    // A template's name is shown as written in the question, never taken for markup.
    void templateNameInQuestionIsText() {
        Pad p;
        // A name made of markup tags: the check passes only if the question is built from the name
        // as written and the dialog is flagged as plain text.
        const QString name = QStringLiteral("<img src=\"plan.png\"> <b>Plan</b>");
        StoreTemplate(*p.dm, name, QByteArray("1"));
        QVERIFY(p.openEmpty());
        p.find<QTabWidget>("PageControl1")->setCurrentIndex(1);
        auto* grid = p.find<QTableView>("JvDBUltimGrid1");
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {},
                          grid->visualRect(grid->model()->index(0, 0)).center());
        auto* menu = p.find<QMenu>("TemplateMenu");
        QVERIFY(menu->isVisible());
        Dialogs::pushAnswer(Button::Cancel);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(p.action("Delete2")).center());
        const QList<Dialogs::Shown> shown = Dialogs::shown();
        // The record is taken and cleared together, so it does not carry over.
        Dialogs::clearShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text,
                 QStringLiteral("Are you sure you want to delete the template ") + name + '?');
        QCOMPARE(shown.first().format, Qt::PlainText);
    }

    // A click on the free area of the button bar loads the fixed file; a missing file is reported
    // with the system's reason and leaves the tree alone.
    void fixedTreeFile() {
        Pad p;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tree.dat"));
        // The fixed file is looked up in this temporary folder, where tree.dat does not exist yet.
        p.folder.setFixedFilesFolder(dir.path());
        QVERIFY(p.copy(1));
        auto* bar = p.find<QWidget>("Panel3");
        // A point midway between Button4's right edge and Button3's left edge, halfway down the
        // bar; childAt confirms no child covers it, so the click reaches the bar itself.
        const QPoint free((p.find<QWidget>("Button4")->geometry().right() + p.find<QWidget>("Button3")->x()) /
                              2,
                          bar->height() / 2);
        QVERIFY(!bar->childAt(free));
        QTest::mouseClick(bar, Qt::LeftButton, {}, free);
        // The missing file's message names the native path and the system's reason, and the copied
        // tree stays.
        QCOMPARE(p.folder.takeShown(),
                 QStringList{QStringLiteral("Cannot open file \"%1\". No such file or directory")
                                 .arg(QDir::toNativeSeparators(path))});
        QCOMPARE(p.outline(), QStringLiteral("Plan;  Alpha;    a1;  Zeta;    z1;  t-open"));

        // The tasks are numbered first, as a template save numbers them, and the converted tree is
        // written to the fixed file.
        NumberScratchTasks(*p.store);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(WriteTemplateData(ScratchToTemplate(*p.store)));
        file.close();
        // After Clear, a click on the free area loads the file, and the plan and its links z1,a1
        // return.
        p.pressButton("Button4");
        QTest::mouseClick(bar, Qt::LeftButton, {}, free);
        QCOMPARE(p.outline(), QStringLiteral("Plan;  Alpha;    a1;  Zeta;    z1;  t-open"));
        QCOMPARE(p.links(QStringLiteral("t-open")), QStringLiteral("z1,a1"));

        QVERIFY(file.open(QIODevice::WriteOnly));
        // Text that is not a tree shows the format message and leaves the tree empty, whereas the
        // missing file left the tree in place.
        file.write("this is no tree at all");
        file.close();
        QTest::mouseClick(bar, Qt::LeftButton, {}, free);
        QCOMPARE(p.folder.takeShown(), QStringList{"Unable to load tree structure, the format is wrong."});
        QCOMPARE(p.outline(), QString());
    }

    // Create New Project writes the plan and shows nothing; an error is shown and leaves nothing.
    void createNewProject() {
        Pad p;
        QVERIFY(p.copy(1));
        // Button2 creates the project; success shows no dialog and keeps the window open.
        p.pressButton("Button2");
        QCOMPARE(p.folder.takeShown(), QStringList());
        QVERIFY(p.pad->isVisible());
        // The original Plan plus the one just created makes two.
        QCOMPARE(
            scalarOn(p.folder, QStringLiteral("SELECT count(*) FROM Projects WHERE Title = 'Plan'")).toInt(),
            2);
        // The root now records the new project's id, which must exceed 4, the highest id the
        // database started with.
        const qint64 planId = p.record(QStringLiteral("Plan")).ProjectID;
        QVERIFY(planId > 4);
        // The new t-open has two predecessor rows, z1 and a1; o1 was never copied.
        QCOMPARE(scalarOn(p.folder, QStringLiteral("SELECT count(*) FROM Predecessors WHERE TaskID = ?"),
                          {p.record(QStringLiteral("t-open")).ID})
                     .toInt(),
                 2);

        // A trigger makes every insert into Predecessors fail, so the second creation fails part
        // way through.
        execOn(p.folder, QStringLiteral("CREATE TRIGGER Refuse BEFORE INSERT ON Predecessors BEGIN SELECT "
                                        "RAISE(ABORT, 'no more links'); END"));
        // The task count is taken before the failing attempt; an equal count afterwards means no
        // task from that attempt was kept.
        const QString before =
            columnOn(p.folder, QStringLiteral("SELECT count(*) FROM Tasks")).join(QString());
        p.pressButton("Button2");
        const QStringList shown = p.folder.takeShown();
        QCOMPARE(shown.size(), 1);
        // The one message carries the trigger's text, and on failure the message is printed.
        QVERIFY2(shown.first().contains(QLatin1String("no more links")), qPrintable(shown.first()));
        QCOMPARE(columnOn(p.folder, QStringLiteral("SELECT count(*) FROM Tasks")).join(QString()), before);
        // The root keeps the id from the successful creation.
        QCOMPARE(p.record(QStringLiteral("Plan")).ProjectID, planId);
    }

    // The right is read again when the plan is created: taken away while the scratchpad is open,
    // nothing of the plan is written.
    void createRefusedWithoutTheRight() {
        Pad p;
        QVERIFY(p.copy(1));
        // The right is revoked after the copy was made, while the window is open.
        execOn(p.folder, QStringLiteral("UPDATE Users SET ProjectAdmin = 0 WHERE ID = 1"));
        // A single string holds the row counts of five tables, so one comparison shows that none
        // of them changed.
        const QString counts = QStringLiteral(
            "SELECT (SELECT count(*) FROM Projects) || ',' || (SELECT count(*) FROM Tasks) || ',' || "
            "(SELECT count(*) FROM Predecessors) || ',' || (SELECT count(*) FROM Activity) || ',' || "
            "(SELECT count(*) FROM ProjectActivity)");
        const QString before = scalarOn(p.folder, counts).toString();
        p.pressButton("Button2");
        QCOMPARE(p.folder.takeShown(), QStringList{"Only project administrators may maintain projects."});
        QCOMPARE(scalarOn(p.folder, counts).toString(), before);
        // ProjectID still names the source project 1, and the window stays open.
        QCOMPARE(p.record(QStringLiteral("Plan")).ProjectID, 1);
        QVERIFY(p.pad->isVisible());
    }
};

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT class is declared
// in this source file.
QTEST_MAIN(TstScratchPad)
#include "tst_scratchpad.moc"
