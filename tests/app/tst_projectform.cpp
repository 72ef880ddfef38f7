// The projects window driven as a user drives it: opened from the main window's menu, its status
// drop-down ticked by mouse and keyboard, its tree, cells and commands used through clicks, keys,
// its menus and drags, with the database read afterwards.
// Mouse events go through the window system's path, so that a right click opens the popup, a click
// outside an open list closes it, and a press and move on a header section drags it.
#define QTEST_QPA_MOUSE_HANDLING

#include "controls/CheckComboBox.h"
#include "controls/DateEdit.h"
#include "frmProjects/frmProjects.h"
#include "support/GuiFixture.h"
#include "support/MainWindowDriver.h"
#include "widgets/RowsModel.h"

#include "controls/Dialogs.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using controls::DropPosition;
using controls::NodeId;
using controls::NoNode;

namespace {
const QString kLogin = QStringLiteral("alice");

// alice (1, "Alice A.", may maintain projects unless told) and bob (2, "Bob B."). Projects, with
// status 0 Deleted, 1 Incomplete, 2 Complete, 3 On Hold:
//   1 Alpha (1)            2 Beta (1) under Alpha   3 Delta (2) under Beta   12 Cue (1) under Delta
//   10 Projects plan (1) under Alpha                4 Main (1)               7 Held (3) under Main
//   8 Leaf (1) under Held  5 Archive (2)            6 Paused (3) under Archive
//   9 Pro (1)              11 Old (0)
// Tasks 1 and 2 belong to Beta, task 3 to Delta.
void createDatabase(const TestFolder& f, bool projectAdmin = true) {
    createDatabaseWith(f, {UserRow{kLogin, 1, 0, projectAdmin ? 1 : 0}, UserRow{QStringLiteral("bob")}});
    execOn(f, QStringLiteral("UPDATE Users SET DisplayName = 'Alice A.' WHERE ID = 1"));
    execOn(f, QStringLiteral("UPDATE Users SET DisplayName = 'Bob B.' WHERE ID = 2"));
    struct Row {
        int id;
        const char* title;
        int parent;
        int status;
        int owner;
    };
    for (const Row& r :
         {Row{1, "Alpha", -1, 1, 1}, Row{2, "Beta", 1, 1, 1}, Row{3, "Delta", 2, 2, 2},
          Row{4, "Main", -1, 1, -1}, Row{5, "Archive", -1, 2, -1}, Row{6, "Paused", 5, 3, -1},
          Row{7, "Held", 4, 3, -1}, Row{8, "Leaf", 7, 1, -1}, Row{9, "Pro", -1, 1, -1},
          Row{10, "Projects plan", 1, 1, -1}, Row{11, "Old", -1, 0, -1}, Row{12, "Cue", 3, 1, -1}})
        execOn(f,
               QStringLiteral(
                   "INSERT INTO Projects (ID, Title, Parent, Status, AssignedTo) VALUES (?, ?, ?, ?, ?)"),
               {r.id, QString::fromLatin1(r.title), r.parent, r.status, r.owner});
    execOn(f, QStringLiteral(
                  "UPDATE Projects SET StartDate = '2031-01-02', DueDate = '2031-03-04' WHERE ID = 1"));
    execOn(f, QStringLiteral("UPDATE Projects SET DateComplete = '2031-02-03' WHERE ID = 3"));
    for (auto [id, project] : {std::pair{1, 2}, std::pair{2, 2}, std::pair{3, 3}})
        execOn(f,
               QStringLiteral("INSERT INTO Tasks (ID, Title, Status, Priority, Project, AssignedTo, Working) "
                              "VALUES (?, 'T', 1, 5, ?, 1, 0)"),
               {id, project});
}

// The tree as first shown, with "Incomplete" and "Complete" checked: Delta and Held are read as
// ancestors (Held's own parent too, before its row comes), Old is deleted and Paused on hold.
const QString kDefaultTree =
    QStringLiteral("Alpha;  Beta;    Delta;      Cue;  Projects plan;Archive;Main;  Held;    Leaf;Pro");

// The project journal, oldest first: type, project, changes and comment joined by "|".
QVariant projectValue(const TestFolder& f, const char* column, int id) {
    return scalarOn(f, QStringLiteral("SELECT %1 FROM Projects WHERE ID = ?").arg(QLatin1String(column)),
                    {id});
}

int projectCount(const TestFolder& f) {
    return scalarOn(f, QStringLiteral("SELECT Count(*) FROM Projects")).toInt();
}

QString shortDate(const QDate& d) {
    return QLocale::system().toString(d, QLocale::ShortFormat);
}

// Names of the enabled items of a menu, in menu order.
QString enabledItems(const QMenu* menu) {
    QStringList names;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator() && a->isEnabled())
            names << a->objectName();
    return names.join(QLatin1Char(' '));
}

void choose(QMenu* menu, QAction* item) {
    QVERIFY2(item->isEnabled(), qPrintable(item->objectName()));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

const char* const kEditorNames[] = {
    "", "GridStatus", "GridOwner", "GridStartDate", "GridDueDate", "GridDateComplete"};

// The main window, and the projects window opened from its menu.
struct Window {
    MainWindowDriver driver{{.checkModels = false}};
    QMainWindow* m = nullptr;
    TProjectForm* form = nullptr;
    controls::TreeGrid* tree = nullptr;
    ProjectTreeStore* store = nullptr;

    Tdm1& dm() const { return driver.dm(); }

    // Starts the program; with open, opens the projects window from the menu.
    explicit Window(bool open = true) {
        m = driver.m;
        if (m && open && !openForm())
            m = nullptr;
    }

    // "&Projects" > "&Projects" on the main window's menu bar, by mouse.
    bool openForm() {
        // The item is clicked here, through the window system as every click of this test is, so
        // that the closing menu hands the activation on to the new window.
        QMenu* menu = driver.openMenu("Projects2");
        QAction* item = driver.action("Projects1");
        if (!menu || !item || !item->isEnabled())
            return false;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        form = qobject_cast<TProjectForm*>(MainWindowDriver::topLevel(QStringLiteral("ProjectForm")));
        if (!form || !QTest::qWaitForWindowActive(form))
            return false;
        testModels(form);
        tree = form->findChild<controls::TreeGrid*>(QStringLiteral("ProjectTree"));
        store = static_cast<ProjectTreeStore*>(tree->gridModel());
        return true;
    }

    template <class W> W* find(const char* name) const { return form->findChild<W*>(QLatin1String(name)); }
    QAction* action(const char* name) const { return find<QAction>(name); }

    NodeId node(const QString& title) const {
        for (NodeId n = store->firstNode(); n != NoNode; n = store->nextNode(n))
            if (store->record(n).Title == title)
                return n;
        return NoNode;
    }
    QString titleOf(NodeId n) const {
        return n == NoNode ? QStringLiteral("(none)") : store->record(n).Title;
    }
    QString focusedTitle() const { return titleOf(tree->focusedNode()); }
    // Every node in tree order, two blanks per level, separated by ";".
    QString titles() const {
        QStringList out;
        for (NodeId n = store->firstNode(); n != NoNode; n = store->nextNode(n))
            out << QString(store->levelOf(n) * 2, QLatin1Char(' ')) + store->record(n).Title;
        return out.join(QLatin1Char(';'));
    }
    // The parent's title (empty at the top level), "/", the position among its siblings.
    QString placeOf(NodeId n) const {
        const NodeId p = store->parentOf(n);
        return (p == NoNode ? QString() : store->record(p).Title) + QLatin1Char('/') +
               QString::number(store->rowOf(n));
    }
    QString cell(NodeId n, int column) const { return store->indexOf(n, column).data().toString(); }
    int expandedCount() const {
        int count = 0;
        for (NodeId n = store->firstNode(); n != NoNode; n = store->nextNode(n))
            count += tree->isExpanded(store->indexOf(n)) ? 1 : 0;
        return count;
    }

    QPoint centre(NodeId n, int column = 0) const {
        return tree->visualRect(store->indexOf(n, column)).center();
    }
    // Clicks a cell, first opening its collapsed parents and scrolling it into view, as a user must.
    void click(NodeId n, int column = 0) const {
        revealNode(*tree, n);
        const QModelIndex index = store->indexOf(n, column);
        if (!tree->viewport()->rect().contains(tree->visualRect(index)))
            tree->scrollTo(index);
        clickNode(*tree, n, column);
    }

    QWidget* editor(int column) const {
        return column > 0 && column <= PColDateComplete ? find<QWidget>(kEditorNames[column]) : nullptr;
    }
    // The column whose editor is shown: -1 none, -2 more than one.
    int shownEditor() const {
        int shown = -1;
        for (int c = PColStatus; c <= PColDateComplete; ++c)
            if (editor(c)->isVisible())
                shown = shown == -1 ? c : -2;
        return shown;
    }

    QMenu* openEditMenu() const {
        QMenuBar* bar = form->findChild<QMenuBar*>();
        QMenu* edit = find<QMenu>("Edit1");
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(edit->menuAction()).center());
        return edit->isVisible() ? edit : nullptr;
    }
    // Opens the tree's popup by a right click on the node, or on the empty area below the rows.
    QMenu* openPopup(NodeId n) const {
        QPoint at(tree->viewport()->width() / 2, tree->viewport()->height() - 5);
        if (n != NoNode) {
            revealNode(*tree, n);
            at = centre(n);
        }
        QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, at);
        QMenu* popup = find<QMenu>("PopupMenu1");
        return popup->isVisible() ? popup : nullptr;
    }
    // Runs a command on the focused node: its keys, its item in the popup, or its item in "&Edit".
    void command(const QString& how, const char* popupItem, const char* editItem,
                 const QKeySequence& keys) const {
        if (how == QLatin1String("popup")) {
            QMenu* popup = openPopup(tree->focusedNode());
            QVERIFY(popup);
            choose(popup, action(popupItem));
        } else if (how == QLatin1String("menu")) {
            QMenu* edit = openEditMenu();
            QVERIFY(edit);
            choose(edit, action(editItem));
        } else {
            QWidget* target = focusedWidget();
            QVERIFY(target);
            QTest::keySequence(target, keys);
        }
    }

    bool drag(NodeId n, NodeId target, DropPosition where) const { return dragNode(*tree, n, target, where); }
};

// The focused cell's editor is shown, alone, holds the keyboard focus and covers its cell.
void verifyEditorOpen(const Window& w, int column) {
    QCOMPARE(w.tree->focusedColumn(), column);
    QCOMPARE(w.shownEditor(), column);
    QWidget* e = w.editor(column);
    QVERIFY(e == focusedWidget() || e->isAncestorOf(focusedWidget()));
    QCOMPARE(e->parentWidget(), w.tree->viewport());
    const QRect row = w.tree->visualRect(w.tree->currentIndex());
    const int left = w.tree->columnViewportPosition(column);
    QCOMPARE(e->geometry().left(), left);
    QCOMPARE(e->geometry().right(), left + w.tree->columnWidth(column) - 1);
    QCOMPARE(e->geometry().top(), row.top());
}

// Where the walk stands: "title:column"; on column 0 the tree has the keyboard focus and no
// editor shows, on the others that column's editor is open.
QString standing(const Window& w) {
    const int column = w.tree->focusedColumn();
    if (column == 0) {
        if (w.shownEditor() != -1 || focusedWidget() != w.tree)
            return QStringLiteral("%1:0 (editor %2, focus %3)")
                .arg(w.focusedTitle())
                .arg(w.shownEditor())
                .arg(focusedWidget() ? focusedWidget()->objectName() : QStringLiteral("none"));
    } else {
        QWidget* e = w.editor(column);
        if (w.shownEditor() != column || !(e == focusedWidget() || e->isAncestorOf(focusedWidget())))
            return QStringLiteral("%1:%2 (editor %3 not open)").arg(w.focusedTitle()).arg(column).arg(column);
    }
    return QStringLiteral("%1:%2").arg(w.focusedTitle()).arg(column);
}

} // namespace

class TestProjectForm : public QObject {
    Q_OBJECT

  private slots:
    void cleanup() {
        // A test that failed with a menu or list open must not leave it to the next one.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    // Only project administrators reach the window; they find the projects of the first two
    // statuses as a collapsed tree, the first one focused and shown on the "Project Info" page.
    void opening_data() {
        QTest::addColumn<bool>("admin");
        QTest::newRow("project administrator") << true;
        QTest::newRow("plain user") << false;
    }
    void opening() {
        QFETCH(bool, admin);
        GuiFixture f(kLogin);
        createDatabase(f, admin);
        Window w(false);
        QVERIFY(w.m);
        QCOMPARE(w.driver.menu("Projects2")->menuAction()->isVisible(), admin);
        if (!admin) {
            // Its menu is hidden; should the command run all the same, it refuses.
            w.driver.action("Projects1")->trigger();
            QCOMPARE(f.takeShown(),
                     QStringList{QStringLiteral("Only project administrators may maintain projects.")});
            QVERIFY(!MainWindowDriver::topLevel(QStringLiteral("ProjectForm"))->isVisible());
            return;
        }
        QVERIFY(w.openForm());
        QVERIFY(f.takeShown().isEmpty());
        QCOMPARE(w.form->windowTitle(), QStringLiteral("Projects"));
        QCOMPARE(w.form->windowModality(), Qt::ApplicationModal);
        QVERIFY(w.form->parentWidget() == nullptr);
        QCOMPARE(w.form->StatusSelection->checkedText(), QStringLiteral("Incomplete;Complete"));
        QCOMPARE(w.titles(), kDefaultTree);
        QCOMPARE(w.expandedCount(), 0);
        QCOMPARE(w.focusedTitle(), QStringLiteral("Alpha"));
        QStringList headers;
        for (int c = 0; c < 6; ++c)
            headers << w.store->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"Project Title", "Status", "Owner", "Start Date", "Due Date",
                                       "Date Complete"}));

        const NodeId alpha = w.node(QStringLiteral("Alpha"));
        QCOMPARE(w.cell(alpha, 1), QStringLiteral("Incomplete"));
        QCOMPARE(w.cell(alpha, 2), QStringLiteral("Alice A."));
        QCOMPARE(w.cell(alpha, 3), shortDate(QDate(2031, 1, 2)));
        QCOMPARE(w.cell(alpha, 4), shortDate(QDate(2031, 3, 4)));
        QCOMPARE(w.cell(alpha, 5), QString());
        const NodeId delta = w.node(QStringLiteral("Delta"));
        QCOMPARE(w.cell(delta, 1), QStringLiteral("Complete"));
        QCOMPARE(w.cell(delta, 2), QStringLiteral("Bob B."));
        QCOMPARE(w.cell(delta, 5), shortDate(QDate(2031, 2, 3)));
        QCOMPARE(w.store->record(w.node(QStringLiteral("Held"))).Parent, 4);

        // The page follows the focused project.
        QCOMPARE(w.form->ProjectTabs->currentIndex(), 0);
        QCOMPARE(w.form->Title->text(), QStringLiteral("Alpha"));
        QCOMPARE(w.form->IDLabel->text(), QStringLiteral("1"));
        w.click(delta);
        QCOMPARE(w.form->Title->text(), QStringLiteral("Delta"));
        QCOMPARE(w.form->Status->currentText(), QStringLiteral("Complete"));
        QCOMPARE(w.form->AssignedTo->currentText(), QStringLiteral("Bob B."));
        QCOMPARE(w.form->DateComplete->editor()->text(), QStringLiteral("02/03/2031"));
        QCOMPARE(w.form->IDLabel->text(), QStringLiteral("3"));
        QVERIFY(!w.form->Post->isEnabled());
        QCOMPARE(w.shownEditor(), -1);
    }

    // Ticking statuses, by mouse or by keyboard, and leaving the drop-down builds the tree again
    // from the chosen statuses; ancestors of another status come along with their descendants.
    void statusChoice_data() {
        QTest::addColumn<bool>("keyboard");
        QTest::addColumn<QList<int>>("ticks"); // items toggled in order; 3 "Select all", 4 "Deselect all"
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tree");
        const QString onHold = QStringLiteral("Main;  Held;Archive;  Paused");
        const QString every = QStringLiteral(
            "Alpha;  Beta;    Delta;      Cue;  Projects plan;Archive;  Paused;Main;  Held;    Leaf;Old;Pro");
        const QString incomplete =
            QStringLiteral("Alpha;  Beta;    Delta;      Cue;  Projects plan;Main;  Held;    Leaf;Pro");
        const QString complete = QStringLiteral("Archive;Alpha;  Beta;    Delta");
        const QString three = QStringLiteral(
            "Alpha;  Beta;    Delta;      Cue;  Projects plan;Archive;  Paused;Main;  Held;    Leaf;Pro");
        for (bool keyboard : {false, true}) {
            const char* how = keyboard ? "keys" : "mouse";
            QTest::addRow("%s: On Hold only", how) << keyboard << QList<int>{0, 1, 2} << "On Hold" << onHold;
            QTest::addRow("%s: nothing", how) << keyboard << QList<int>{1, 0} << "" << every;
            QTest::addRow("%s: Incomplete only", how)
                << keyboard << QList<int>{1} << "Incomplete" << incomplete;
            QTest::addRow("%s: Complete only", how) << keyboard << QList<int>{0} << "Complete" << complete;
            QTest::addRow("%s: Select all", how)
                << keyboard << QList<int>{3} << "Incomplete;Complete;On Hold" << three;
            QTest::addRow("%s: Deselect all", how) << keyboard << QList<int>{4} << "" << every;
            QTest::addRow("%s: ticked and cleared again", how)
                << keyboard << QList<int>{2, 2} << "Incomplete;Complete" << kDefaultTree;
        }
    }
    void statusChoice() {
        QFETCH(bool, keyboard);
        QFETCH(QList<int>, ticks);
        QFETCH(QString, text);
        QFETCH(QString, tree);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        controls::CheckComboBox* combo = w.form->StatusSelection;
        QAbstractItemView* view = combo->view();
        w.click(w.node(QStringLiteral("Main")));
        QSignalSpy reset(w.store, &QAbstractItemModel::modelReset);

        if (keyboard) {
            // From the first cell of the first project, Shift+Tab goes back to the drop-down.
            w.click(w.store->firstNode());
            pressKey(Qt::Key_Backtab);
            QCOMPARE(focusedWidget(), combo);
            pressKey(Qt::Key_Down, Qt::AltModifier);
            QTRY_VERIFY(view->isVisible());
            QCoreApplication::processEvents();
            for (int item : ticks) {
                while (view->currentIndex().row() < item)
                    pressKey(Qt::Key_Down);
                while (view->currentIndex().row() > item)
                    pressKey(Qt::Key_Up);
                QCOMPARE(view->currentIndex().row(), item);
                pressKey(Qt::Key_Space);
            }
            QVERIFY(view->isVisible()); // the list stays open while items are ticked
            QCOMPARE(combo->checkedText(), text);
            QCOMPARE(reset.count(), 0);
            pressKey(Qt::Key_Return);
            QTRY_VERIFY(!view->isVisible());
            QCOMPARE(focusedWidget(), combo);
            pressKey(Qt::Key_Tab);
            QCOMPARE(focusedWidget(), w.tree);
        } else {
            QTest::mouseClick(combo, Qt::LeftButton, {}, combo->rect().center());
            QTRY_VERIFY(view->isVisible());
            QCoreApplication::processEvents();
            for (int item : ticks)
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                                  view->visualRect(view->model()->index(item, 0)).center());
            QVERIFY(view->isVisible());
            QCOMPARE(combo->checkedText(), text);
            QCOMPARE(reset.count(), 0);
            // Leaving by a click into the tree, below the list, closes the list.
            QTest::mouseClick(w.tree->viewport(), Qt::LeftButton, {},
                              QPoint(w.tree->viewport()->width() / 2, w.tree->viewport()->height() - 5));
            QTRY_VERIFY(!view->isVisible());
        }
        QCOMPARE(combo->checkedText(), text);
        QCOMPARE(w.titles(), tree);
        QCOMPARE(reset.count(), tree == kDefaultTree ? 0 : 1);
        if (tree != kDefaultTree) {
            QCOMPARE(w.expandedCount(), 0);
            QCOMPARE(w.tree->focusedNode(), w.store->firstNode());
            QCOMPARE(w.form->Title->text(), w.focusedTitle());
        }
        QVERIFY(journalOn(f, "ProjectActivity").isEmpty());
        QVERIFY(f.takeShown().isEmpty());
    }

    // The pop-up menu offers Move to Root Level only for a sub-project and Delete only with a
    // project focused; a right click focuses the project under the mouse first.
    void popupEnabling_data() {
        QTest::addColumn<QString>("node"); // "" for an empty tree
        QTest::addColumn<QString>("enabled");
        const QString always = QStringLiteral("InsertSibling1 InsertChild1 ");
        QTest::newRow("top-level project") << "Main" << always + "FullExpand1 Delete1";
        QTest::newRow("sub-project") << "Held" << always + "MovetoRootLevel1 FullExpand1 Delete1";
        QTest::newRow("sub-project under a collapsed one")
            << "Cue" << always + "MovetoRootLevel1 FullExpand1 Delete1";
        QTest::newRow("no project") << "" << always + "FullExpand1";
    }
    void popupEnabling() {
        QFETCH(QString, node);
        QFETCH(QString, enabled);
        GuiFixture f(kLogin);
        createDatabase(f);
        if (node.isEmpty())
            execOn(f, QStringLiteral("DELETE FROM Projects"));
        Window w;
        QVERIFY(w.m);
        const NodeId n = w.node(node);
        QMenu* popup = w.openPopup(n);
        QVERIFY(popup);
        QCOMPARE(w.focusedTitle(), node.isEmpty() ? QStringLiteral("(none)") : node);
        // Copying is offered always; the scratchpad checks the right when it runs.
        QCOMPARE(enabledItems(popup), enabled + QStringLiteral(" CopyProjecttoProjectScratchPad1"));
        QTest::keyClick(popup, Qt::Key_Escape);
        QTRY_VERIFY(!popup->isVisible());
    }

    // A new sibling or child starts as "(new project)" in place, with the Title field to type in;
    // Enter stores it with its journal row and the node takes its id, Esc takes the node away again.
    void insert_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("child");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("finish"); // the key that ends the insert
        QTest::addColumn<QString>("place");
        QTest::addColumn<int>("parent");
        const int enter = Qt::Key_Return, esc = Qt::Key_Escape;
        QTest::newRow("sibling, Ins, Enter") << "key" << false << "Beta" << enter << "Alpha/0" << 1;
        QTest::newRow("sibling, popup, top level, Enter")
            << "popup" << false << "Main" << enter << "/2" << -1;
        QTest::newRow("sibling, Edit menu, Esc") << "menu" << false << "Beta" << esc << "Alpha/0" << 1;
        QTest::newRow("sibling, Ins, Esc") << "key" << false << "Leaf" << esc << "Held/0" << 7;
        QTest::newRow("child, Shift+Ins, Enter") << "key" << true << "Beta" << enter << "Beta/0" << 2;
        QTest::newRow("child, popup, childless, Enter") << "popup" << true << "Pro" << enter << "Pro/0" << 9;
        QTest::newRow("child, popup, Esc") << "popup" << true << "Main" << esc << "Main/0" << 4;
        QTest::newRow("child, Shift+Ins, Esc") << "key" << true << "Cue" << esc << "Cue/0" << 12;
    }
    void insert() {
        QFETCH(QString, how);
        QFETCH(bool, child);
        QFETCH(QString, focus);
        QFETCH(int, finish);
        QFETCH(QString, place);
        QFETCH(int, parent);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        const NodeId anchor = w.node(focus);
        w.click(anchor);
        const QString before = w.titles();
        const int count = w.store->nodeCount();

        if (child)
            w.command(how, "InsertChild1", "", QKeySequence(Qt::SHIFT | Qt::Key_Insert));
        else
            w.command(how, "InsertSibling1", "AddProject1", QKeySequence(Qt::Key_Insert));
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Insert);
        const NodeId added = w.tree->focusedNode();
        QVERIFY(added != anchor);
        QCOMPARE(w.store->nodeCount(), count + 1);
        QCOMPARE(w.placeOf(added), place);
        QCOMPARE(w.store->record(added).Parent, parent);
        QCOMPARE(w.cell(added, 0), QStringLiteral("(new project)"));
        QCOMPARE(w.cell(added, 1), QStringLiteral("Incomplete"));
        QCOMPARE(w.form->NodeBeforeInsert, anchor);
        QCOMPARE(w.form->ProjectTabs->currentIndex(), 0);
        QCOMPARE(focusedWidget(), w.form->Title);
        QCOMPARE(w.form->Title->text(), QStringLiteral("(new project)"));
        QVERIFY(w.form->Post->isEnabled());
        QVERIFY(w.form->HistoryComment->isEnabled());
        if (!child) {
            // A second new project is not started while one is pending.
            w.click(added);
            QCOMPARE(focusedWidget(), w.tree);
            pressKey(Qt::Key_Insert);
            QCOMPARE(w.store->nodeCount(), count + 1);
            QCOMPARE(w.tree->focusedNode(), added);
            QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Insert);
            QTest::mouseClick(w.form->Title, Qt::LeftButton, {}, w.form->Title->rect().center());
            QCOMPARE(focusedWidget(), w.form->Title);
        }
        QCOMPARE(projectCount(f), 12);

        pressKey(finish);
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Browse);
        QVERIFY(f.takeShown().isEmpty());
        if (finish == Qt::Key_Escape) {
            QVERIFY(!w.store->isValid(added));
            QCOMPARE(w.titles(), before);
            QCOMPARE(w.tree->focusedNode(), anchor);
            QCOMPARE(w.form->Title->text(), focus);
            QCOMPARE(projectCount(f), 12);
            QVERIFY(journalOn(f, "ProjectActivity").isEmpty());
            return;
        }
        QCOMPARE(w.tree->focusedNode(), added);
        QCOMPARE(w.store->record(added).ID, 13);
        QCOMPARE(w.form->FindInProjectTree(13), added);
        QCOMPARE(w.form->IDLabel->text(), QStringLiteral("13"));
        QCOMPARE(projectValue(f, "Title", 13).toString(), QStringLiteral("(new project)"));
        QCOMPARE(projectValue(f, "Parent", 13).toInt(), parent);
        QCOMPARE(projectValue(f, "Status", 13).toInt(), 1);
        QCOMPARE(projectValue(f, "AssignedTo", 13).toInt(), -1);
        const QString parentLine =
            parent == -1
                ? QString()
                : QStringLiteral("Project: %1\r\n\r\n").arg(w.titleOf(w.form->FindInProjectTree(parent)));
        QCOMPARE(journalOn(f, "ProjectActivity"),
                 QStringList{QStringLiteral("I|13|Title: (new project)\r\nStatus: Incomplete\r\n") +
                             parentLine + QLatin1Char('|')});
        QVERIFY(!w.form->HistoryComment->isEnabled());
        // The next showing finds it where it was put.
        w.form->close();
        QVERIFY(w.openForm());
        const NodeId again = w.node(QStringLiteral("(new project)"));
        QVERIFY(again != NoNode);
        QCOMPARE(w.placeOf(again).section(QLatin1Char('/'), 0, 0), place.section(QLatin1Char('/'), 0, 0));
    }

    // Move to Root Level goes straight to the table without a journal row; dragging a project
    // anywhere stores its new parent through the record, journalled, the top level as -1.
    void reparent_data() {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target"); // "" for Move to Root Level
        QTest::addColumn<DropPosition>("where");
        QTest::addColumn<QString>("place");
        QTest::addColumn<int>("parent");
        QTest::addColumn<QString>("journal");
        const auto above = DropPosition::Above, on = DropPosition::On, below = DropPosition::Below;
        QTest::newRow("Move to Root Level") << "Delta"
                                            << "" << on << "/0" << -1 << "";
        QTest::newRow("Move to Root Level, two levels down") << "Leaf"
                                                             << "" << on << "/0" << -1 << "";
        QTest::newRow("dragged above a top-level project") << "Delta"
                                                           << "Alpha" << above << "/0" << -1 << "-1";
        QTest::newRow("dragged below the last project") << "Delta"
                                                        << "Pro" << below << "/4" << -1 << "-1";
        QTest::newRow("dragged on a project") << "Main"
                                              << "Alpha" << on << "Alpha/0" << 1 << "Alpha";
        QTest::newRow("dragged above a sub-project") << "Pro"
                                                     << "Held" << above << "Main/0" << 4 << "Main";
        QTest::newRow("dragged below a sub-project of another status")
            << "Cue"
            << "Leaf" << below << "Held/1" << 7 << "Held";
        QTest::newRow("dragged on a childless project") << "Alpha"
                                                        << "Pro" << on << "Pro/0" << 9 << "Pro";
    }
    void reparent() {
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        QFETCH(DropPosition, where);
        QFETCH(QString, place);
        QFETCH(int, parent);
        QFETCH(QString, journal);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        const NodeId node = w.node(dragged);
        const int id = int(w.store->record(node).ID);
        if (target.isEmpty()) {
            w.click(node);
            QMenu* popup = w.openPopup(node);
            QVERIFY(popup);
            choose(popup, w.action("MovetoRootLevel1"));
        } else {
            QVERIFY(w.drag(node, w.node(target), where));
        }
        QCOMPARE(w.placeOf(node), place);
        QCOMPARE(w.store->record(node).Parent, parent);
        QCOMPARE(w.tree->focusedNode(), node);
        QCOMPARE(projectValue(f, "Parent", id).toInt(), parent);
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Browse);
        QCOMPARE(::journalOn(f, "ProjectActivity"),
                 journal.isEmpty()
                     ? QStringList()
                     : QStringList{QStringLiteral("E|%1|Project: %2\r\n\r\n|").arg(id).arg(journal)});
        QVERIFY(f.takeShown().isEmpty());
        // The next showing agrees with the tree.
        w.form->close();
        QVERIFY(w.openForm());
        const NodeId again = w.node(dragged);
        const NodeId up = w.store->parentOf(again);
        QCOMPARE(up == NoNode ? QString() : w.titleOf(up), place.section(QLatin1Char('/'), 0, 0));
    }

    // No project becomes its own ancestor, and a drop beside the nodes changes nothing.
    void refusedDrops_data() {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target"); // "" for the empty area below the rows
        QTest::addColumn<DropPosition>("where");
        const auto above = DropPosition::Above, on = DropPosition::On, below = DropPosition::Below;
        QTest::newRow("on itself") << "Beta"
                                   << "Beta" << on;
        QTest::newRow("on its child") << "Beta"
                                      << "Delta" << on;
        QTest::newRow("on a grandchild's child") << "Alpha"
                                                 << "Cue" << on;
        QTest::newRow("above its child") << "Alpha"
                                         << "Beta" << above;
        QTest::newRow("below a descendant") << "Main"
                                            << "Leaf" << below;
        QTest::newRow("beside the nodes") << "Beta"
                                          << "" << on;
    }
    void refusedDrops() {
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        QFETCH(DropPosition, where);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        const NodeId node = w.node(dragged);
        revealNode(*w.tree, w.node(QStringLiteral("Cue")));
        revealNode(*w.tree, w.node(QStringLiteral("Leaf")));
        const QString before = w.titles();
        QVERIFY(!w.drag(node, w.node(target), where));
        QCOMPARE(w.titles(), before);
        QCOMPARE(w.focusedTitle(), dragged);
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Browse);
        QVERIFY(journalOn(f, "ProjectActivity").isEmpty());
        QCOMPARE(
            scalarOn(f, QStringLiteral("SELECT group_concat(ID || ':' || Parent) FROM Projects")).toString(),
            QStringLiteral("1:-1,2:1,3:2,4:-1,5:-1,6:5,7:4,8:7,9:-1,10:1,11:-1,12:3"));
        QVERIFY(f.takeShown().isEmpty());
    }

    // "Delete Project?" guards the delete: No keeps everything, Yes journals the delete, leaves the
    // project's tasks without a project and its children at the top level, in the table and (this
    // window's choice) in the tree; the focus goes to the next project, else the one before.
    void deleteProject_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QString>("focus");
        QTest::newRow("Shift+Del, sub-project")
            << "key"
            << "Beta"
            << "Alpha;  Projects plan;Archive;Main;  Held;    Leaf;Pro;Delta;  Cue"
            << "Delta";
        QTest::newRow("popup, top level")
            << "popup"
            << "Main"
            << "Alpha;  Beta;    Delta;      Cue;  Projects plan;Archive;Pro;Held;  Leaf"
            << "Held";
        QTest::newRow("Edit menu, the last one")
            << "menu"
            << "Pro"
            << "Alpha;  Beta;    Delta;      Cue;  Projects plan;Archive;Main;  Held;    Leaf"
            << "Leaf";
    }
    void deleteProject() {
        QFETCH(QString, how);
        QFETCH(QString, node);
        QFETCH(QString, tree);
        QFETCH(QString, focus);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        const NodeId n = w.node(node);
        const int id = int(w.store->record(n).ID);
        w.click(n);
        const QStringList parentsBefore =
            columnOn(f, QStringLiteral("SELECT ID || ':' || Parent FROM Projects ORDER BY ID"));

        controls::Dialogs::pushAnswer(controls::Button::No);
        w.command(how, "Delete1", "DeleteProject1", QKeySequence(Qt::SHIFT | Qt::Key_Delete));
        QCOMPARE(f.takeShown(), QStringList{QStringLiteral("Delete Project?")});
        QCOMPARE(w.titles(), kDefaultTree);
        QCOMPARE(w.focusedTitle(), node);
        QCOMPARE(columnOn(f, QStringLiteral("SELECT ID || ':' || Parent FROM Projects ORDER BY ID")),
                 parentsBefore);
        QVERIFY(journalOn(f, "ProjectActivity").isEmpty());

        controls::Dialogs::pushAnswer(controls::Button::Yes);
        w.command(how, "Delete1", "DeleteProject1", QKeySequence(Qt::SHIFT | Qt::Key_Delete));
        QCOMPARE(f.takeShown(), QStringList{QStringLiteral("Delete Project?")});
        QCOMPARE(w.titles(), tree);
        QCOMPARE(w.focusedTitle(), focus);
        QCOMPARE(w.form->Title->text(), focus);
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Browse);
        QCOMPARE(projectValue(f, "ID", id), QVariant());
        QCOMPARE(journalOn(f, "ProjectActivity"), QStringList{QStringLiteral("D|%1||").arg(id)});
        QCOMPARE(scalarOn(f, QStringLiteral("SELECT Count(*) FROM Tasks WHERE Project = ?"), {id}).toInt(),
                 0);
        QCOMPARE(scalarOn(f, QStringLiteral("SELECT Count(*) FROM Tasks WHERE Project = -1")).toInt(),
                 id == 2 ? 2 : 0);
        // Direct children go to the top level; theirs keep their parent.
        for (const QString& row : parentsBefore) {
            const int child = row.section(QLatin1Char(':'), 0, 0).toInt();
            const int was = row.section(QLatin1Char(':'), 1).toInt();
            if (child == id)
                continue;
            QCOMPARE(projectValue(f, "Parent", child).toInt(), was == id ? -1 : was);
            const NodeId c = w.form->FindInProjectTree(child);
            if (c != NoNode)
                QCOMPARE(w.store->record(c).Parent, was == id ? -1 : was);
        }
    }

    // A child started while a new project is pending stores that one first, and goes under it.
    void childOfNewProject() {
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        const NodeId beta = w.node(QStringLiteral("Beta"));
        w.click(beta);
        pressKey(Qt::Key_Insert);
        const NodeId first = w.tree->focusedNode();
        QCOMPARE(focusedWidget(), w.form->Title);
        typeText(QStringLiteral("x"));
        w.click(first);
        QCOMPARE(focusedWidget(), w.tree);
        pressKey(Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Insert);
        const NodeId child = w.tree->focusedNode();
        QCOMPARE(w.titleOf(first), QStringLiteral("x"));
        QCOMPARE(w.store->record(first).ID, 13);
        QCOMPARE(w.placeOf(child), QStringLiteral("x/0"));
        QCOMPARE(w.form->NodeBeforeInsert, first);
        pressKey(Qt::Key_Return);
        QCOMPARE(w.store->record(child).ID, 14);
        QCOMPARE(projectValue(f, "Parent", 14).toInt(), 13);
        QCOMPARE(
            journalOn(f, "ProjectActivity"),
            (QStringList{QStringLiteral("I|13|Title: x\r\nStatus: Incomplete\r\nProject: Alpha\r\n\r\n|"),
                         QStringLiteral("I|14|Title: (new project)\r\nStatus: Incomplete\r\n"
                                        "Project: x\r\n\r\n|")}));
        QVERIFY(f.takeShown().isEmpty());
    }

    // Tab and Shift+Tab walk the cells in the order the columns are shown, on to the next or previous
    // project's first cell; the arrow keys in an editor move to the neighbouring cell or row.
    void cellWalk_data() {
        QTest::addColumn<QList<int>>("moves"); // pairs: section dragged, section it is dropped before
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("keys"); // T Tab, B Shift+Tab, L R D U the arrows
        QTest::addColumn<QString>("walk");
        QTest::newRow("Tab") << QList<int>{} << "Beta" << 0 << "TTTTTT"
                             << "Beta:1 Beta:2 Beta:3 Beta:4 Beta:5 Delta:0";
        QTest::newRow("Tab, Due Date dragged before Status") << QList<int>{4, 1} << "Beta" << 0 << "TTTTTT"
                                                             << "Beta:4 Beta:1 Beta:2 Beta:3 Beta:5 Delta:0";
        QTest::newRow("Shift+Tab, Due Date dragged before Status")
            << QList<int>{4, 1} << "Beta" << 5 << "BBBBBB"
            << "Beta:3 Beta:2 Beta:1 Beta:4 Beta:0 Alpha:0";
        QTest::newRow("Shift+Tab from column 0") << QList<int>{} << "Beta" << 0 << "B"
                                                 << "Alpha:0";
        QTest::newRow("Shift+Tab on to column 0, Status dragged before Date Complete")
            << QList<int>{1, 5} << "Beta" << 3 << "BBB"
            << "Beta:2 Beta:0 Alpha:0";
        QTest::newRow("Tab past the last cell, Status dragged before Date Complete")
            << QList<int>{1, 5} << "Alpha" << 5 << "TTT"
            << "Beta:0 Beta:2 Beta:3";
        QTest::newRow("arrows in the editors") << QList<int>{} << "Beta" << 2 << "RLDUL"
                                               << "Beta:3 Beta:2 Projects plan:2 Beta:2 Beta:1";
        QTest::newRow("Left from the first editor") << QList<int>{} << "Beta" << 1 << "L"
                                                    << "Beta:0";
        QTest::newRow("Down at the last row") << QList<int>{} << "Pro" << 3 << "DU"
                                              << "Pro:3 Main:3";
    }
    void cellWalk() {
        QFETCH(QList<int>, moves);
        QFETCH(QString, start);
        QFETCH(int, column);
        QFETCH(QString, keys);
        QFETCH(QString, walk);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        w.form->resize(1200, 500);
        QHeaderView* header = w.tree->header();
        for (qsizetype i = 0; i + 1 < moves.size(); i += 2)
            dragSection(header, moves[i], moves[i + 1]);
        if (moves.size() >= 2)
            QCOMPARE(header->visualIndex(moves[0]), header->visualIndex(moves[1]) - 1);
        w.click(w.node(start), column);
        QCOMPARE(standing(w), QStringLiteral("%1:%2").arg(start).arg(column));
        if (column > 0)
            verifyEditorOpen(w, column);
        QStringList seen;
        for (QChar k : keys) {
            switch (k.toLatin1()) {
            case 'T':
                pressKey(Qt::Key_Tab);
                break;
            case 'B':
                pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
                break;
            case 'L':
                pressKey(Qt::Key_Left);
                break;
            case 'R':
                pressKey(Qt::Key_Right);
                break;
            case 'D':
                pressKey(Qt::Key_Down);
                break;
            case 'U':
                pressKey(Qt::Key_Up);
                break;
            }
            seen << standing(w);
            if (w.tree->focusedColumn() > 0)
                verifyEditorOpen(w, w.tree->focusedColumn());
        }
        QCOMPARE(seen.join(QLatin1Char(' ')), walk);
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Browse);
        QVERIFY(journalOn(f, "ProjectActivity").isEmpty());
    }

    // A value chosen in a cell's editor is stored by Enter, with one journal row, or dropped by Esc.
    void cellEdit_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("stored"); // "Status:AssignedTo"
        QTest::addColumn<QString>("journal");
        QTest::newRow("status, Enter") << 1 << "c" << int(Qt::Key_Return) << "Complete"
                                       << "2:1"
                                       << "E|2|Status: Complete\r\n|";
        QTest::newRow("status, Esc") << 1 << "o" << int(Qt::Key_Escape) << "Incomplete"
                                     << "1:1"
                                     << "";
        QTest::newRow("owner, Enter") << 2 << "b" << int(Qt::Key_Return) << "Bob B."
                                      << "1:2"
                                      << "E|2|Owner: Bob B.\r\n|";
        QTest::newRow("owner, Esc") << 2 << "b" << int(Qt::Key_Escape) << "Alice A."
                                    << "1:1"
                                    << "";
    }
    void cellEdit() {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QString, cell);
        QFETCH(QString, stored);
        QFETCH(QString, journal);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        const NodeId beta = w.node(QStringLiteral("Beta"));
        w.click(beta, column);
        verifyEditorOpen(w, column);
        auto* editor = static_cast<QComboBox*>(w.editor(column));
        QComboBox* twin = column == 1 ? w.form->Status : w.form->AssignedTo;
        const QString was = editor->currentText();
        typeText(typed);
        QVERIFY(editor->currentText() != was);
        QCOMPARE(twin->currentText(), editor->currentText());
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Edit);
        QVERIFY(w.form->Post->isEnabled());
        QCOMPARE(projectValue(f, "Status", 2).toInt(), 1);

        pressKey(key);
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Browse);
        QCOMPARE(w.cell(beta, column), cell);
        QCOMPARE(editor->currentText(), cell);
        QCOMPARE(twin->currentText(), cell);
        QCOMPARE(QStringLiteral("%1:%2")
                     .arg(projectValue(f, "Status", 2).toInt())
                     .arg(projectValue(f, "AssignedTo", 2).toInt()),
                 stored);
        QCOMPARE(::journalOn(f, "ProjectActivity"), journal.isEmpty() ? QStringList() : QStringList{journal});
        QCOMPARE(w.form->History.rows->rowCount(), journal.isEmpty() ? 0 : 1);
        // Moving on stores nothing more.
        w.click(w.node(QStringLiteral("Alpha")));
        QCOMPARE(::journalOn(f, "ProjectActivity"), journal.isEmpty() ? QStringList() : QStringList{journal});
        QVERIFY(f.takeShown().isEmpty());
    }

    // Typed letters find the first project in tree order whose title agrees with them over the
    // shorter of the two lengths, ignoring case, under collapsed parents too.
    void incrementalSearch_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("rename"); // a new title for "Projects plan"; "" keeps it
        QTest::addColumn<QString>("found");
        QTest::newRow("the longer title, collapsed") << "projects"
                                                     << ""
                                                     << "Projects plan";
        QTest::newRow("the shorter title") << "projects"
                                           << "Plan"
                                           << "Pro";
        QTest::newRow("only the shorter agrees") << "projectz"
                                                 << ""
                                                 << "Pro";
        QTest::newRow("two levels down, case ignored") << "LEAF"
                                                       << ""
                                                       << "Leaf";
        QTest::newRow("nothing agrees") << "xyz"
                                        << ""
                                        << "Archive";
    }
    void incrementalSearch() {
        QFETCH(QString, typed);
        QFETCH(QString, rename);
        QFETCH(QString, found);
        GuiFixture f(kLogin);
        createDatabase(f);
        if (!rename.isEmpty())
            execOn(f, QStringLiteral("UPDATE Projects SET Title = ? WHERE ID = 10"), {rename});
        Window w;
        QVERIFY(w.m);
        w.click(w.node(QStringLiteral("Archive")));
        QCOMPARE(focusedWidget(), w.tree);
        typeText(typed);
        QCOMPARE(w.focusedTitle(), found);
        QVERIFY(w.store->isVisible(w.tree->focusedNode()));
        QCOMPARE(w.form->Title->text(), found);
    }

    // A title longer than the field, pasted, is cut to the field's 50 characters with a message,
    // before anything is stored; Enter then stores the cut title.
    void titlePaste_data() {
        QTest::addColumn<bool>("newProject");
        QTest::newRow("a project") << false;
        QTest::newRow("a new project") << true;
    }
    void titlePaste() {
        QFETCH(bool, newProject);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        w.click(w.node(QStringLiteral("Beta")));
        if (newProject)
            pressKey(Qt::Key_Insert);
        const QString sixty = QStringLiteral("0123456789").repeated(6);
        QApplication::clipboard()->setText(sixty);
        QLineEdit* title = w.form->Title;
        QTest::mouseClick(title, Qt::LeftButton, {}, title->rect().center());
        QCOMPARE(focusedWidget(), title);
        pressKey(Qt::Key_A, Qt::ControlModifier);
        pressKey(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f.takeShown(),
                 QStringList{QStringLiteral("Title holds at most 50 characters; the rest was cut.")});
        QCOMPARE(title->text(), sixty.left(50));
        QCOMPARE(projectCount(f), 12);
        QCOMPARE(projectValue(f, "Title", 2).toString(), QStringLiteral("Beta"));
        QVERIFY(journalOn(f, "ProjectActivity").isEmpty());
        pressKey(Qt::Key_Return);
        QVERIFY(f.takeShown().isEmpty());
        const int id = newProject ? 13 : 2;
        QCOMPARE(projectValue(f, "Title", id).toString(), sixty.left(50));
        QCOMPARE(w.cell(w.tree->focusedNode(), 0), sixty.left(50));
        QCOMPARE(journalOn(f, "ProjectActivity"),
                 QStringList{
                     newProject
                         ? QStringLiteral("I|13|Title: %1\r\nStatus: Incomplete\r\nProject: Alpha\r\n\r\n|")
                               .arg(sixty.left(50))
                         : QStringLiteral("E|2|Title: %1\r\n|").arg(sixty.left(50))});
    }

    // Another copy changes the table while the window is open: alice's right to maintain projects
    // is taken away, or a project is moved so that this window's tree is out of date. The next
    // command that would store a change is refused with the program's message and the table stays
    // as it was; a pending edit keeps what was typed until Esc drops it.
    void changedByAnotherCopy_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("message");
        const QString withdraw = QStringLiteral("UPDATE Users SET ProjectAdmin = 0 WHERE ID = 1");
        const QString onlyAdmins = QStringLiteral("Only project administrators may maintain projects.");
        QTest::newRow("title typed, Enter") << "title" << withdraw << onlyAdmins;
        QTest::newRow("child inserted, Enter") << "child" << withdraw << onlyAdmins;
        QTest::newRow("delete") << "delete" << withdraw << onlyAdmins;
        QTest::newRow("drag onto another project") << "drag" << withdraw << onlyAdmins;
        QTest::newRow("Move to Root Level") << "root" << withdraw << onlyAdmins;
        QTest::newRow("Copy Project to Project ScratchPad") << "copy" << withdraw << onlyAdmins;
        // Alpha was put under Main meanwhile; Main under Alpha would close a loop.
        QTest::newRow("drag onto a project now below it")
            << "drag" << QStringLiteral("UPDATE Projects SET Parent = 4 WHERE ID = 1")
            << QStringLiteral("ID = Parent");
    }
    void changedByAnotherCopy() {
        QFETCH(QString, command);
        QFETCH(QString, meanwhile);
        QFETCH(QString, message);
        GuiFixture f(kLogin);
        createDatabase(f);
        Window w;
        QVERIFY(w.m);
        execOn(f, meanwhile);
        const QString projects =
            QStringLiteral("SELECT group_concat(ID || ':' || Parent || ':' || Title) FROM Projects");
        const QVariant before = scalarOn(f, projects);
        const NodeId main = w.node(QStringLiteral("Main"));
        w.click(main);
        QStringList shown{message};
        if (command == QLatin1String("title")) {
            QTest::mouseClick(w.form->Title, Qt::LeftButton, {}, w.form->Title->rect().center());
            pressKey(Qt::Key_End);
            typeText(QStringLiteral(" two"));
            pressKey(Qt::Key_Return);
        } else if (command == QLatin1String("child")) {
            w.command(QStringLiteral("key"), "InsertChild1", "", QKeySequence(Qt::SHIFT | Qt::Key_Insert));
            QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Insert);
            pressKey(Qt::Key_Return);
        } else if (command == QLatin1String("delete")) {
            controls::Dialogs::pushAnswer(controls::Button::Yes);
            w.command(QStringLiteral("key"), "Delete1", "DeleteProject1",
                      QKeySequence(Qt::SHIFT | Qt::Key_Delete));
            shown.prepend(QStringLiteral("Delete Project?"));
        } else if (command == QLatin1String("drag")) {
            w.drag(main, w.node(QStringLiteral("Alpha")), DropPosition::On);
        } else if (command == QLatin1String("root")) {
            const NodeId held = w.node(QStringLiteral("Held"));
            w.click(held);
            QMenu* popup = w.openPopup(held);
            QVERIFY(popup);
            choose(popup, w.action("MovetoRootLevel1"));
        } else {
            QMenu* popup = w.openPopup(main);
            QVERIFY(popup);
            choose(popup, w.action("CopyProjecttoProjectScratchPad1"));
            QVERIFY(!MainWindowDriver::topLevel(QStringLiteral("ScratchPad"))->isVisible());
        }
        QCOMPARE(f.takeShown(), shown);
        QCOMPARE(scalarOn(f, projects), before);
        QVERIFY(journalOn(f, "ProjectActivity").isEmpty());
        QCOMPARE(w.form->Post->isEnabled(),
                 command == QLatin1String("title") || command == QLatin1String("child"));
        if (w.dm().EProjects.editing())
            pressKey(Qt::Key_Escape);
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Browse);
        QVERIFY(w.form->isVisible());
        QCOMPARE(w.titles(), kDefaultTree);
        QVERIFY(f.takeShown().isEmpty());
    }

    // Closing the window stores an edit left pending, with its comment; when it cannot be stored the
    // window stays open.
    void closeWithPendingEdit_data() {
        QTest::addColumn<bool>("inCell");
        QTest::addColumn<bool>("refused");
        QTest::newRow("title typed") << false << false;
        QTest::newRow("status chosen in its cell") << true << false;
        QTest::newRow("refused by the database") << false << true;
    }
    void closeWithPendingEdit() {
        QFETCH(bool, inCell);
        QFETCH(bool, refused);
        GuiFixture f(kLogin);
        createDatabase(f);
        if (refused)
            execOn(f, QStringLiteral("CREATE TRIGGER Guard BEFORE UPDATE ON Projects BEGIN "
                                     "SELECT RAISE(ABORT, 'projects are frozen'); END"));
        Window w;
        QVERIFY(w.m);
        const NodeId main = w.node(QStringLiteral("Main"));
        QString changes;
        if (inCell) {
            w.click(main, 1);
            typeText(QStringLiteral("c"));
            changes = QStringLiteral("Status: Complete\r\n");
        } else {
            w.click(main);
            QLineEdit* title = w.form->Title;
            QTest::mouseClick(title, Qt::LeftButton, {}, title->rect().center());
            pressKey(Qt::Key_End);
            typeText(QStringLiteral(" two"));
            changes = QStringLiteral("Title: Main two\r\n");
        }
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Edit);
        QLineEdit* comment = w.form->HistoryComment;
        QVERIFY(comment->isEnabled());
        QTest::mouseClick(comment, Qt::LeftButton, {}, comment->rect().center());
        typeText(QStringLiteral("why"));
        const int loads = w.driver.loads();

        w.form->close();
        if (refused) {
            const QStringList shown = f.takeShown();
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown.first().contains(QStringLiteral("projects are frozen")),
                     qPrintable(shown.first()));
            QVERIFY(w.form->isVisible());
            QVERIFY(journalOn(f, "ProjectActivity").isEmpty());
            QCOMPARE(projectValue(f, "Title", 4).toString(), QStringLiteral("Main"));
            // Esc drops the edit; then the window closes.
            pressKey(Qt::Key_Escape);
            QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Browse);
            w.form->close();
            QVERIFY(!w.form->isVisible());
            return;
        }
        QVERIFY(f.takeShown().isEmpty());
        QVERIFY(!w.form->isVisible());
        QCOMPARE(w.dm().EProjects.state(), engine::DatasetState::Browse);
        QCOMPARE(journalOn(f, "ProjectActivity"),
                 QStringList{QStringLiteral("E|4|") + changes + QStringLiteral("|why")});
        QCOMPARE(projectValue(f, "Title", 4).toString(),
                 inCell ? QStringLiteral("Main") : QStringLiteral("Main two"));
        QCOMPARE(projectValue(f, "Status", 4).toInt(), inCell ? 2 : 1);
        QCOMPARE(w.driver.loads() - loads, 1);
    }
};

QTEST_MAIN(TestProjectForm)
#include "tst_projectform.moc"
