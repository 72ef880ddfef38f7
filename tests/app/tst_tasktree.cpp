// The main window's task tree driven through the real window: loading, focus, views, detail
// pages, cell texts, incremental search, collapsing, sorting and the legend.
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

using controls::NodeId;
using controls::NoNode;

namespace {
const QString kLogin = QStringLiteral("alice");
const qint64 kAlice = 1;
const qint64 kBob = 2;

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

void addTasks(const TestFolder& f, const QList<TaskRow>& rows) {
    for (const TaskRow& t : rows)
        execOn(f,
               QStringLiteral("INSERT INTO Tasks (ID, Title, Status, Priority, Project, AssignedTo, Due, "
                              "EstComplDate, Working) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {t.id, t.title, t.status, t.priority, t.project, t.user, t.due, t.estimate, t.working});
}

void addProject(const TestFolder& f, int id, const QString& title, int parent = -1) {
    execOn(f, QStringLiteral("INSERT INTO Projects (ID, Title, Parent) VALUES (?, ?, ?)"),
           {id, title, parent});
}

QString isoDate(const QDate& d) {
    return d.toString(Qt::ISODate);
}

// Two users, alice (the login, ID 1) and bob (ID 2).
void createDatabase(const TestFolder& f) {
    createDatabaseWith(f, {UserRow{kLogin}, UserRow{QStringLiteral("bob")}});
}

// Starts the program with its models under test from before the first load.
std::unique_ptr<VorrelRun> start() {
    auto run = startVorrel();
    if (run->main)
        testModels(run->main.get());
    return run;
}

bool showWindow(QMainWindow& m) {
    m.show();
    m.activateWindow();
    return QTest::qWaitForWindowActive(&m);
}

controls::TreeGrid* treeOf(const QMainWindow& m) {
    return m.findChild<controls::TreeGrid*>(QStringLiteral("TaskTree"));
}

TaskTreeStore& storeOf(const QMainWindow& m) {
    return *static_cast<TaskTreeStore*>(treeOf(m)->gridModel());
}

template <class W> W* child(const QMainWindow& m, const char* name) {
    return m.findChild<W*>(QLatin1String(name));
}

// "&Refresh" by its key; the tree is loaded again.
void refresh(QMainWindow& m) {
    QTest::keyClick(&m, Qt::Key_R, Qt::ControlModifier);
}

// Loads the tree in the given view as a user does: a click on its tab, or the Refresh command
// when it is the current view already.
void openView(QMainWindow& m, int tab) {
    auto* tabs = child<QTabBar>(m, "TabControl1");
    if (tabs->currentIndex() == tab)
        refresh(m);
    else
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
}

// Clicks the node's cell, first opening its collapsed parents by their buttons.
void clickNode(const QMainWindow& m, NodeId node, int column = 0) {
    clickNode(*treeOf(m), node, column);
}

// The titles in tree order, two blanks per level.
QStringList treeTitles(const QMainWindow& m) {
    QStringList out;
    const TaskTreeStore& s = storeOf(m);
    for (NodeId n = s.firstNode(); n != NoNode; n = s.nextNode(n))
        out << QString(s.levelOf(n) * 2, QLatin1Char(' ')) + s.record(n).Title;
    return out;
}

QString focusedTitle(const QMainWindow& m) {
    const NodeId n = treeOf(m)->focusedNode();
    return n == NoNode ? QStringLiteral("(none)") : storeOf(m).record(n).Title;
}

qint64 currentTaskRow(const VorrelRun& run) {
    const engine::TableDataset& tasks = run.context->data().ETasks;
    return tasks.hasRecord() ? tasks.fieldByName(QStringLiteral("ID")).asInteger() : -2;
}

qint64 currentProjectRow(const VorrelRun& run) {
    const engine::TableDataset& projects = run.context->data().EProjects;
    return projects.hasRecord() ? projects.fieldByName(QStringLiteral("ID")).asInteger() : -2;
}

QString cell(const QMainWindow& m, NodeId node, int column, int role = Qt::DisplayRole) {
    return storeOf(m).indexOf(node, column).data(role).toString();
}
} // namespace

class TestTaskTree : public QObject {
    Q_OBJECT

    int m_interval = 0;

  private slots:
    void init() { m_interval = QApplication::keyboardInputInterval(); }
    void cleanup() { QApplication::setKeyboardInputInterval(m_interval); }

    void statusPanelCounts_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("text");
        QTest::newRow("To-Do View") << 0 << QStringLiteral("4 tasks retrieved.");
        // Project 1 only appears as the parent of project 2: it holds no task and is not counted.
        QTest::newRow("Project View") << 1 << QStringLiteral("4 tasks retrieved in 2 projects.  ");
    }
    void statusPanelCounts() {
        QFETCH(int, tab);
        QFETCH(QString, text);
        GuiFixture f(kLogin);
        createDatabase(f);
        addProject(f, 1, QStringLiteral("Top"));
        addProject(f, 2, QStringLiteral("Child"), 1);
        addProject(f, 3, QStringLiteral("Other"));
        addTasks(f, {{.id = 1, .title = QStringLiteral("In child"), .project = 2},
                     {.id = 2, .title = QStringLiteral("Also in child"), .project = 2},
                     {.id = 3, .title = QStringLiteral("In other"), .project = 3},
                     {.id = 4, .title = QStringLiteral("Loose")},
                     // Left out by the default filters: bob's task, and a completed one.
                     {.id = 5, .title = QStringLiteral("Bob's"), .project = 1, .user = kBob},
                     {.id = 6, .title = QStringLiteral("Done"), .project = 1, .status = 2}});
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, tab);
        QCOMPARE(child<QLabel>(m, "StatusPanel0")->text(), text);
        if (tab == 1)
            QCOMPARE(treeTitles(m), (QStringList{"Unassigned Tasks", "  Loose", "Other", "  In other", "Top",
                                                 "  Child", "    Also in child", "    In child"}));
    }

    void emptyResult_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("To-Do View") << 0 << QStringLiteral("0 tasks retrieved.") << QStringList{};
        QTest::newRow("Project View") << 1 << QStringLiteral("0 tasks retrieved in 0 projects.  ")
                                      << QStringList{QStringLiteral("Unassigned Tasks")};
    }
    void emptyResult() {
        QFETCH(int, tab);
        QFETCH(QString, text);
        QFETCH(QStringList, titles);
        GuiFixture f(kLogin);
        createDatabase(f);
        addProject(f, 1, QStringLiteral("Project"));
        addTasks(f, {{.id = 1, .title = QStringLiteral("Only"), .project = 1}});
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        // First with the task loaded and focused, so the empty load has something to clear.
        openView(m, tab);
        clickNode(m, FindTaskNode(storeOf(m), 1));
        QCOMPARE(child<QStackedWidget>(m, "NoTask")->currentIndex(), 1);

        execOn(f, QStringLiteral("DELETE FROM Tasks"));
        refresh(m);
        QCOMPARE(child<QLabel>(m, "StatusPanel0")->text(), text);
        QCOMPARE(treeTitles(m), titles);
        if (titles.isEmpty())
            QCOMPARE(treeOf(m)->focusedNode(), NoNode);
        else
            QCOMPARE(treeOf(m)->focusedNode(), storeOf(m).firstNode());
        QCOMPARE(child<QStackedWidget>(m, "NoTask")->currentIndex(), 0);
    }

    void focusSurvivesReload_data() {
        QTest::addColumn<bool>("byCommand");
        QTest::newRow("Refresh key") << true;
        QTest::newRow("View > Refresh") << false;
    }
    void focusSurvivesReload() {
        QFETCH(bool, byCommand);
        GuiFixture f(kLogin);
        createDatabase(f);
        addTasks(f, {{.id = 10, .title = QStringLiteral("First"), .priority = 1},
                     {.id = 20, .title = QStringLiteral("Second"), .priority = 2},
                     {.id = 30, .title = QStringLiteral("Third"), .priority = 3}});
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, 0);
        clickNode(m, FindTaskNode(storeOf(m), 30));
        QCOMPARE(currentTaskRow(*run), 30);
        // A new row read first shifts every node, so keeping the old node would land elsewhere.
        addTasks(f, {{.id = 5, .title = QStringLiteral("Newcomer"), .priority = 9}});
        if (byCommand)
            refresh(m);
        else
            chooseMenuItem(m, "Refresh1");
        QCOMPARE(treeTitles(m), (QStringList{"First", "Second", "Third", "Newcomer"}));
        QCOMPARE(focusedTitle(m), QStringLiteral("Third"));
        QCOMPARE(currentTaskRow(*run), 30);
    }

    void focusedTaskGone_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("row deleted") << QStringLiteral("delete");
        QTest::newRow("filtered out") << QStringLiteral("filter");
    }
    void focusedTaskGone() {
        QFETCH(QString, how);
        GuiFixture f(kLogin);
        createDatabase(f);
        addTasks(f, {{.id = 10, .title = QStringLiteral("First"), .priority = 2},
                     {.id = 20, .title = QStringLiteral("Second"), .priority = 3},
                     {.id = 30, .title = QStringLiteral("Third"), .priority = 4, .status = 3}});
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, 0);
        clickNode(m, FindTaskNode(storeOf(m), 30));
        QCOMPARE(currentTaskRow(*run), 30);
        // Another task arrives at the same time, so the focused task's old node now holds it.
        addTasks(f, {{.id = 40, .title = QStringLiteral("Later"), .priority = 9}});
        if (how == QLatin1String("delete"))
            execOn(f, QStringLiteral("DELETE FROM Tasks WHERE ID = 30"));
        else
            inPicker(child<QToolButton>(m, "Image3"), [](QDialog& picker) {
                toggle(listOf(picker), QStringLiteral("On Hold"));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            });
        if (how == QLatin1String("filter"))
            QCOMPARE(run->main->statusFilter(), (QList<qint64>{1}));
        QTest::keyClick(&m, Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(treeTitles(m), (QStringList{"First", "Second", "Later"}));
        QCOMPARE(focusedTitle(m), QStringLiteral("First"));
        QCOMPARE(currentTaskRow(*run), 10);
    }

    // The load at start-up focuses the first node; a later load into the shown window keeps the
    // task table's current row, as a refresh keeps the task being looked at.
    void loadFocus_data() {
        QTest::addColumn<bool>("settingsFile");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<int>("row");
        QTest::newRow("loaded by the settings at show") << true << QStringLiteral("High") << 10;
        QTest::newRow("loaded by the refresh key") << false << QStringLiteral("Low") << 20;
    }
    void loadFocus() {
        QFETCH(bool, settingsFile);
        QFETCH(QString, focused);
        QFETCH(int, row);
        GuiFixture f(kLogin);
        createDatabase(f);
        addTasks(f, {{.id = 10, .title = QStringLiteral("High"), .priority = 1},
                     {.id = 20, .title = QStringLiteral("Low"), .priority = 9}});
        if (settingsFile) {
            QFile file(os::configFolder() + QStringLiteral("/Vorrel.ini"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Tab=0\r\nSortFields=Priority=N,Title=N\r\n");
        }
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        // The task table stands on the task that comes last in the tree.
        QVERIFY(run->context->data().ETasks.locate(QStringLiteral("ID"), 20));
        QVERIFY(showWindow(m));
        if (!settingsFile)
            refresh(m);
        QCOMPARE(treeTitles(m), (QStringList{"High", "Low"}));
        QCOMPARE(focusedTitle(m), focused);
        QCOMPARE(currentTaskRow(*run), row);
    }

    void switchingViews() {
        GuiFixture f(kLogin);
        createDatabase(f);
        addProject(f, 1, QStringLiteral("Top"));
        addProject(f, 2, QStringLiteral("Child"), 1);
        addTasks(f, {{.id = 1, .title = QStringLiteral("Loose"), .priority = 2},
                     {.id = 2, .title = QStringLiteral("Deep"), .priority = 1, .project = 2}});
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, 0);
        QVERIFY(!treeOf(m)->rootIsDecorated());
        QVERIFY(!treeOf(m)->isColumnHidden(7));
        QVERIFY(!treeOf(m)->dragEnabled());
        clickNode(m, FindTaskNode(storeOf(m), 2));

        openView(m, 1);
        QCOMPARE(child<QLabel>(m, "StatusPanel0")->text(), QStringLiteral("2 tasks retrieved in 1 projects.  "));
        QVERIFY(treeOf(m)->rootIsDecorated());
        QVERIFY(treeOf(m)->isColumnHidden(7));
        QVERIFY(treeOf(m)->dragEnabled());
        QCOMPARE(focusedTitle(m), QStringLiteral("Deep"));
        QCOMPARE(storeOf(m).levelOf(treeOf(m)->focusedNode()), 2);
        QCOMPARE(child<QStackedWidget>(m, "NoTask")->currentIndex(), 1);

        clickNode(m, FindTaskNode(storeOf(m), 1));
        openView(m, 0);
        QCOMPARE(child<QLabel>(m, "StatusPanel0")->text(), QStringLiteral("2 tasks retrieved."));
        QVERIFY(!treeOf(m)->rootIsDecorated());
        QVERIFY(!treeOf(m)->isColumnHidden(7));
        QVERIFY(!treeOf(m)->dragEnabled());
        QCOMPARE(focusedTitle(m), QStringLiteral("Loose"));
        QCOMPARE(currentTaskRow(*run), 1);
    }

    void expansionSurvivesReload() {
        GuiFixture f(kLogin);
        createDatabase(f);
        addProject(f, 1, QStringLiteral("Top"));
        addProject(f, 2, QStringLiteral("Child"), 1);
        addProject(f, 3, QStringLiteral("Side"));
        addProject(f, 4, QStringLiteral("Focus"));
        // The focused task sits in project 4, so focusing it never opens the others.
        addTasks(f, {{.id = 1, .title = QStringLiteral("Focused"), .priority = 1, .project = 4},
                     {.id = 2, .title = QStringLiteral("Deep"), .project = 2},
                     {.id = 3, .title = QStringLiteral("Beside"), .project = 3},
                     {.id = 4, .title = QStringLiteral("Loose")}});
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, 1);
        QCOMPARE(focusedTitle(m), QStringLiteral("Focused"));
        const NodeId unassigned = storeOf(m).firstNode();
        QCOMPARE(storeOf(m).record(unassigned).Title, QStringLiteral("Unassigned Tasks"));
        QVERIFY(!storeOf(m).isExpanded(unassigned));
        QVERIFY(!storeOf(m).isExpanded(FindProjectNode(storeOf(m), 1)));

        // Opened by the program, and by the user with the buttons; then Ctrl+R.
        storeOf(m).setExpanded(FindProjectNode(storeOf(m), 1), true);
        controls::TreeGrid* tree = treeOf(m);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, expandButtonOf(*tree, FindProjectNode(storeOf(m), 3)));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, expandButtonOf(*tree, unassigned));
        QVERIFY(storeOf(m).isExpanded(FindProjectNode(storeOf(m), 3)));
        QVERIFY(storeOf(m).isExpanded(unassigned));
        QTest::keyClick(&m, Qt::Key_R, Qt::ControlModifier);

        const auto expanded = [&m](NodeId n) {
            const bool inModel = storeOf(m).isExpanded(n);
            const bool inView = treeOf(m)->isExpanded(storeOf(m).indexOf(n));
            return inModel == inView ? QString::number(inModel) : QStringLiteral("model and view differ");
        };
        QVERIFY(FindProjectNode(storeOf(m), 1) != NoNode);
        QCOMPARE(expanded(FindProjectNode(storeOf(m), 1)), QStringLiteral("1"));
        QCOMPARE(expanded(FindProjectNode(storeOf(m), 3)), QStringLiteral("1"));
        QCOMPARE(expanded(FindProjectNode(storeOf(m), 2)), QStringLiteral("0"));
        // "Unassigned Tasks" has no project id and so always comes back collapsed.
        QCOMPARE(expanded(storeOf(m).firstNode()), QStringLiteral("0"));
    }

    void detailPagesFollowFocus() {
        GuiFixture f(kLogin);
        createDatabase(f);
        addProject(f, 1, QStringLiteral("Alpha"));
        addProject(f, 2, QStringLiteral("Beta"));
        addTasks(f, {{.id = 1, .title = QStringLiteral("In alpha"), .project = 1},
                     {.id = 2, .title = QStringLiteral("In beta"), .project = 2}});
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, 1);
        QVERIFY(run->context->data().EProjects.locate(QStringLiteral("ID"), 1));

        clickNode(m, FindProjectNode(storeOf(m), 2));
        QCOMPARE(child<QStackedWidget>(m, "NoTask")->currentIndex(), 2);
        QCOMPARE(currentProjectRow(*run), 2);
        clickNode(m, FindTaskNode(storeOf(m), 2));
        QCOMPARE(child<QStackedWidget>(m, "NoTask")->currentIndex(), 1);
        QCOMPARE(currentTaskRow(*run), 2);
        clickNode(m, storeOf(m).firstNode());
        QCOMPARE(child<QStackedWidget>(m, "NoTask")->currentIndex(), 0);
        clickNode(m, FindProjectNode(storeOf(m), 1));
        QCOMPARE(child<QStackedWidget>(m, "NoTask")->currentIndex(), 2);
        QCOMPARE(currentProjectRow(*run), 1);
        clickNode(m, FindTaskNode(storeOf(m), 1));
        QCOMPARE(child<QStackedWidget>(m, "NoTask")->currentIndex(), 1);
        QCOMPARE(currentTaskRow(*run), 1);
    }

    void taskCells_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("working");
        QTest::addColumn<QString>("statusText");
        QTest::addColumn<QString>("workingText");
        QTest::newRow("deleted") << 0 << 0 << QStringLiteral("Deleted") << QStringLiteral("Not working");
        QTest::newRow("incomplete") << 1 << 1 << QStringLiteral("Incomplete") << QStringLiteral("Working");
        QTest::newRow("completed") << 2 << 0 << QStringLiteral("Completed") << QStringLiteral("Not working");
        QTest::newRow("on hold") << 3 << 1 << QStringLiteral("On Hold") << QStringLiteral("Working");
        QTest::newRow("unknown code") << 7 << 0 << QStringLiteral("?") << QStringLiteral("Not working");
    }
    void taskCells() {
        QFETCH(int, status);
        QFETCH(int, working);
        QFETCH(QString, statusText);
        QFETCH(QString, workingText);
        GuiFixture f(kLogin);
        createDatabase(f);
        addProject(f, 1, QStringLiteral("Website"));
        const QDate due(2031, 3, 14);
        addTasks(f, {{.id = 1,
                      .title = QStringLiteral("Dated"),
                      .priority = 4,
                      .project = 1,
                      .status = status,
                      .user = kBob,
                      .due = isoDate(due),
                      .working = working},
                     {.id = 2, .title = QStringLiteral("Undated"), .priority = 7, .status = status}});
        // A stored view without filters: every user's tasks of every status.
        {
            QFile file(os::configFolder() + QStringLiteral("/Vorrel.ini"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Tab=0\r\n");
        }
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        QCOMPARE(run->main->userFilter(), QList<qint64>{});
        QCOMPARE(run->main->statusFilter(), QList<qint64>{});
        openView(m, 0);
        const NodeId dated = FindTaskNode(storeOf(m), 1);
        QVERIFY(dated != NoNode);
        QStringList texts;
        for (int c = 0; c < 8; ++c)
            texts << cell(m, dated, c);
        QCOMPARE(texts, (QStringList{"Dated", statusText, "4", "", "bob", "",
                                     QLocale::system().toString(due, QLocale::ShortFormat), "Website"}));
        QCOMPARE(cell(m, dated, 3, Qt::AccessibleTextRole), workingText);

        const NodeId undated = FindTaskNode(storeOf(m), 2);
        QVERIFY(undated != NoNode);
        QCOMPARE(cell(m, undated, 2), QStringLiteral("7"));
        QCOMPARE(cell(m, undated, 4), QStringLiteral("alice"));
        QCOMPARE(cell(m, undated, 5), QString());
        QCOMPARE(cell(m, undated, 6), QString());
        QCOMPARE(cell(m, undated, 7), QString());
    }

    void projectNodeCells() {
        GuiFixture f(kLogin);
        createDatabase(f);
        addProject(f, 1, QStringLiteral("Website"));
        addTasks(f, {{.id = 1,
                      .title = QStringLiteral("Task"),
                      .priority = 4,
                      .project = 1,
                      .due = isoDate(QDate(2031, 3, 14)),
                      .estimate = isoDate(QDate(2031, 3, 1)),
                      .working = 1}});
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, 1);
        const NodeId project = FindProjectNode(storeOf(m), 1);
        QVERIFY(project != NoNode);
        QCOMPARE(cell(m, project, 0), QStringLiteral("Website"));
        for (int c = 1; c < 8; ++c)
            QVERIFY2(cell(m, project, c).isEmpty(), qPrintable(QString::number(c)));
        QCOMPARE(cell(m, project, 3, Qt::AccessibleTextRole), QString());
        QCOMPARE(cell(m, project, 0, Qt::AccessibleDescriptionRole), QString());
        // The task under it does fill those cells.
        const NodeId task = FindTaskNode(storeOf(m), 1);
        QCOMPARE(cell(m, task, 5), QLocale::system().toString(QDate(2031, 3, 1), QLocale::ShortFormat));
        QCOMPARE(cell(m, task, 3, Qt::AccessibleTextRole), QStringLiteral("Working"));
    }

    void titleDescription_data() {
        QTest::addColumn<int>("dueInDays"); // 0: no due date
        QTest::addColumn<QString>("dueWords");
        QTest::newRow("due yesterday") << -1 << QStringLiteral("overdue");
        QTest::newRow("due tomorrow") << 1 << QStringLiteral("not overdue");
        QTest::newRow("no due date") << 0 << QStringLiteral("not overdue");
    }
    void titleDescription() {
        QFETCH(int, dueInDays);
        QFETCH(QString, dueWords);
        GuiFixture f(kLogin);
        createDatabase(f);
        const QDate today(2031, 7, 15);
        f.pinClock(QDateTime(today, QTime(12, 0)));
        const QVariant due = dueInDays ? QVariant(isoDate(today.addDays(dueInDays))) : QVariant();
        addTasks(f, {{.id = 1, .title = QStringLiteral("Task"), .due = due}});
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, 0);
        const QString text = cell(m, FindTaskNode(storeOf(m), 1), 0, Qt::AccessibleDescriptionRole);
        QVERIFY2(text.split(QStringLiteral(", ")).contains(dueWords), qPrintable(text));
        QVERIFY2(text.startsWith(QStringLiteral("Incomplete")), qPrintable(text));
    }

    void typingSearchesTheTree() {
        GuiFixture f(kLogin);
        createDatabase(f);
        // Tree order is by priority: "beta" sorts first by title but comes last here.
        addTasks(f, {{.id = 1, .title = QStringLiteral("Alpha"), .priority = 1},
                     {.id = 2, .title = QStringLiteral("Bxyz"), .priority = 2},
                     {.id = 3, .title = QStringLiteral("BEnch"), .priority = 3},
                     {.id = 4, .title = QStringLiteral("beta"), .priority = 4}});
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, 0);
        QCOMPARE(focusedTitle(m), QStringLiteral("Alpha"));
        // Generous, so both keys count as one search however slowly the test runs.
        QApplication::setKeyboardInputInterval(1000000);
        clickNode(m, treeOf(m)->focusedNode());
        QVERIFY(treeOf(m)->hasFocus());
        QTest::keyClicks(treeOf(m), QStringLiteral("be"));
        QCOMPARE(focusedTitle(m), QStringLiteral("BEnch"));
        QCOMPARE(currentTaskRow(*run), 3);
        QCOMPARE(child<QStackedWidget>(m, "NoTask")->currentIndex(), 1);
    }

    // Project View: Unassigned Tasks (Banana), Alpha project (Apple), Beta project (Aardvark,
    // Cherry), every group collapsed; the search starts from Beta project.
    void searchFindsAnyNode_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("found");
        QTest::addColumn<QString>("opened"); // the group opened to show it
        QTest::newRow("from the first node, not after the focus") << "a"
                                                                  << "Alpha project"
                                                                  << "";
        QTest::newRow("inside a collapsed group") << "ap"
                                                  << "Apple"
                                                  << "Alpha project";
        QTest::newRow("a repeated letter is searched for") << "aa"
                                                           << "Aardvark"
                                                           << "Beta project";
        QTest::newRow("inside Unassigned Tasks") << "ban"
                                                 << "Banana"
                                                 << "Unassigned Tasks";
        QTest::newRow("the group node itself") << "unas"
                                               << "Unassigned Tasks"
                                               << "";
        QTest::newRow("no match keeps the focus") << "x"
                                                  << "Beta project"
                                                  << "";
    }
    void searchFindsAnyNode() {
        QFETCH(QString, typed);
        QFETCH(QString, found);
        QFETCH(QString, opened);
        GuiFixture f(kLogin);
        createDatabase(f);
        addProject(f, 1, QStringLiteral("Alpha project"));
        addProject(f, 2, QStringLiteral("Beta project"));
        addTasks(f, {{.id = 1, .title = QStringLiteral("Cherry"), .project = 2},
                     {.id = 2, .title = QStringLiteral("Apple"), .project = 1},
                     {.id = 3, .title = QStringLiteral("Banana")},
                     {.id = 4, .title = QStringLiteral("Aardvark"), .project = 2}});
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, 1);
        controls::TreeGrid* tree = treeOf(m);
        QCOMPARE(treeTitles(m), (QStringList{"Unassigned Tasks", "  Banana", "Alpha project", "  Apple",
                                             "Beta project", "  Aardvark", "  Cherry"}));
        clickNode(m, FindProjectNode(storeOf(m), 2));
        QCOMPARE(focusedTitle(m), QStringLiteral("Beta project"));
        // Generous, so all keys count as one search however slowly the test runs.
        QApplication::setKeyboardInputInterval(1000000);
        QTest::keyClicks(tree, typed);

        QCOMPARE(focusedTitle(m), found);
        QStringList expanded;
        for (NodeId n = storeOf(m).firstNode(); n != NoNode; n = storeOf(m).nextNode(n))
            if (tree->isExpanded(storeOf(m).indexOf(n)))
                expanded << storeOf(m).record(n).Title;
        QCOMPARE(expanded, opened.isEmpty() ? QStringList() : QStringList{opened});
        QVERIFY(!tree->visualRect(tree->currentIndex()).isEmpty());
        // The panel follows a task that was found.
        const TaskNodeData& r = storeOf(m).record(tree->focusedNode());
        if (r.isTask()) {
            QCOMPARE(currentTaskRow(*run), r.ID);
            QCOMPARE(m.findChild<QLineEdit*>(QStringLiteral("Title"))->text(), found);
        }
    }

    // A reload keeps "Unassigned Tasks" closed even when the focused task is in it; the arrow
    // keys go on from the closed node's row.
    void reloadKeepsUnassignedClosed_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("next");
        QTest::newRow("Down") << int(Qt::Key_Down) << QStringLiteral("Garden");
        QTest::newRow("Up") << int(Qt::Key_Up) << QStringLiteral("Unassigned Tasks");
    }
    void reloadKeepsUnassignedClosed() {
        QFETCH(int, key);
        QFETCH(QString, next);
        GuiFixture f(kLogin);
        createDatabase(f);
        addProject(f, 1, QStringLiteral("Garden"));
        addTasks(f, {{.id = 1, .title = QStringLiteral("Weed"), .project = 1},
                     {.id = 2, .title = QStringLiteral("Loose")}});
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, 1);
        controls::TreeGrid* tree = treeOf(m);
        clickNode(m, FindTaskNode(storeOf(m), 2));
        const NodeId unassigned = storeOf(m).firstNode();
        QVERIFY(tree->isExpanded(storeOf(m).indexOf(unassigned)));

        QTest::keyClick(&m, Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(storeOf(m).firstNode(), unassigned);
        QVERIFY(!storeOf(m).isExpanded(unassigned));
        QVERIFY(!tree->isExpanded(storeOf(m).indexOf(unassigned)));
        QCOMPARE(focusedTitle(m), QStringLiteral("Loose"));
        QCOMPARE(currentTaskRow(*run), 2);
        QCOMPARE(m.findChild<QStackedWidget*>(QStringLiteral("NoTask"))->currentIndex(), 1);
        QCOMPARE(m.findChild<QLineEdit*>(QStringLiteral("Title"))->text(), QStringLiteral("Loose"));

        QTest::keyClick(tree, Qt::Key(key));
        QCOMPARE(focusedTitle(m), next);
        QVERIFY(!storeOf(m).isExpanded(unassigned));
    }

    void searchMatch_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("match");
        QTest::newRow("prefix") << QStringLiteral("Beta") << QStringLiteral("be") << true;
        QTest::newRow("other case") << QStringLiteral("bench") << QStringLiteral("BEN") << true;
        QTest::newRow("title shorter than typed") << QStringLiteral("b") << QStringLiteral("bx") << true;
        QTest::newRow("title shorter, differs") << QStringLiteral("c") << QStringLiteral("bx") << false;
        QTest::newRow("differs late") << QStringLiteral("Bench") << QStringLiteral("bex") << false;
        QTest::newRow("not at the start") << QStringLiteral("Abe") << QStringLiteral("be") << false;
    }
    void searchMatch() {
        QFETCH(QString, title);
        QFETCH(QString, typed);
        QFETCH(bool, match);
        GuiFixture f(kLogin);
        createDatabase(f);
        addTasks(f, {{.id = 1, .title = title}});
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, 0);
        const NodeId node = FindTaskNode(storeOf(m), 1);
        QVERIFY(node != NoNode);
        QCOMPARE(treeOf(m)->searchMatches(node, typed), match);
    }

    void collapsingHidesEditors_data() {
        QTest::addColumn<bool>("throughView");
        QTest::newRow("collapsed in the view") << true;
        QTest::newRow("collapsed in the model") << false;
    }
    void collapsingHidesEditors() {
        QFETCH(bool, throughView);
        GuiFixture f(kLogin);
        createDatabase(f);
        addProject(f, 1, QStringLiteral("One"));
        addProject(f, 2, QStringLiteral("Two"));
        addTasks(f, {{.id = 1, .title = QStringLiteral("A"), .project = 1},
                     {.id = 2, .title = QStringLiteral("B"), .project = 2}});
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, 1);
        const NodeId one = FindProjectNode(storeOf(m), 1);
        const NodeId two = FindProjectNode(storeOf(m), 2);
        storeOf(m).setExpanded(one, true);
        treeOf(m)->setFocusedNode(FindTaskNode(storeOf(m), 1), ColPriority);
        auto* editor = m.findChild<QWidget*>(QStringLiteral("GridPriority"));
        QVERIFY(editor && editor->isVisible());
        // Expanding leaves the editors alone.
        storeOf(m).setExpanded(two, true);
        QVERIFY(treeOf(m)->isExpanded(storeOf(m).indexOf(two)));
        QVERIFY(editor->isVisible());

        if (throughView)
            treeOf(m)->collapse(storeOf(m).indexOf(one));
        else
            storeOf(m).setExpanded(one, false);
        QVERIFY(!treeOf(m)->isExpanded(storeOf(m).indexOf(one)));
        QVERIFY(!storeOf(m).isExpanded(one));
        QVERIFY(!editor->isVisible());
    }

    void sortDialog_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("sortList");
        QTest::addColumn<QStringList>("titles");
        const QStringList byDefault{"Delta", "Alpha", "Charlie", "Bravo"};
        QTest::newRow("title descending") << QStringLiteral("load Title=Y") << QStringList{"Title=Y"}
                                          << QStringList{"Delta", "Charlie", "Bravo", "Alpha"};
        QTest::newRow("priority removed") << QStringLiteral("remove Priority") << QStringList{"Title=N"}
                                          << QStringList{"Alpha", "Bravo", "Charlie", "Delta"};
        QTest::newRow("cancelled") << QStringLiteral("cancel") << QStringList{"Priority=N", "Title=N"}
                                   << byDefault;
    }
    void sortDialog() {
        QFETCH(QString, action);
        QFETCH(QStringList, sortList);
        QFETCH(QStringList, titles);
        GuiFixture f(kLogin);
        createDatabase(f);
        addTasks(f, {{.id = 1, .title = QStringLiteral("Bravo"), .priority = 3},
                     {.id = 2, .title = QStringLiteral("Charlie"), .priority = 2},
                     {.id = 3, .title = QStringLiteral("Alpha"), .priority = 2},
                     {.id = 4, .title = QStringLiteral("Delta"), .priority = 1}});
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        openView(m, 0);
        QCOMPARE(run->main->sortFields(), (QStringList{"Priority=N", "Title=N"}));
        QCOMPARE(treeTitles(m), (QStringList{"Delta", "Alpha", "Charlie", "Bravo"}));

        TSortForm* form = m.findChild<TSortForm*>();
        QVERIFY(form);
        // The menu opens before the dialog's steps are queued, so that they run in the dialog.
        QMenu* view = openMenu(m, "View1");
        QVERIFY(view);
        bool ran = false;
        QStringList shownList;
        QTimer::singleShot(0, form, [&] {
            ran = form->isVisible();
            shownList = form->result();
            if (action == QLatin1String("load Title=Y")) {
                form->load({QStringLiteral("Title=Y")});
            } else if (action == QLatin1String("remove Priority")) {
                const QList<QListWidgetItem*> found =
                    form->SortFields->findItems(QStringLiteral("Priority"), Qt::MatchExactly);
                if (found.size() == 1)
                    form->SortFields->setCurrentItem(found.first());
                QTest::mouseClick(form->RemoveButton, Qt::LeftButton);
            } else {
                form->load({QStringLiteral("Title=Y")});
                QTest::mouseClick(form->CancelButton, Qt::LeftButton);
                return;
            }
            QTest::mouseClick(form->OkButton, Qt::LeftButton);
        });
        MainWindowDriver::chooseIn(view, m.findChild<QAction*>(QStringLiteral("Sort1")));
        QVERIFY(ran);
        // The dialog opened on the window's list.
        QCOMPARE(shownList, (QStringList{"Priority=N", "Title=N"}));
        QCOMPARE(run->main->sortFields(), sortList);
        QCOMPARE(treeTitles(m), titles);
    }

    void legendWhileMousePressed() {
        GuiFixture f(kLogin);
        createDatabase(f);
        auto run = start();
        QVERIFY(run->main);
        QMainWindow& m = *run->main;
        QVERIFY(showWindow(m));
        auto* trigger = child<LegendTrigger>(m, "Image1");
        QVERIFY(trigger);
        TLegend* legend = trigger->legend();
        QVERIFY(legend);
        QVERIFY(!legend->isVisible());
        QTest::mousePress(trigger, Qt::LeftButton);
        QVERIFY(legend->isVisible());
        QTest::mouseRelease(trigger, Qt::LeftButton);
        QVERIFY(!legend->isVisible());
    }
};

QTEST_MAIN(TestTaskTree)
#include "tst_tasktree.moc"
