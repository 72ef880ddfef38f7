#pragma once

// The projects window opened from the main window, its database of projects and the steps a
// user takes in it, shared by the tests of the window.

#include "controls/CheckComboBox.h"
#include "controls/DateEdit.h"
#include "controls/Dialogs.h"
#include "frmProjects/frmProjects.h"
#include "support/GuiFixture.h"
#include "support/MainWindowDriver.h"
#include "widgets/RowsModel.h"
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

namespace projectwindow {

using controls::DropPosition;
using controls::NodeId;
using controls::NoNode;

inline const QString kLogin = QStringLiteral("alice");

// alice (1, "Alice A.", may maintain projects unless told) and bob (2, "Bob B."). Projects, with
// status 0 Deleted, 1 Incomplete, 2 Complete, 3 On Hold:
//   1 Alpha (1)            2 Beta (1) under Alpha   3 Delta (2) under Beta   12 Cue (1) under Delta
//   10 Projects plan (1) under Alpha                4 Main (1)               7 Held (3) under Main
//   8 Leaf (1) under Held  5 Archive (2)            6 Paused (3) under Archive
//   9 Pro (1)              11 Old (0)
// Tasks 1 and 2 belong to Beta, task 3 to Delta.
inline void createDatabase(const TestFolder& f, bool projectAdmin = true) {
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
inline const QString kDefaultTree =
    QStringLiteral("Alpha;  Beta;    Delta;      Cue;  Projects plan;Archive;Main;  Held;    Leaf;Pro");

// The project journal, oldest first: type, project, changes and comment joined by "|".
inline QVariant projectValue(const TestFolder& f, const char* column, int id) {
    return scalarOn(f, QStringLiteral("SELECT %1 FROM Projects WHERE ID = ?").arg(QLatin1String(column)),
                    {id});
}

inline int projectCount(const TestFolder& f) {
    return scalarOn(f, QStringLiteral("SELECT Count(*) FROM Projects")).toInt();
}

inline QString shortDate(const QDate& d) {
    return QLocale::system().toString(d, QLocale::ShortFormat);
}

// Names of the enabled items of a menu, in menu order.
inline QString enabledItems(const QMenu* menu) {
    QStringList names;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator() && a->isEnabled())
            names << a->objectName();
    return names.join(QLatin1Char(' '));
}

inline void choose(QMenu* menu, QAction* item) {
    QVERIFY2(item->isEnabled(), qPrintable(item->objectName()));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

inline const char* const kEditorNames[] = {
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
inline void verifyEditorOpen(const Window& w, int column) {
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
inline QString standing(const Window& w) {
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

} // namespace projectwindow
