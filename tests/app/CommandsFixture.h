#pragma once

// The main window with a tree of projects and tasks, and the ways a user runs its commands: the
// Edit menu and the tree's popup opened by mouse, their shortcuts, and nodes dragged in the
// Project View. Shared by the tests of the task and project commands.

#include "controls/Dialogs.h"
#include "frmMain/frmMain.h"
#include "frmProjects/frmProjects.h"
#include "frmScratchPad/frmScratchPad.h"
#include "support/GuiFixture.h"
#include "support/MainWindowDriver.h"
#include <QAction>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>
#include <csignal>

namespace commandsfixture {

using controls::DropPosition;
using controls::NodeId;
using controls::NoNode;

inline const QString kLogin = QStringLiteral("alice");
inline const char* const kFrozenTasks =
    "CREATE TRIGGER Guard BEFORE UPDATE ON Tasks BEGIN SELECT RAISE(ABORT, 'tasks are frozen'); END";
inline const char* const kFrozenProjects =
    "CREATE TRIGGER Guard BEFORE UPDATE ON Projects BEGIN SELECT RAISE(ABORT, 'projects are frozen'); END";

// alice (1) and bob (2). Projects: Alpha > Beta > Delta, and Gamma; one or two tasks in each, and
// two without a project. In the Project View (projects before tasks, then by title):
//   Unassigned Tasks (U1 U2)  Alpha (Beta (Delta (D1) B1) A1 A2)  Gamma (G1)
inline void createDatabase(const TestFolder& f, bool projectAdmin = true) {
    createDatabaseWith(f, {UserRow{kLogin, 1, 0, projectAdmin ? 1 : 0}, UserRow{QStringLiteral("bob")}});
    for (auto [id, title, parent] : {std::tuple{1, "Alpha", -1}, std::tuple{2, "Beta", 1},
                                     std::tuple{3, "Gamma", -1}, std::tuple{4, "Delta", 2}})
        execOn(f, QStringLiteral("INSERT INTO Projects (ID, Title, Parent, Status) VALUES (?, ?, ?, 1)"),
               {id, QString::fromLatin1(title), parent});
    for (auto [id, title, project] :
         {std::tuple{1, "A1", 1}, std::tuple{2, "A2", 1}, std::tuple{3, "B1", 2}, std::tuple{4, "G1", 3},
          std::tuple{5, "U1", -1}, std::tuple{6, "U2", -1}, std::tuple{7, "D1", 4}})
        execOn(f,
               QStringLiteral("INSERT INTO Tasks (ID, Title, Status, Priority, Project, AssignedTo, Working) "
                              "VALUES (?, ?, 1, 5, ?, 1, 0)"),
               {id, QString::fromLatin1(title), project});
}

inline const QString kProjectTree =
    QStringLiteral("Unassigned Tasks;  U1;  U2;Alpha;  Beta;    Delta;      D1;    B1;"
                   "  A1;  A2;Gamma;  G1");
inline const QString kTodoList = QStringLiteral("A1;A2;B1;D1;G1;U1;U2");

// The rows of a journal table, oldest first: type, id, changes and comment joined by "|".
inline QVariant taskValue(const TestFolder& f, const char* column, int id) {
    return scalarOn(f, QStringLiteral("SELECT %1 FROM Tasks WHERE ID = ?").arg(QLatin1String(column)), {id});
}

inline QVariant projectParent(const TestFolder& f, int id) {
    return scalarOn(f, QStringLiteral("SELECT Parent FROM Projects WHERE ID = ?"), {id});
}

// Names of the enabled items of a menu, in menu order.
inline QString enabledItems(const QMenu* menu) {
    QStringList names;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator() && a->isEnabled())
            names << a->objectName();
    return names.join(QLatin1Char(' '));
}

// The main window with the view loaded as a user loads it, and the ways to run a command.
struct Window : MainWindowDriver {
    explicit Window(int tab) : MainWindowDriver({.tab = tab}) {}

    const TaskNodeData& record(const QString& title) const { return store->record(node(title)); }
    QString focused() const { return focusedTitle(); }
    // The parent's title (empty at the root), "/", the position among its siblings.
    QString placeOf(NodeId n) const {
        const NodeId p = store->parentOf(n);
        return (p == NoNode ? QString() : store->record(p).Title) + QLatin1Char('/') +
               QString::number(store->rowOf(n));
    }
    // Opens the popup by a right click on the node, or on the empty area below the rows.
    QMenu* openPopup(NodeId n) const {
        QPoint at(tree->viewport()->width() / 2, tree->viewport()->height() - 5);
        if (n != NoNode) {
            reveal(n);
            at = centre(n);
        }
        QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, at);
        QMenu* popup = menu("TaskMenu");
        return popup->isVisible() ? popup : nullptr;
    }
    static void choose(QMenu* menu, QAction* item) { chooseIn(menu, item); }
    // Runs a command on the focused node: its key, its item in the popup, or its item in "&Edit".
    void command(const QString& how, const char* popupItem, const char* editItem,
                 const QKeySequence& keys) const {
        if (how == QLatin1String("popup")) {
            QMenu* popup = openPopup(tree->focusedNode());
            QVERIFY(popup);
            choose(popup, action(popupItem));
        } else if (how == QLatin1String("menu")) {
            QMenu* edit = openMenu("Edit1");
            QVERIFY(edit);
            choose(edit, action(editItem));
        } else {
            QTest::keySequence(tree, keys);
        }
    }

    bool drag(NodeId n, NodeId target, DropPosition where) const { return dragNode(*tree, n, target, where); }
};

} // namespace commandsfixture
