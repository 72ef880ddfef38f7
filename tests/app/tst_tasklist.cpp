// Loading the task list into the tree's node store, without widgets: the query, the two views,
// dependency letters, and the fast load checked against a literal step-by-step load.
#include "support/TestFolder.h"

#include "dm/SortKey.h"
#include "dm/TaskList.h"

#include <QRandomGenerator>
#include <QtTest>

using controls::NodeId;
using controls::NoNode;

namespace {

// The load done the plain way: two queries per task for its letters, the project walk through
// EProjects, and linear searches for project nodes.
TaskListCounts referenceLoad(Tdm1& dm, TaskTreeStore& tree, bool projectView, const TaskFilters& filters,
                             const QStringList& sortList, const QList<qint32>& expanded) {
    // Each step below stands on its own, so a difference in the fast load's result shows up in the
    // dump comparison at 362.
    TaskListCounts counts;
    // Siblings are ordered by CompareTaskNodes over the two nodes' records, so each record's sort
    // key must be filled in before its node is placed among its siblings.
    tree.compare = [&tree](NodeId a, NodeId b) { return CompareTaskNodes(tree.record(a), tree.record(b)); };
    // The whole rebuild sits between beginUpdate and the endUpdate at 108, and clear drops any
    // earlier load, so one store can be loaded again in the other view, as bothViews does.
    tree.beginUpdate();
    tree.clear();
    tree.setAutoSort(true);
    // unassigned stays NoNode in the to-do view, so every task there is added at top level.
    NodeId unassigned = NoNode;
    if (projectView) {
        // Project View always has this top-level holder, made before the query runs, so it exists
        // even when no task matches; its ID and Project of -1 mark it as neither a task nor a real
        // project.
        unassigned = tree.addChild(NoNode);
        TaskNodeData& u = tree.record(unassigned);
        u.ID = -1;
        u.Title = QStringLiteral("Unassigned Tasks");
        u.Project = -1;
        u.setProjectParent(-1);
    }
    // Project IDs as text, in order of first appearance and without duplicates; the ancestor walk
    // below appends to this same list while it is being read.
    QStringList ids;
    dm.RunQuery(TaskQueryText(filters));
    std::vector<TaskNodeData> rows;
    // All rows are copied out and the dataset closed at 62 before any per-task work begins at 63.
    for (dm.EQuery.first(); !dm.EQuery.eof(); dm.EQuery.next()) {
        // Looks a column up by name on the current row and hands back the field itself.
        auto f = [&](const char* name) -> engine::Field& {
            return dm.EQuery.fieldByName(QString::fromLatin1(name));
        };
        TaskNodeData r;
        r.ID = f("ID").asInteger();
        r.Title = f("Title").asString();
        r.Status = qint16(f("Status").asInteger());
        r.Priority = qint16(f("Priority").asInteger());
        // Working is true only when the stored value is exactly 1.
        r.Working = f("Working").asInteger() == 1;
        r.AssignedName = f("Username").asString();
        r.Project = qint32(f("Project").asInteger());
        // A Project of -1 means the task has no project: it adds no ID and its ProjectTitle stays
        // empty.
        if (r.Project != -1) {
            if (!ids.contains(QString::number(r.Project)))
                ids << QString::number(r.Project);
            r.ProjectTitle = f("ProjectTitle").asString();
        }
        r.AssignedTo = qint32(f("AssignedTo").asInteger());
        r.Due = f("Due").asDateTime();
        r.EstComplDate = f("EstComplDate").asDateTime();
        r.DateComplete = f("DateComplete").asDateTime();
        rows.push_back(r);
        // Every row the query returns is counted, in either view.
        ++counts.tasks;
    }
    dm.EQuery.close();
    // The dependency letters and then the sort key are set before the node is added, so the
    // comparator sees the finished record; in Project View every task starts under the unassigned
    // holder and project nodes claim theirs below.
    for (TaskNodeData& r : rows) {
        CalcDependencyState(dm, r);
        SetSortKey(r, UpperSortKey(SortStr(sortList, r.Title, r.Priority, r.Status, r.AssignedName, r.Due,
                                           r.DateComplete, r.EstComplDate)));
        tree.record(tree.addChild(projectView ? unassigned : NoNode)) = r;
    }
    if (projectView) {
        // Taken before the walk appends ancestors, so counts.projects counts only projects that
        // hold a loaded task: with tasks in Deep, beta and Alpha it is 3, and Alpha One, an
        // ancestor only, is not counted.
        counts.projects = int(ids.size());
        // ids.size() is read on every pass because the walk appends ancestors that still need
        // nodes: a task in Deep (3) under Alpha One (2) under Alpha (1) starts the list as [3],
        // the pass for 3 appends 2 and 1, and later passes make their nodes.
        for (int i = 0; i < ids.size(); ++i) {
            const qint32 id = ids.at(i).toInt();
            engine::TableDataset& p = dm.EProjects;
            // Positions EProjects on the project's row so that its Parent can be read.
            p.locate(QStringLiteral("ID"), id);
            // Climbs the parent links until a top-level project (Parent -1), adding each ancestor
            // to ids once.
            while (p.fieldByName(QStringLiteral("Parent")).asInteger() != -1) {
                const qint64 parent = p.fieldByName(QStringLiteral("Parent")).asInteger();
                if (!ids.contains(QString::number(parent)))
                    ids << QString::number(parent);
                // A parent ID with no row in EProjects ends the climb.
                if (!p.locate(QStringLiteral("ID"), parent))
                    break;
            }
            // The climb has left the dataset on an ancestor, so it is moved back to this project
            // before its title and parent are read.
            p.locate(QStringLiteral("ID"), id);
            // Each project node starts at top level; it goes under its parent in the second pass
            // at 96, once every project has a node.
            const NodeId node = tree.addChild(NoNode);
            TaskNodeData& rec = tree.record(node);
            // ID -1 marks a project node; Project and projectParent carry the project's own ID and
            // its parent's for the nesting pass.
            rec.ID = -1;
            rec.Title = p.fieldByName(QStringLiteral("Title")).asString();
            rec.Project = id;
            rec.setProjectParent(qint32(p.fieldByName(QStringLiteral("Parent")).asInteger()));
            // The matching children are collected first and moved afterwards, because moving a
            // child while walking childAt by index would shift the later positions and skip nodes.
            QList<NodeId> move;
            for (int c = 0; c < tree.childCount(unassigned); ++c)
                if (tree.record(tree.childAt(unassigned, c)).Project == id)
                    move << tree.childAt(unassigned, c);
            for (NodeId m : move)
                tree.moveToParent(m, node);
        }
        // Second pass: each project node moves under its parent's node where both exist; a
        // top-level project, or one whose parent has no node, stays at top level.
        for (const QString& id : ids) {
            const NodeId node = FindProjectNode(tree, id.toInt());
            const NodeId parent = FindProjectNode(tree, tree.record(node).projectParent());
            if (node != NoNode && parent != NoNode)
                tree.moveToParent(node, parent);
        }
        // Expansion is restored by project ID, and an ID with no project node is skipped.
        for (qint32 id : expanded) {
            const NodeId node = FindProjectNode(tree, id);
            if (node != NoNode)
                tree.setExpanded(node, true);
        }
    }
    tree.endUpdate();
    return counts;
}

// The tree as text, one line per node in tree order: indentation, record, expansion.
QStringList dump(const TaskTreeStore& tree) {
    // One line per node with every record field, the two dependency letters, '+' when expanded and
    // the sort key, so two stores dump alike only when their shape and all their data agree.
    QStringList out;
    for (NodeId n = tree.firstNode(); n != NoNode; n = tree.nextNode(n)) {
        const TaskNodeData& r = tree.record(n);
        // Two spaces of indentation per tree level.
        out << QString(tree.levelOf(n) * 2, QLatin1Char(' ')) +
                   QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10|%11|%12|%13|%14%15%16")
                       .arg(r.ID)
                       .arg(r.Title)
                       .arg(r.Status)
                       .arg(r.Priority)
                       .arg(r.Working)
                       .arg(r.AssignedName)
                       .arg(r.Project)
                       .arg(r.ProjectTitle)
                       .arg(r.AssignedTo)
                       .arg(r.Due)
                       .arg(r.EstComplDate)
                       .arg(r.DateComplete)
                       .arg(QLatin1Char(r.PredState ? r.PredState : '0'))
                       .arg(QLatin1Char(r.SuccState ? r.SuccState : '0'))
                       .arg(tree.isExpanded(n) ? QStringLiteral("+") : QString())
                       .arg(r.SortKey);
    }
    return out;
}

// Titles only, indented like dump, so expected trees can be written out by hand.
QStringList titles(const TaskTreeStore& tree) {
    QStringList out;
    for (NodeId n = tree.firstNode(); n != NoNode; n = tree.nextNode(n))
        out << QString(tree.levelOf(n) * 2, QLatin1Char(' ')) + tree.record(n).Title;
    return out;
}

} // namespace

// Tests of BuildTaskTree and TaskQueryText on a fresh database per test, checked through the node
// store without widgets.
class TstTaskList : public QObject {
    Q_OBJECT

    std::unique_ptr<TestFolder> m_folder;
    // Watches the data module and collects the messages it sends; missingProjectsAreReported reads
    // them.
    std::unique_ptr<RecordingHost> m_host;
    std::unique_ptr<Tdm1> m_dm;

    // Test rows are written through the data module's own connection, so its datasets read them
    // directly.
    void exec(const QString& sql, const QVariantList& params = {}) { m_dm->EDBDatabase1.exec(sql, params); }
    // A parent of -1 makes a top-level project.
    void project(int id, const QString& title, int parent) {
        exec(QStringLiteral("INSERT INTO Projects (ID, Title, Parent) VALUES (?, ?, ?)"),
             {id, title, parent});
    }
    // Defaults: status 1, priority 5, user 1 and no due date.
    void task(int id, const QString& title, int project, int status = 1, int priority = 5, int user = 1,
              const QVariant& due = {}) {
        exec(
            QStringLiteral("INSERT INTO Tasks (ID, Title, Status, Priority, Project, AssignedTo, Due) VALUES "
                           "(?, ?, ?, ?, ?, ?, ?)"),
            {id, title, status, priority, project, user, due});
    }
    // Values go in the column order of Predecessors: the task first, then its predecessor.
    void link(int taskId, int predecessorId) {
        exec(QStringLiteral("INSERT INTO Predecessors VALUES (?, ?)"), {taskId, predecessorId});
    }

  private slots:
    // Each test gets a new folder and database with two users, so no rows carry over from one test
    // to the next; DataModuleCreate must succeed before the test body runs.
    void init() {
        m_folder = std::make_unique<TestFolder>(QStringLiteral("alice"));
        createDatabaseWith(*m_folder, {{QStringLiteral("alice")}, {QStringLiteral("bob")}});
        m_host = std::make_unique<RecordingHost>();
        m_dm = std::make_unique<Tdm1>();
        m_host->watch(*m_dm);
        QVERIFY(m_dm->DataModuleCreate());
    }
    // Torn down in the reverse order of init.
    void cleanup() {
        m_dm.reset();
        m_host.reset();
        m_folder.reset();
    }

    // Each non-empty filter adds one AND clause, in the order users, statuses, projects, with the
    // IDs kept in the order given (3,1 stays 3,1); an empty list adds nothing.
    void queryText_data() {
        QTest::addColumn<QList<qint64>>("users");
        QTest::addColumn<QList<qint64>>("statuses");
        QTest::addColumn<QList<qint64>>("projects");
        QTest::addColumn<QStringList>("extra");
        QTest::newRow("no filter") << QList<qint64>{} << QList<qint64>{} << QList<qint64>{} << QStringList{};
        QTest::newRow("users") << QList<qint64>{3, 1} << QList<qint64>{} << QList<qint64>{}
                               << QStringList{" AND Tasks.AssignedTo IN (3,1)"};
        QTest::newRow("statuses") << QList<qint64>{} << QList<qint64>{1, 3} << QList<qint64>{}
                                  << QStringList{" AND Tasks.Status IN (1,3)"};
        QTest::newRow("projects") << QList<qint64>{} << QList<qint64>{} << QList<qint64>{12}
                                  << QStringList{" AND Tasks.Project IN (12)"};
        QTest::newRow("all three") << QList<qint64>{2} << QList<qint64>{0, 1, 2, 3} << QList<qint64>{4, 5}
                                   << QStringList{" AND Tasks.AssignedTo IN (2)",
                                                  " AND Tasks.Status IN (0,1,2,3)",
                                                  " AND Tasks.Project IN (4,5)"};
    }
    void queryText() {
        QFETCH(QList<qint64>, users);
        QFETCH(QList<qint64>, statuses);
        QFETCH(QList<qint64>, projects);
        QFETCH(QStringList, extra);
        // The fixed query split at its line breaks, so a difference is reported line by line.
        const QStringList base{"SELECT Tasks.ID as ID, Tasks.Title as Title, Tasks.Status as Status, "
                               "Tasks.Priority as Priority, ",
                               " Tasks.Working as Working, Tasks.Project as Project, Tasks.AssignedTo as "
                               "AssignedTo, Tasks.DateComplete "
                               "as DateComplete, Tasks.EstComplDate as EstComplDate, Tasks.Due as Due, "
                               "Projects.Title as ProjectTitle, "
                               "Users.DisplayName as Username",
                               " FROM Tasks ",
                               " LEFT JOIN Projects ON Project = Projects.ID ",
                               " LEFT JOIN Users ON Users.ID = Tasks.AssignedTo ",
                               " WHERE True "};
        // TaskFilters is built in the order users, statuses, projects.
        QCOMPARE(TaskQueryText({users, statuses, projects}).split(QLatin1Char('\n')), base + extra);
    }

    void bothViews() {
        project(1, QStringLiteral("Alpha"), -1);
        project(2, QStringLiteral("Alpha One"), 1);
        project(3, QStringLiteral("Deep"), 2);
        project(4, QStringLiteral("Bare"), -1); // holds nothing loaded: not shown
        project(5, QStringLiteral("beta"), -1);
        task(1, QStringLiteral("deep work"), 3, 1, 2);
        task(2, QStringLiteral("Beta task"), 5, 1, 1);
        task(3, QStringLiteral("loose end"), -1, 1, 9);
        task(4, QStringLiteral("another loose"), -1, 1, 9);
        task(5, QStringLiteral("hidden by status"), 4, 2, 1);
        task(6, QStringLiteral("alpha own"), 1, 3, 5);
        TaskTreeStore tree(8);
        // Only statuses 1 and 3 are loaded, so task 5 (status 2) is left out and project 4 holds
        // nothing.
        const TaskFilters f{{}, {1, 3}, {}};
        TaskListCounts c = BuildTaskTree(*m_dm, tree, true, f, DefaultSortFieldList(), {});
        // Unassigned tasks sit under their holder, projects nest by parent, and a project node
        // such as Alpha One is listed before its parent's own task.
        QCOMPARE(titles(tree),
                 (QStringList{"Unassigned Tasks", "  another loose", "  loose end", "Alpha", "  Alpha One",
                              "    Deep", "      deep work", "  alpha own", "beta", "  Beta task"}));
        QCOMPARE(c.tasks, 5);
        QCOMPARE(c.projects, 3); // Deep, beta, Alpha; Alpha One is only an ancestor
        // With no IDs to re-expand, the first node, the unassigned holder, stays collapsed.
        QVERIFY(!tree.isExpanded(tree.firstNode()));
        // The same store loaded again in the to-do view: the project nodes are gone and the order
        // follows the default sort, here priority 1, 2 and 5, then the two priority-9 tasks by
        // title.
        c = BuildTaskTree(*m_dm, tree, false, f, DefaultSortFieldList(), {});
        QCOMPARE(titles(tree),
                 (QStringList{"Beta task", "deep work", "alpha own", "another loose", "loose end"}));
        QCOMPARE(c.tasks, 5);
        // An empty Project View still has the unassigned node.
        c = BuildTaskTree(*m_dm, tree, true, {{}, {0}, {}}, DefaultSortFieldList(), {});
        QCOMPARE(titles(tree), QStringList{"Unassigned Tasks"});
        QCOMPARE(c.tasks, 0);
        // A database whose projects and tasks all match raises no message.
        QVERIFY(m_host->messages.isEmpty());
    }

    void reexpandsByProjectId() {
        project(1, QStringLiteral("Top"), -1);
        project(2, QStringLiteral("Child"), 1);
        project(3, QStringLiteral("Other"), -1);
        task(1, QStringLiteral("t"), 2);
        task(2, QStringLiteral("u"), 3);
        TaskTreeStore tree(8);
        // Of the IDs 2, -1 and 99, only 2 has a project node; the unassigned holder is not
        // expanded by -1, and 99 names no project.
        BuildTaskTree(*m_dm, tree, true, {}, DefaultSortFieldList(), {2, -1, 99});
        QStringList expanded;
        for (NodeId n = tree.firstNode(); n != NoNode; n = tree.nextNode(n))
            if (tree.isExpanded(n))
                expanded << tree.record(n).Title;
        QCOMPARE(expanded, QStringList{"Child"});
    }

    void dependencyLetters() {
        task(1, QStringLiteral("a"), -1);              // no links
        task(2, QStringLiteral("b"), -1, 2);           // complete
        task(3, QStringLiteral("c"), -1, 0);           // deleted
        task(4, QStringLiteral("d"), -1, 3);           // on hold
        task(5, QStringLiteral("after complete"), -1); // pred 2
        task(6, QStringLiteral("after deleted"), -1);  // pred 3
        task(7, QStringLiteral("after mixed"), -1);    // preds 2 and 4
        task(8, QStringLiteral("after missing"), -1);  // pred 99: no such task
        link(5, 2);
        link(6, 3);
        link(7, 2);
        link(7, 4);
        link(8, 99);
        TaskTreeStore tree(8);
        // A sort list of the title alone puts the rows in title order, which the expected list
        // follows.
        BuildTaskTree(*m_dm, tree, false, {}, {QStringLiteral("Title=N")}, {});
        QStringList letters;
        for (NodeId n = tree.firstNode(); n != NoNode; n = tree.nextNode(n))
            letters << tree.record(n).Title + QLatin1Char(' ') + QLatin1Char(tree.record(n).PredState) +
                           QLatin1Char(tree.record(n).SuccState);
        QCOMPARE(letters, (QStringList{"a NN", "after complete CN", "after deleted IN", "after missing NN",
                                       "after mixed IN", "b NI", "c NI", "d NI"}));
    }

    void missingProjectsAreReported() {
        // The project names a parent that has no row, and the task at 296 names a project that has
        // none.
        project(1, QStringLiteral("Orphan"), 42); // its parent row is gone
        task(1, QStringLiteral("in orphan"), 1);
        task(2, QStringLiteral("in nothing"), 77);
        TaskTreeStore tree(8);
        const TaskListCounts c = BuildTaskTree(*m_dm, tree, true, {}, DefaultSortFieldList(), {});
        // The missing parent joins the list like any ancestor, and is then not found either.
        QCOMPARE(m_host->messages, (QStringList{"Error: Parent of project does not exist.",
                                                "Project not found", "Project not found"}));
        // Projects 1 and 77 hold tasks; 42 is only an ancestor and is not counted.
        QCOMPARE(c.projects, 2);
        // A project with no row gets a placeholder node naming its ID, and Orphan nests under the
        // placeholder of its parent; the unassigned holder stays even though it is empty.
        QCOMPARE(titles(tree), (QStringList{"Unassigned Tasks", "(project 42 not found)", "  Orphan",
                                            "    in orphan", "(project 77 not found)", "  in nothing"}));
    }

    // Two projects that are each other's parent must still load, with each one reachable from the
    // root.
    void projectCycleDoesNotHang() {
        project(1, QStringLiteral("Ping"), 2);
        project(2, QStringLiteral("Pong"), 1);
        task(1, QStringLiteral("t"), 1);
        TaskTreeStore tree(8);
        BuildTaskTree(*m_dm, tree, true, {}, DefaultSortFieldList(), {});
        // Every node is still reachable from the root.
        QCOMPARE(titles(tree).size(), 4);
    }

    // Both views, with and without a status filter, with explicit sorts and with an empty sort
    // list.
    void fastLoadMatchesPlainLoad_data() {
        QTest::addColumn<bool>("projectView");
        QTest::addColumn<QStringList>("sortList");
        QTest::addColumn<QList<qint64>>("statuses");
        QTest::newRow("to-do, default sort") << false << DefaultSortFieldList() << QList<qint64>{1, 3};
        QTest::newRow("project, default sort") << true << DefaultSortFieldList() << QList<qint64>{1, 3};
        QTest::newRow("project, all, by due desc")
            << true << QStringList{"Due Date=Y", "Title=Y"} << QList<qint64>{};
        QTest::newRow("to-do, all, by status")
            << false << QStringList{"Status=N", "Assigned To=Y"} << QList<qint64>{};
        QTest::newRow("project, no sort list") << true << QStringList{} << QList<qint64>{1, 3};
        QTest::newRow("to-do, no sort list") << false << QStringList{} << QList<qint64>{1, 3};
    }
    void fastLoadMatchesPlainLoad() {
        QFETCH(bool, projectView);
        QFETCH(QStringList, sortList);
        QFETCH(QList<qint64>, statuses);
        // A fixed seed, so each run builds the same data and a failure can be repeated.
        QRandomGenerator rng(20261216);
        // All the inserts go in one write, committed at 353.
        m_dm->EDBDatabase1.beginWrite();
        const int projects = 40, tasks = 400;
        // Projects 1 to 5 are top level and each later project p takes a parent among 1 to p-1, so
        // parent links always point to lower IDs and never form a cycle; titles come from 15
        // choices, so many projects share a title.
        for (int p = 1; p <= projects; ++p)
            project(p, QStringLiteral("Project %1").arg(rng.bounded(15)),
                    p > 5 ? int(rng.bounded(p - 1)) + 1 : -1);
        const QStringList words{"plan", "Plan", "review", "Écrire", "ship", "test", "a", "B"};
        // Titles mix case, an accented word and a number from 0 to 29, so keys tie and nearly tie;
        // about one task in five has no project, status is 0 to 3, priority 1 to 10, user 1 to 3,
        // and about one in three has no due date.
        for (int t = 1; t <= tasks; ++t)
            task(t, words.at(rng.bounded(words.size())) + QLatin1Char(' ') + QString::number(rng.bounded(30)),
                 rng.bounded(5) == 0 ? -1 : int(rng.bounded(projects)) + 1, int(rng.bounded(4)),
                 int(rng.bounded(10)) + 1, int(rng.bounded(3)) + 1,
                 rng.bounded(3) == 0
                     ? QVariant()
                     : QVariant(QDate(2026, 1, 1).addDays(rng.bounded(400)).toString(Qt::ISODate)));
        // 300 random links; a task is never its own predecessor, and a pair drawn twice is dropped
        // by INSERT OR IGNORE.
        for (int l = 0; l < 300; ++l) {
            const int a = int(rng.bounded(tasks)) + 1, b = int(rng.bounded(tasks)) + 1;
            if (a != b)
                exec(QStringLiteral("INSERT OR IGNORE INTO Predecessors VALUES (?, ?)"), {a, b});
        }
        m_dm->EDBDatabase1.commit();
        // A few project IDs to re-expand, checked through the '+' of dump.
        const QList<qint32> expanded{3, 7, 11, 40};
        const TaskFilters filters{{}, statuses, {}};
        TaskTreeStore fast(8), plain(8);
        const TaskListCounts a = BuildTaskTree(*m_dm, fast, projectView, filters, sortList, expanded);
        const TaskListCounts b = referenceLoad(*m_dm, plain, projectView, filters, sortList, expanded);
        QCOMPARE(a.tasks, b.tasks);
        QCOMPARE(a.projects, b.projects);
        // Ensures the filter left enough tasks for the comparison to mean something.
        QVERIFY(a.tasks > 100);
        // Compares shape, order, every field, the letters, expansion and sort keys in one go.
        QCOMPARE(dump(fast), dump(plain));
    }
};

QTEST_GUILESS_MAIN(TstTaskList)
#include "tst_tasklist.moc"
