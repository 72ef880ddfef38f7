// The scratchpad's plan without its window: a project copied in with its links, links kept sound
// when nodes go, the plan as a template and back, stored templates, and the real projects, tasks
// and links made from a plan, all or nothing.
#include "dm/ScratchPlan.h"
#include "dm/TaskList.h"
#include "engine/DateTimeNumber.h"
#include "support/WindowStandIn.h"

#include <QtTest>

using controls::NodeId;
using controls::NoNode;

namespace {
double day(int y, int m, int d) {
    return engine::toDateTimeNumber(QDate(y, m, d));
}

// Every node in tree order, two blanks per level, separated by ";".
QString outline(const ScratchTreeStore& store) {
    // Builds the indented outline that the tests compare against. An empty store yields the empty
    // string, which is what the "no such project" row expects.
    QStringList out;
    for (NodeId n = store.firstNode(); n != NoNode; n = store.nextNode(n))
        out << QString(store.levelOf(n) * 2, QLatin1Char(' ')) + store.record(n).Title;
    return out.join(QLatin1Char(';'));
}

// Each task with links: "task>pred,pred", in tree order, separated by ";".
QString links(const ScratchTreeStore& store) {
    QStringList out;
    for (NodeId n = store.firstNode(); n != NoNode; n = store.nextNode(n)) {
        const ScratchNodeData& r = store.record(n);
        if (r.Preds.isEmpty())
            continue;
        QStringList preds;
        for (NodeId p : r.Preds)
            preds << (store.isValid(p) ? store.record(p).Title : QStringLiteral("(gone)"));
        out << r.Title + QLatin1Char('>') + preds.join(QLatin1Char(','));
    }
    return out.join(QLatin1Char(';'));
}

// Returns the first node in tree order whose title matches exactly, or NoNode. The fixtures keep
// titles unique, so the first match is the only one.
NodeId nodeTitled(const ScratchTreeStore& store, const QString& title) {
    for (NodeId n = store.firstNode(); n != NoNode; n = store.nextNode(n))
        if (store.record(n).Title == title)
            return n;
    return NoNode;
}

// Appends a child under parent, or at the top level when parent is NoNode, and fills the fields a
// plain new task row carries here: Status 1, Priority 5, AssignedTo -1. The tests pass -1 as the
// id for project nodes and 1 for tasks not yet numbered. NumberScratchTasks and the copies
// likewise give every project node ID -1.
NodeId add(ScratchTreeStore& store, NodeId parent, qint64 id, const QString& title) {
    const NodeId n = store.addChild(parent);
    ScratchNodeData& r = store.record(n);
    r.ID = id;
    r.Title = title;
    r.Status = 1;
    r.Priority = 5;
    r.AssignedTo = -1;
    return n;
}
} // namespace

class TstScratchPlan : public QObject {
    Q_OBJECT

    std::unique_ptr<TestFolder> m_folder;
    // Records the events and messages the data module sends to the main window, so tests can check
    // what the window was told.
    std::unique_ptr<WindowStandIn> m_host;
    std::unique_ptr<Tdm1> m_dm;

    // Runs a query on the module's own connection and gathers the first column of every row as
    // text, in the order the query returns them.
    QStringList column(const QString& sql) {
        QStringList out;
        m_dm->EDBDatabase1.select(sql, {}, [&](const QSqlQuery& q) { out << q.value(0).toString(); });
        return out;
    }
    qint64 count(const char* table) {
        return m_dm->EDBDatabase1.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)))
            .toLongLong();
    }
    // Counts in the fixed order Projects, Tasks, Predecessors, Activity, ProjectActivity. Right
    // after init this reads "8 9 6 0 0", and the expected strings below are deltas from that.
    QString rowCounts() {
        QStringList out;
        for (const char* t : {"Projects", "Tasks", "Predecessors", "Activity", "ProjectActivity"})
            out << QString::number(count(t));
        return out.join(QLatin1Char(' '));
    }
    // Runs SQL through the open data module's connection, whereas execOn in init writes to the
    // folder before DataModuleCreate opens it.
    void exec(const QString& sql) { m_dm->EDBDatabase1.exec(sql); }

    // A plan: A (owner bob, started 2 Jan 2024) > B > t (due none); A > t2 linked to t; u at the top.
    struct Plan {
        // The constructor builds a fresh tree for each Plan, and a, b, t, t2 and u are handles
        // into this store. After CreateNewProject, tests read back the ids written into these same
        // nodes.
        ScratchTreeStore store{1};
        NodeId a, b, t, t2, u;
        Plan() {
            a = add(store, NoNode, -1, QStringLiteral("A"));
            store.record(a).AssignedTo = 2;
            store.record(a).StartDate = day(2024, 1, 2);
            store.record(a).EstComplDate = day(2024, 6, 1);
            store.record(a).Description = QStringLiteral("never stored");
            b = add(store, a, -1, QStringLiteral("B"));
            // t is a task under B with a real estimate date but no due date, so its Due must be
            // stored as the zero date.
            t = add(store, b, 1, QStringLiteral("t"));
            store.record(t).Priority = 3;
            store.record(t).AssignedTo = 2;
            store.record(t).EstComplDate = day(2024, 2, 29);
            store.record(t).Description = QStringLiteral("do it");
            t2 = add(store, a, 1, QStringLiteral("t2"));
            // This is the plan's only link, so exactly one new Predecessors row is expected: t2
            // depending on t.
            store.record(t2).Preds = {t};
            // u sits outside any project, so its task row gets Project -1.
            u = add(store, NoNode, 1, QStringLiteral("u"));
        }
        // Lets tests write plan[plan.t].ID instead of plan.store.record(plan.t).ID.
        ScratchNodeData& operator[](NodeId n) { return store.record(n); }
    };

  private slots:
    // Every test starts from the same rows. In Project 1, Gone has status 0, and the tasks under
    // Plan have statuses 1, 2, 3 and 0, so the cases for leaving deleted items out are all
    // present.
    void init() {
        m_folder = std::make_unique<TestFolder>(QStringLiteral("alice"));
        createDatabaseWith(*m_folder, {{QStringLiteral("alice"), 1, 0, 1}, {QStringLiteral("bob")}});
        // Plan > {Alpha (complete) > {Deep > d1; a1}, beta (on hold), Gone (deleted) > Under Gone > g1,
        // Zeta > z1}, its own tasks made in the order t-open, b-done, a-hold, t-deleted; Other > o1.
        execOn(
            *m_folder,
            QStringLiteral("INSERT INTO Projects (ID, Title, Parent, Status, AssignedTo, StartDate, DueDate) "
                           "VALUES (1, 'Plan', -1, 1, 2, '2024-01-15', '2024-03-01'), "
                           "(2, 'Zeta', 1, 1, -1, NULL, NULL), (3, 'Alpha', 1, 2, -1, NULL, NULL), "
                           "(4, 'Gone', 1, 0, -1, NULL, NULL), (5, 'Under Gone', 4, 1, -1, NULL, NULL), "
                           "(6, 'Deep', 3, 1, -1, NULL, NULL), (7, 'Other', -1, 1, -1, NULL, NULL), "
                           "(8, 'beta', 1, 3, -1, NULL, NULL)"));
        // t-open's links are to z1 and a1 (copied along with it), o1 (in another project) and
        // t-deleted (status 0). Only the first two may survive a copy.
        execOn(*m_folder,
               QStringLiteral(
                   "INSERT INTO Tasks (ID, Title, Status, Priority, Project, AssignedTo, Due, "
                   "EstComplDate, Description) VALUES "
                   "(10, 't-open', 1, 3, 1, 2, '2024-02-01', '2024-01-20', 'first'), "
                   "(11, 'b-done', 2, 5, 1, -1, NULL, NULL, NULL), "
                   "(12, 'a-hold', 3, 5, 1, -1, NULL, NULL, NULL), "
                   "(13, 't-deleted', 0, 5, 1, -1, NULL, NULL, NULL), "
                   "(14, 'a1', 1, 5, 3, -1, NULL, NULL, NULL), (15, 'd1', 1, 5, 6, -1, NULL, NULL, NULL), "
                   "(16, 'g1', 1, 5, 5, -1, NULL, NULL, NULL), (17, 'o1', 1, 5, 7, -1, NULL, NULL, NULL), "
                   "(18, 'z1', 1, 5, 2, -1, NULL, NULL, NULL)"));
        // Made in this order: z1 before a1 for t-open.
        execOn(*m_folder, QStringLiteral("INSERT INTO Predecessors (TaskID, PredecessorID) VALUES "
                                         "(10, 18), (10, 17), (10, 14), (10, 13), (15, 10), (17, 10)"));
        m_host = std::make_unique<WindowStandIn>();
        // The host's comment text must not reach any journal row written for the plan;
        // createNewProject checks that the comments stay empty.
        m_host->taskComment = m_host->projectComment = QStringLiteral("typed in the main window");
        m_dm = std::make_unique<Tdm1>();
        // From here on, events the module sends are recorded. createNewProject clears the list
        // before its own call, so events from opening are not compared there.
        m_host->watch(*m_dm);
        QVERIFY(m_dm->DataModuleCreate());
        // This user id appears as the "1" after the change type in every journal row the tests
        // read, as in "19I1|".
        m_dm->CurrentUserID = 1;
    }
    // Tears down in the reverse of init's order, so the module goes before the watcher that
    // observes it and the folder that holds its database.
    void cleanup() {
        m_dm.reset();
        m_host.reset();
        m_folder.reset();
    }

    // Sub-projects by title first, then tasks in the order they were made; deleted projects with
    // everything below them and deleted tasks are left out; links only between copied tasks.
    void copyProject_data() {
        QTest::addColumn<int>("project");
        QTest::addColumn<QString>("outline");
        QTest::addColumn<QString>("links");
        // Sub-projects come out as Alpha, beta, Zeta, so the title order ignores case; a plain
        // byte order would put Zeta before beta. Gone (status 0) drops out with Under Gone and g1.
        // t-open keeps its links in insertion order (18 before 14, so z1 then a1), and d1 keeps
        // its link to t-open. o1's link goes because o1 is not copied.
        QTest::newRow("whole plan")
            << 1
            << "Plan;  Alpha;    Deep;      d1;    a1;  beta;  Zeta;    z1;  t-open;  "
               "b-done;  a-hold"
            << "d1>t-open;t-open>z1,a1";
        // Alpha's status 2 does not stop it being copied when it is the branch asked for.
        QTest::newRow("complete sub-project") << 3 << "Alpha;  Deep;    d1;  a1"
                                              << "";
        // A deleted project is still copied when it is the root asked for; only deleted projects
        // below the root are left out.
        QTest::newRow("deleted project itself") << 4 << "Gone;  Under Gone;    g1"
                                                << "";
        QTest::newRow("no sub-projects") << 7 << "Other;  o1"
                                         << "";
        // An unknown project id adds nothing and raises nothing.
        QTest::newRow("no such project") << 99 << ""
                                         << "";
    }
    void copyProject() {
        QFETCH(int, project);
        QFETCH(QString, outline);
        QFETCH(QString, links);
        ScratchTreeStore store(1);
        // NoNode as the parent puts the copied project at the top level of the store.
        CopyProjectBranch(m_dm->EDBDatabase1, store, project, NoNode);
        // Links are loaded only after the whole branch is in the store, so that both ends of each
        // link can already be found.
        LoadProjectLinks(m_dm->EDBDatabase1, store);
        QCOMPARE(::outline(store), outline);
        QCOMPARE(::links(store), links);
        // Every copied node comes in open, whatever its source status: b-done (2) and a-hold (3)
        // also end up with Status 1.
        for (NodeId n = store.firstNode(); n != NoNode; n = store.nextNode(n))
            QCOMPARE(store.record(n).Status, qint16(1));
    }

    void copiedFields() {
        ScratchTreeStore store(1);
        CopyProjectBranch(m_dm->EDBDatabase1, store, 1, NoNode);
        const ScratchNodeData& plan = store.record(nodeTitled(store, QStringLiteral("Plan")));
        // A project node carries ID -1 and keeps its source project in ProjectID, while a task
        // keeps its source ID, here 10.
        QCOMPARE(plan.ID, qint64(-1));
        QCOMPARE(plan.ProjectID, 1);
        QCOMPARE(plan.AssignedTo, 2);
        QCOMPARE(plan.StartDate, day(2024, 1, 15));
        QCOMPARE(plan.Due, day(2024, 3, 1));
        // NULL dates in the source rows read as 0.0, meaning no date.
        QCOMPARE(store.record(nodeTitled(store, QStringLiteral("Zeta"))).StartDate, 0.0);
        const ScratchNodeData& open = store.record(nodeTitled(store, QStringLiteral("t-open")));
        QCOMPARE(open.ID, qint64(10));
        QCOMPARE(open.Priority, qint16(3));
        QCOMPARE(open.AssignedTo, 2);
        QCOMPARE(open.Due, day(2024, 2, 1));
        QCOMPARE(open.EstComplDate, day(2024, 1, 20));
        QCOMPARE(open.Description, QStringLiteral("first"));
        QCOMPARE(store.record(nodeTitled(store, QStringLiteral("b-done"))).Due, 0.0);
    }

    // A project whose parents lead in a circle is copied once, not without end.
    void copyCircularParents() {
        // Alpha's parent becomes Deep, which is Alpha's own child, so the chain runs 3 to 6 and
        // back to 3. The expected outline is the one from the acyclic case.
        exec(QStringLiteral("UPDATE Projects SET Parent = 6 WHERE ID = 3"));
        ScratchTreeStore store(1);
        CopyProjectBranch(m_dm->EDBDatabase1, store, 3, NoNode);
        QCOMPARE(outline(store), QStringLiteral("Alpha;  Deep;    d1;  a1"));
    }

    // Removed nodes leave no link behind, even when their ids name new nodes afterwards.
    void removeDropsLinks_data() {
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("links");
        // Removing Alpha also removes Deep, d1 and a1, so both d1>t-open and t-open's link to a1
        // disappear.
        QTest::newRow("branch with a linked task") << "Alpha"
                                                   << "t-open>z1";
        QTest::newRow("the linking task's target") << "z1"
                                                   << "d1>t-open;t-open>a1";
        // Every remaining link touches t-open, so none are left.
        QTest::newRow("a task others link to") << "t-open"
                                               << "";
    }
    void removeDropsLinks() {
        QFETCH(QString, removed);
        QFETCH(QString, links);
        ScratchTreeStore store(1);
        CopyProjectBranch(m_dm->EDBDatabase1, store, 1, NoNode);
        LoadProjectLinks(m_dm->EDBDatabase1, store);
        RemoveScratchNode(store, nodeTitled(store, removed));
        QCOMPARE(::links(store), links);
        // Five new nodes may take the freed handles. A stale link pointing at one of them would
        // print a "new" title instead of matching the expected string.
        for (int i = 0; i < 5; ++i)
            add(store, NoNode, 1, QStringLiteral("new %1").arg(i));
        QCOMPARE(::links(store), links);
    }

    // Tasks are numbered in tree order and links travel as those numbers; loading builds the same
    // tree, links and expanded branches.
    void templateRoundTrip() {
        ScratchTreeStore store(1);
        CopyProjectBranch(m_dm->EDBDatabase1, store, 1, NoNode);
        LoadProjectLinks(m_dm->EDBDatabase1, store);
        store.setExpanded(nodeTitled(store, QStringLiteral("Alpha")), true);
        // Tasks get 1 to 6 in tree order and project nodes -1, replacing the source ids 10 to 18.
        NumberScratchTasks(store);
        QStringList numbers;
        for (NodeId n = store.firstNode(); n != NoNode; n = store.nextNode(n))
            numbers << store.record(n).Title + QLatin1Char('=') + QString::number(store.record(n).ID);
        QCOMPARE(numbers.join(QLatin1Char(' ')),
                 QStringLiteral("Plan=-1 Alpha=-1 Deep=-1 d1=1 a1=2 beta=-1 Zeta=-1 z1=3 t-open=4 b-done=5 "
                                "a-hold=6"));
        const std::vector<TemplateNode> roots = ScratchToTemplate(store);
        // Plan's children are Alpha, beta, Zeta and t-open, so t-open sits at index 3. Its links
        // become {3, 2}, the numbers of z1 and a1.
        const TemplateNode& open = roots.at(0).Children.at(3);
        QCOMPARE(open.Title, QStringLiteral("t-open"));
        QCOMPARE(open.PredIDs, (QList<qint64>{3, 2}));

        std::vector<TemplateNode> read;
        // An empty message from ReadTemplateData means the bytes were read without error.
        QCOMPARE(ReadTemplateData(WriteTemplateData(roots), read), QString());
        ScratchTreeStore loaded(1);
        // This node exists before loading, yet the outline afterwards equals the source, so
        // LoadScratchTree replaces what the store held.
        add(loaded, NoNode, -1, QStringLiteral("replaced"));
        LoadScratchTree(loaded, read);
        QCOMPARE(outline(loaded), outline(store));
        QCOMPARE(links(loaded), QStringLiteral("d1>t-open;t-open>z1,a1"));
        QVERIFY(loaded.isExpanded(nodeTitled(loaded, QStringLiteral("Alpha"))));
        QVERIFY(!loaded.isExpanded(nodeTitled(loaded, QStringLiteral("Zeta"))));
        // After loading, PredIDs are all resolved into Preds and left empty, and no node stays
        // tied to a stored project.
        for (NodeId n = loaded.firstNode(); n != NoNode; n = loaded.nextNode(n)) {
            QVERIFY(loaded.record(n).PredIDs.isEmpty());
            QCOMPARE(loaded.record(n).ProjectID, 0);
        }
    }

    // Inserted tasks all hold ID 1 until a save numbers them; links still name the right task.
    void linksBetweenNewTasks() {
        // All three tasks hold ID 1, so the ids alone cannot tell them apart. Numbering gives x=1,
        // y=2, z=3, which turns z's links into {2, 1} and loads back as y then x.
        ScratchTreeStore store(1);
        const NodeId p = add(store, NoNode, -1, QStringLiteral("P"));
        const NodeId x = add(store, p, 1, QStringLiteral("x"));
        const NodeId y = add(store, p, 1, QStringLiteral("y"));
        const NodeId z = add(store, p, 1, QStringLiteral("z"));
        store.record(z).Preds = {y, x};
        NumberScratchTasks(store);
        std::vector<TemplateNode> read;
        QCOMPARE(ReadTemplateData(WriteTemplateData(ScratchToTemplate(store)), read), QString());
        ScratchTreeStore loaded(1);
        LoadScratchTree(loaded, read);
        QCOMPARE(links(loaded), QStringLiteral("z>y,x"));
    }

    // A link resolves to the first task holding the id; ids of no other task, links of a task to
    // itself, and repeats, go; the rest keep their order.
    void resolveLinks() {
        // Two children hold 7. Child 0 drops its own 7 and the repeats and keeps eight. Child 1
        // keeps first 7 and drops its self link, 99, -1 (held only by the project) and the repeat.
        // Child 2 resolves 7 to first 7 rather than to itself, giving eight then first 7. P is a
        // project, and the expected string shows no link for P.
        std::vector<TemplateNode> roots(1);
        roots[0].ID = -1;
        roots[0].Title = QStringLiteral("P");
        for (auto [id, title] : {std::pair{7, "first 7"}, {8, "eight"}, {7, "second 7"}}) {
            TemplateNode t;
            t.ID = id;
            t.Title = QString::fromLatin1(title);
            roots[0].Children.push_back(t);
        }
        roots[0].Children[0].PredIDs = {7, 8, 7, 8};
        roots[0].Children[1].PredIDs = {7, 8, 99, 7, -1};
        roots[0].Children[2].PredIDs = {8, 7, 8};
        roots[0].PredIDs = {7};
        ScratchTreeStore store(1);
        LoadScratchTree(store, roots);
        QCOMPARE(links(store), QStringLiteral("first 7>eight;eight>first 7;second 7>eight,first 7"));
    }

    // Titles are matched exactly. "Plan" and "plan" are separate rows, and storing "Plan" a second
    // time replaces its data instead of adding a row.
    void storedTemplates() {
        StoreTemplate(*m_dm, QStringLiteral("Plan"), QByteArray("one"));
        StoreTemplate(*m_dm, QStringLiteral("plan"), QByteArray("two"));
        StoreTemplate(*m_dm, QStringLiteral("Plan"), QByteArray("three"));
        QCOMPARE(column(QStringLiteral("SELECT Title || '=' || CAST(TemplateData AS TEXT) FROM Templates "
                                       "ORDER BY Title")),
                 (QStringList{"Plan=three", "plan=two"}));
        QVERIFY(TemplateExists(*m_dm, QStringLiteral("plan")));
        // Neither a different case nor a trailing blank finds a stored title.
        QVERIFY(!TemplateExists(*m_dm, QStringLiteral("PLAN")));
        QVERIFY(!TemplateExists(*m_dm, QStringLiteral("Plan ")));
        // A missing title returns nullopt rather than empty data.
        QCOMPARE(LoadTemplateData(*m_dm, QStringLiteral("plan")), std::optional<QByteArray>("two"));
        QCOMPARE(LoadTemplateData(*m_dm, QStringLiteral("none")), std::nullopt);

        RenameTemplate(*m_dm, QStringLiteral("plan"), QStringLiteral("Small plan"));
        DeleteTemplate(*m_dm, QStringLiteral("Plan"));
        QCOMPARE(column(QStringLiteral("SELECT Title || '=' || CAST(TemplateData AS TEXT) FROM Templates")),
                 QStringList{"Small plan=two"});

        // A name the column cannot hold is refused; the record is left ready for the next use.
        QVERIFY_THROWS_EXCEPTION(engine::EngineError,
                                 StoreTemplate(*m_dm, QString(81, QLatin1Char('x')), QByteArray("long")));
        // After the refused name, the templates record is not left in edit mode, so the next store
        // goes through.
        QVERIFY(!m_dm->ETemplates.editing());
        StoreTemplate(*m_dm, QStringLiteral("after"), QByteArray("ok"));
        // Two rows remain: "Small plan" and "after".
        QCOMPARE(count("Templates"), 2);
    }

    // Parents before children with their new ids, zero dates as 30 December 1899, links between
    // the new ids, one 'I' journal row per project and task and none per link.
    void createNewProject() {
        // Clears events so that only those sent by this creation are compared.
        Plan plan;
        m_host->events.clear();
        CreateNewProject(*m_dm, plan.store);
        // From "8 9 6 0 0" this adds 2 projects, 3 tasks, 1 link, 3 task journal rows and 2
        // project journal rows.
        QCOMPARE(rowCounts(), QStringLiteral("10 12 7 3 2"));
        const qint64 a = plan[plan.a].ProjectID, b = plan[plan.b].ProjectID;
        // The new project ids are written back into the plan nodes. They lie above the highest
        // existing id, 8, and B's is above A's because the parent is inserted first.
        QVERIFY(a > 8 && b > a);
        QCOMPARE(
            column(QStringLiteral("SELECT Title || '|' || Parent || '|' || Status || '|' || AssignedTo || "
                                  "'|' || StartDate || '|' || DueDate FROM Projects WHERE ID >= %1 "
                                  "ORDER BY ID")
                       .arg(a)),
            (QStringList{QStringLiteral("A|-1|1|2|2024-01-02|1899-12-30"),
                         QStringLiteral("B|%1|1|-1|1899-12-30|1899-12-30").arg(a)}));
        const qint64 t = plan[plan.t].ID, t2 = plan[plan.t2].ID, u = plan[plan.u].ID;
        // Task ids are written back too. They run consecutively in tree order (t, t2, u) above the
        // highest existing task id, 18.
        QVERIFY(t > 18 && t2 == t + 1 && u == t2 + 1);
        QCOMPARE(
            column(QStringLiteral("SELECT Title || '|' || Project || '|' || Status || '|' || Priority || "
                                  "'|' || AssignedTo || '|' || Due || '|' || EstComplDate || '|' || "
                                  "ifnull(Description, '') || '|' || Working FROM Tasks WHERE ID >= %1 "
                                  "ORDER BY ID")
                       .arg(t)),
            (QStringList{QStringLiteral("t|%1|1|3|2|1899-12-30|2024-02-29|do it|0").arg(b),
                         QStringLiteral("t2|%1|1|5|-1|1899-12-30|1899-12-30||0").arg(a),
                         QStringLiteral("u|-1|1|5|-1|1899-12-30|1899-12-30||0")}));
        // The plan's link is stored between the newly assigned ids.
        QCOMPARE(column(QStringLiteral("SELECT TaskID || '>' || PredecessorID FROM Predecessors WHERE TaskID "
                                       ">= %1")
                            .arg(t)),
                 QStringList{QStringLiteral("%1>%2").arg(t2).arg(t)});
        // The rows come as entered by hand, but the main window's companions took no part: its node
        // and its comment belong to its own record. Its record only shows its own row again.
        QCOMPARE(column(QStringLiteral("SELECT ID || ChangeType || User || '|' || ifnull(Comment, '') FROM "
                                       "Activity ORDER BY rowid")),
                 (QStringList{QStringLiteral("%1I1|").arg(t), QStringLiteral("%1I1|").arg(t2),
                              QStringLiteral("%1I1|").arg(u)}));
        // Each journal row is id, 'I', user 1 and an empty comment; the host's typed comment does
        // not appear.
        QCOMPARE(column(QStringLiteral("SELECT ID || ChangeType || User || '|' || ifnull(Comment, '') FROM "
                                       "ProjectActivity ORDER BY rowid")),
                 (QStringList{QStringLiteral("%1I1|").arg(a), QStringLiteral("%1I1|").arg(b)}));
        // The window hears only these notices, in this order, and no message is shown.
        QCOMPARE(m_host->events, (QStringList{"dependencyListMoved 1 1", "dependencyListMoved 0 1",
                                              "taskListsRead", "taskRecordChanged"}));
        QCOMPARE(m_host->messages, QStringList());
    }

    // The stored zero date is no date wherever it is read again: the records, the journal, the
    // task list.
    void zeroDatesReadAsNoDate() {
        Plan plan;
        CreateNewProject(*m_dm, plan.store);
        // The task stored with the 1899-12-30 date reads back as no date through the task record.
        QVERIFY(m_dm->ETasks.locate(QStringLiteral("ID"), plan[plan.u].ID));
        QCOMPARE(m_dm->ETasks.fieldByName(QStringLiteral("Due")).asDateTime(), 0.0);
        QVERIFY(!m_dm->ETasks.fieldByName(QStringLiteral("EstComplDate")).asDate().isValid());
        QVERIFY(m_dm->EProjects.locate(QStringLiteral("ID"), plan[plan.b].ProjectID));
        QCOMPARE(m_dm->EProjects.fieldByName(QStringLiteral("StartDate")).asDateTime(), 0.0);
        QCOMPARE(m_dm->EProjects.fieldByName(QStringLiteral("DueDate")).asDateTime(), 0.0);
        // No zero date is journalled as a date: only A's real start date appears.
        const QString changes = column(QStringLiteral("SELECT Changes FROM Activity UNION ALL SELECT Changes "
                                                      "FROM ProjectActivity"))
                                    .join(QLatin1Char('|'));
        // A's start date is the only real date among the projects, so exactly one "Start Date: "
        // entry is journalled. No zero date or due date appears.
        QCOMPARE(changes.count(QLatin1String("Start Date: ")), 1);
        QVERIFY2(!changes.contains(QLatin1String("Due")) && !changes.contains(QLatin1String("1899")),
                 qPrintable(changes));
        TaskTreeStore tree(8);
        BuildTaskTree(*m_dm, tree, false, {}, {}, {});
        // The task list built from the database also shows the zero dates as 0.0, while t's real
        // estimate date survives.
        const NodeId u = FindTaskNode(tree, plan[plan.u].ID);
        QVERIFY(u != NoNode);
        QCOMPARE(tree.record(u).Due, 0.0);
        QCOMPARE(tree.record(u).EstComplDate, 0.0);
        QCOMPARE(tree.record(FindTaskNode(tree, plan[plan.t].ID)).EstComplDate, day(2024, 2, 29));
    }

    // Running the same plan twice creates new rows again instead of updating the first ones, even
    // though ids from the first run were written back into the nodes.
    void twiceCreatesTwice() {
        Plan plan;
        CreateNewProject(*m_dm, plan.store);
        const qint64 firstT = plan[plan.t].ID;
        CreateNewProject(*m_dm, plan.store);
        // The second run adds the same deltas again: 2 projects, 3 tasks, 1 link and 3 plus 2
        // journal rows.
        QCOMPARE(rowCounts(), QStringLiteral("12 15 8 6 4"));
        QVERIFY(plan[plan.t].ID > firstT);
        QCOMPARE(column(QStringLiteral("SELECT count(*) FROM Tasks WHERE Title = 't2'")), QStringList{"2"});
        // Each t2 depends on the t made with it.
        QCOMPARE(
            column(QStringLiteral("SELECT count(*) FROM Predecessors, Tasks a, Tasks b WHERE a.ID = TaskID "
                                  "AND b.ID = PredecessorID AND a.Title = 't2' AND b.Title = 't' AND "
                                  "a.ID = b.ID + 1")),
            QStringList{"2"});
    }

    // An empty store writes no row in any of the five tables.
    void emptyPlanCreatesNothing() {
        ScratchTreeStore store(1);
        const QString before = rowCounts();
        CreateNewProject(*m_dm, store);
        QCOMPARE(rowCounts(), before);
    }

    // An error part-way leaves no row behind, the nodes keep their ids, the records stand where
    // they stood and the session takes the next creation.
    void failurePartWay_data() {
        // Each row makes a different insert fail through a trigger, from the second project
        // through the journal rows to the link, so the rollback is checked at each step.
        QTest::addColumn<QString>("trigger");
        QTest::newRow("second project") << "BEFORE INSERT ON Projects WHEN NEW.Title = 'B'";
        QTest::newRow("a task") << "BEFORE INSERT ON Tasks WHEN NEW.Title = 't2'";
        QTest::newRow("a task's journal row") << "BEFORE INSERT ON Activity WHEN (SELECT Title FROM Tasks "
                                                 "WHERE ID = NEW.ID) = 'u'";
        QTest::newRow("a project's journal row") << "BEFORE INSERT ON ProjectActivity";
        QTest::newRow("the link") << "BEFORE INSERT ON Predecessors";
    }
    void failurePartWay() {
        QFETCH(QString, trigger);
        exec(QStringLiteral("CREATE TRIGGER Refuse %1 BEGIN SELECT RAISE(ABORT, 'refused by test'); END")
                 .arg(trigger));
        // Both records are placed on known rows to check that they stand there again after the
        // failure.
        QVERIFY(m_dm->ETasks.locate(QStringLiteral("ID"), 12));
        QVERIFY(m_dm->EProjects.locate(QStringLiteral("ID"), 7));
        Plan plan;
        // These values are set before the call to show that a failed creation writes back no ids:
        // u keeps 4711, t its 1, A its 3 and B its 0.
        plan[plan.u].ID = 4711;
        plan[plan.a].ProjectID = 3;
        const QString before = rowCounts();
        QString error;
        try {
            CreateNewProject(*m_dm, plan.store);
        } catch (const engine::EngineError& e) {
            error = e.message();
        }
        QVERIFY2(error.contains(QLatin1String("refused by test")), qPrintable(error));
        QCOMPARE(rowCounts(), before);
        QCOMPARE(plan[plan.u].ID, qint64(4711));
        QCOMPARE(plan[plan.t].ID, qint64(1));
        QCOMPARE(plan[plan.a].ProjectID, 3);
        QCOMPARE(plan[plan.b].ProjectID, 0);
        // None of the three datasets is left in edit or insert mode.
        for (engine::Dataset* ds :
             {static_cast<engine::Dataset*>(&m_dm->ETasks), static_cast<engine::Dataset*>(&m_dm->EProjects),
              static_cast<engine::Dataset*>(&m_dm->EPredLookup)})
            QCOMPARE(int(ds->state()), int(engine::DatasetState::Browse));
        QCOMPARE(m_dm->ETasks.fieldByName(QStringLiteral("ID")).asInteger(), 12);
        QCOMPARE(m_dm->EProjects.fieldByName(QStringLiteral("ID")).asInteger(), 7);
        // No transaction is left open, so later work is not caught in an unfinished one.
        QCOMPARE(m_dm->EDBDatabase1.transactionDepth(), 0);

        // With the trigger dropped, the same plan succeeds. Tasks grow by exactly 3 and Activity
        // holds 3 rows, so nothing from the failed attempt remains, and the task record returns to
        // 12.
        exec(QStringLiteral("DROP TRIGGER Refuse"));
        CreateNewProject(*m_dm, plan.store);
        QCOMPARE(count("Tasks"), 9 + 3);
        QCOMPARE(count("Activity"), 3);
        QCOMPARE(m_dm->ETasks.fieldByName(QStringLiteral("ID")).asInteger(), 12);
    }

    // An edit in progress on the task record is saved, with its journal row, before the plan's rows.
    void pendingEditSavedFirst() {
        // Setting the field on the located row puts an unsaved change on the task record before
        // the plan is created.
        QVERIFY(m_dm->ETasks.locate(QStringLiteral("ID"), 10));
        m_dm->ETasks.fieldByName(QStringLiteral("Title")).setValue(QStringLiteral("t-open edited"));
        Plan plan;
        CreateNewProject(*m_dm, plan.store);
        QCOMPARE(column(QStringLiteral("SELECT Title FROM Tasks WHERE ID = 10")),
                 QStringList{"t-open edited"});
        // The first journal row is the edit of task 10, written before the plan's 'I' rows.
        QCOMPARE(column(QStringLiteral("SELECT ID || ChangeType FROM Activity ORDER BY rowid")).first(),
                 QStringLiteral("10E"));
        QCOMPARE(m_dm->ETasks.fieldByName(QStringLiteral("ID")).asInteger(), 10);
    }
};

// Runs the test class under a core application with no GUI.
QTEST_GUILESS_MAIN(TstScratchPlan)
#include "tst_scratchplan.moc"
