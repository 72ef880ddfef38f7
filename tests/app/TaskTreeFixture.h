#pragma once

// Two users, the program started with its models under test, and the ways to look into its main
// window's task tree, shared by the tests of the tree.

#include "frmLegend/frmLegend.h"
#include "frmMain/frmMain.h"
#include "frmSort/frmSort.h"
#include "os/Os.h"
#include "support/GuiFixture.h"
#include "support/MainWindowDriver.h"
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>

namespace tasktreefixture {

using controls::NodeId;
using controls::NoNode;

inline const QString kLogin = QStringLiteral("alice");
inline const qint64 kAlice = 1;
inline const qint64 kBob = 2;

struct TaskRow {
    int id = 0;
    QString title;
    int priority = 5;
    int project = -1;
    int status = 1;
    qint64 user = kAlice;
    QVariant due = {};
    QVariant estimate = {};
    int working = 0;
};

inline void addTasks(const TestFolder& f, const QList<TaskRow>& rows) {
    for (const TaskRow& t : rows)
        execOn(f,
               QStringLiteral("INSERT INTO Tasks (ID, Title, Status, Priority, Project, AssignedTo, Due, "
                              "EstComplDate, Working) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {t.id, t.title, t.status, t.priority, t.project, t.user, t.due, t.estimate, t.working});
}

inline void addProject(const TestFolder& f, int id, const QString& title, int parent = -1) {
    execOn(f, QStringLiteral("INSERT INTO Projects (ID, Title, Parent) VALUES (?, ?, ?)"),
           {id, title, parent});
}

inline QString isoDate(const QDate& d) {
    return d.toString(Qt::ISODate);
}

// Two users, alice (the login, ID 1) and bob (ID 2).
inline void createDatabase(const TestFolder& f) {
    createDatabaseWith(f, {UserRow{kLogin}, UserRow{QStringLiteral("bob")}});
}

// Starts the program with its models under test from before the first load.
inline std::unique_ptr<VorrelRun> start() {
    auto run = startVorrel();
    if (run->main)
        testModels(run->main.get());
    return run;
}

inline bool showWindow(QMainWindow& m) {
    m.show();
    m.activateWindow();
    return QTest::qWaitForWindowActive(&m);
}

inline controls::TreeGrid* treeOf(const QMainWindow& m) {
    return m.findChild<controls::TreeGrid*>(QStringLiteral("TaskTree"));
}

inline TaskTreeStore& storeOf(const QMainWindow& m) {
    return *static_cast<TaskTreeStore*>(treeOf(m)->gridModel());
}

template <class W> W* child(const QMainWindow& m, const char* name) {
    return m.findChild<W*>(QLatin1String(name));
}

// "&Refresh" by its key; the tree is loaded again.
inline void refresh(QMainWindow& m) {
    QTest::keyClick(&m, Qt::Key_R, Qt::ControlModifier);
}

// Loads the tree in the given view as a user does: a click on its tab, or the Refresh command
// when it is the current view already.
inline void openView(QMainWindow& m, int tab) {
    auto* tabs = child<QTabBar>(m, "TabControl1");
    if (tabs->currentIndex() == tab)
        refresh(m);
    else
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
}

// Clicks the node's cell, first opening its collapsed parents by their buttons.
inline void clickNode(const QMainWindow& m, NodeId node, int column = 0) {
    clickNode(*treeOf(m), node, column);
}

// The titles in tree order, two blanks per level.
inline QStringList treeTitles(const QMainWindow& m) {
    QStringList out;
    const TaskTreeStore& s = storeOf(m);
    for (NodeId n = s.firstNode(); n != NoNode; n = s.nextNode(n))
        out << QString(s.levelOf(n) * 2, QLatin1Char(' ')) + s.record(n).Title;
    return out;
}

inline QString focusedTitle(const QMainWindow& m) {
    const NodeId n = treeOf(m)->focusedNode();
    return n == NoNode ? QStringLiteral("(none)") : storeOf(m).record(n).Title;
}

inline qint64 currentTaskRow(const VorrelRun& run) {
    const engine::TableDataset& tasks = run.context->data().ETasks;
    return tasks.hasRecord() ? tasks.fieldByName(QStringLiteral("ID")).asInteger() : -2;
}

inline qint64 currentProjectRow(const VorrelRun& run) {
    const engine::TableDataset& projects = run.context->data().EProjects;
    return projects.hasRecord() ? projects.fieldByName(QStringLiteral("ID")).asInteger() : -2;
}

inline QString cell(const QMainWindow& m, NodeId node, int column, int role = Qt::DisplayRole) {
    return storeOf(m).indexOf(node, column).data(role).toString();
}

} // namespace tasktreefixture
