// Times the scratchpad on a large project: copying it in (the plan alone, and the window until it
// is painted), saving the plan as a template and loading it back, and creating the project from
// it. The copy and the template are compared with a plain read of the same rows; the creation with
// a plain insert of the same rows and their journal rows in one transaction. Goal: each at most
// 3x its plain work.
//
// The database is made in a temporary folder: one project with --projects sub-projects (two
// levels), --tasks tasks spread over them and --links links between them, among ten times as many
// projects and tasks elsewhere, so that the copy has to pick its rows out of a larger table.

#include "AppStart.h"
#include "BenchSupport.h"
#include "VorrelApplication.h"
#include "dm/AppContext.h"
#include "dm/ScratchPlan.h"
#include "engine/DateTimeNumber.h"
#include "frmScratchPad/frmScratchPad.h"

#include <QRandomGenerator>
#include <QSet>

#include <functional>

namespace {

// Built with only a name; ns and cpu then get one entry each per timed call.
struct Measure {
    const char* name;
    QList<qint64> ns;
    QList<qint64> cpu;
};

// Handles pending events first so they are not charged to op. It then records both elapsed time
// and the processor time taken by cpuNs.
void timed(Measure& m, const std::function<void()>& op) {
    processEvents();
    const qint64 cpu0 = cpuNs();
    QElapsedTimer t;
    t.start();
    op();
    m.ns << t.nsecsElapsed();
    m.cpu << cpuNs() - cpu0;
}

// Builds the text for an IN (...) list. Example: {3, 17, 42} gives "3,17,42".
QString idList(const QList<qint64>& ids) {
    QStringList parts;
    for (qint64 id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

struct Generated {
    qint64 root = 0;
    QList<qint64> projects; // the root and its sub-projects
    QList<qint64> tasks;    // live tasks of those projects
    // Filled from the count of distinct pairs made, which equals the requested count when the loop
    // ends.
    int links = 0;
};

// Prepared once per table, as a plain bulk load would; or, fresh, each row run through the
// session's own statements, as the program runs them.
class Inserter {
  public:
    // Unless fresh, the statement is prepared once here, and a failure is thrown as the dialect's
    // error. When fresh, nothing is prepared and m_q stays unused.
    Inserter(engine::Database& db, const QString& sql, bool fresh = false)
        : m_q(db.connection()), m_db(db), m_sql(sql), m_fresh(fresh) {
        if (!fresh && !m_q.prepare(sql))
            throw db.dialect().error(m_q.lastError());
    }
    // Returns the new row's ID. The fresh path runs each row through m_db.exec. The prepared path
    // binds values by position, so the list must follow the placeholders' order.
    qint64 run(const QVariantList& values) {
        if (m_fresh)
            return m_db.exec(m_sql, values).lastInsertId().toLongLong();
        for (int i = 0; i < values.size(); ++i)
            m_q.bindValue(i, values.at(i));
        if (!m_q.exec())
            throw m_db.dialect().error(m_q.lastError());
        return m_q.lastInsertId().toLongLong();
    }

  private:
    QSqlQuery m_q;
    engine::Database& m_db;
    QString m_sql;
    bool m_fresh;
};

Generated generate(engine::Database& db, int subProjects, int tasks, int links) {
    // A fixed seed, so equal counts give the same rows on every run of the benchmark.
    QRandomGenerator random(20240607);
    Generated g;
    // Every insert of the generation shares this transaction, which is committed only after all
    // tables are filled.
    engine::Database::Transaction tx(db);
    Inserter project(db, QStringLiteral("INSERT INTO Projects (Title, Parent, Status, AssignedTo, StartDate, "
                                        "DueDate) VALUES (?, ?, ?, ?, ?, ?)"));
    Inserter task(db,
                  QStringLiteral("INSERT INTO Tasks (Title, Status, Priority, Project, AssignedTo, Due, "
                                 "EstComplDate, Description, Working) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)"));
    // OR IGNORE lets a pair that breaks a constraint be skipped rather than raise an error. The
    // loops for other tasks and cross links below do not check for repeats.
    Inserter link(db,
                  QStringLiteral("INSERT OR IGNORE INTO Predecessors (TaskID, PredecessorID) VALUES (?, ?)"));
    // Returns a date with a chance of percentSet percent, and otherwise a null string variant. The
    // date is 2024-01-01 plus 0 to 699 days. bounded(100) gives 0 to 99, so date(0) is always null
    // and date(100) always set; with 60, the draws 0 to 59 give a date.
    auto date = [&random](int percentSet) -> QVariant {
        if (int(random.bounded(100)) >= percentSet)
            return QVariant(QMetaType(QMetaType::QString));
        return engine::dateToSql(QDate(2024, 1, 1).addDays(random.bounded(700)));
    };
    // Makes count projects in two levels. top = max(1, count / 10) areas sit under root, and the
    // rest are pieces spread round-robin over the areas. Example: count 500 gives 50 areas and 450
    // pieces; piece i = 50 goes under area 0. Every 17th piece gets status 2, and count 1 gives
    // one area and no pieces.
    auto addProjects = [&](qint64 root, int count, QList<qint64>& out) {
        const int top = std::max(1, count / 10);
        QList<qint64> level1;
        for (int i = 0; i < top; ++i)
            level1 << project.run(
                {QStringLiteral("Area %1").arg(random.bounded(100000)), root, 1, -1, date(50), date(50)});
        out << level1;
        for (int i = top; i < count; ++i)
            out << project.run({QStringLiteral("Piece %1").arg(random.bounded(100000)), level1.at(i % top),
                                i % 17 == 0 ? 2 : 1, -1, date(30), date(30)});
    };
    // Spreads count live tasks round-robin over projects: i % 20 == 0 gives status 2, i % 20 == 1
    // gives status 3, and the rest status 1. Example: 5000 gives 250, 250 and 4500. Then count /
    // 20 deleted tasks follow with status 0, and these are not added to out.
    auto addTasks = [&](const QList<qint64>& projects, int count, QList<qint64>& out) {
        for (int i = 0; i < count; ++i) {
            const int status = i % 20 == 0 ? 2 : i % 20 == 1 ? 3 : 1;
            out << task.run({QStringLiteral("Task %1 %2").arg(i).arg(random.bounded(1000)), status,
                             1 + random.bounded(10), projects.at(i % projects.size()), 1, date(60), date(40),
                             QStringLiteral("Work item %1: what to do, and what it needs.").arg(i)});
        }
        // Deleted tasks, which the copy leaves out.
        for (int i = 0; i < count / 20; ++i)
            task.run({QStringLiteral("Deleted %1").arg(i), 0, 5, projects.at(i % projects.size()), 1, date(0),
                      date(0), QString()});
    };

    // The plan's root: Parent -1, assigned to 1, with a fixed start date and a due date that
    // date(100) always sets.
    g.root = project.run({QStringLiteral("Bench plan"), -1, 1, 1, QStringLiteral("2024-01-01"), date(100)});
    g.projects << g.root;
    addProjects(g.root, subProjects, g.projects);
    addTasks(g.projects, tasks, g.tasks);
    // The set keeps the plan's links distinct, and the a != b check keeps a task from linking to
    // itself.
    QSet<QPair<qint64, qint64>> made;
    while (made.size() < links) {
        const qint64 a = g.tasks.at(random.bounded(g.tasks.size()));
        const qint64 b = g.tasks.at(random.bounded(g.tasks.size()));
        if (a != b && !made.contains({a, b})) {
            made.insert({a, b});
            link.run({a, b});
        }
    }
    g.links = int(made.size());

    // Everything else in the database.
    QList<qint64> otherProjects, otherTasks;
    // Ten other trees, each built like the plan, so the copy must pick its rows out of about ten
    // times as many.
    for (int i = 0; i < 10; ++i) {
        const qint64 otherRoot =
            project.run({QStringLiteral("Other %1").arg(i), -1, 1, -1, date(50), date(50)});
        otherProjects << otherRoot;
        addProjects(otherRoot, subProjects, otherProjects);
    }
    // Ten times the tasks, spread round-robin over all the other projects together.
    addTasks(otherProjects, tasks * 10, otherTasks);
    for (int i = 0; i < links * 10; ++i)
        link.run({otherTasks.at(random.bounded(otherTasks.size())),
                  otherTasks.at(random.bounded(otherTasks.size()))});
    // Some links from the plan's tasks to tasks elsewhere, which the copy drops.
    for (int i = 0; i < links / 10; ++i)
        link.run(
            {g.tasks.at(random.bounded(g.tasks.size())), otherTasks.at(random.bounded(otherTasks.size()))});
    tx.commit();
    // Run after the commit, so the planner's statistics describe the filled tables before anything
    // is timed.
    db.exec(QStringLiteral("ANALYZE"));
    return g;
}

// The plain read of the rows the copy reads: every value of every row.
void plainRead(engine::Database& db, const Generated& g, quint64& sink) {
    // The same three reads the copy needs. Status <> 0 drops the deleted tasks. The link read
    // includes the plan's links to tasks elsewhere, since only TaskID is filtered.
    const QString projects = idList(g.projects);
    readEveryValue(db, QStringLiteral("SELECT * FROM Projects WHERE ID IN (%1)").arg(projects), sink);
    readEveryValue(
        db, QStringLiteral("SELECT * FROM Tasks WHERE Project IN (%1) AND Status <> 0").arg(projects), sink);
    readEveryValue(db, QStringLiteral("SELECT * FROM Predecessors WHERE TaskID IN (%1)").arg(idList(g.tasks)),
                   sink);
}

// The plain insert of the rows the creation writes: each project and task with a journal row,
// each link, one prepared statement per table, one transaction.
void plainInsert(engine::Database& db, const ScratchTreeStore& store, qint64 user, bool fresh) {
    // All rows of one call share this transaction and are committed at the end.
    engine::Database::Transaction tx(db);
    Inserter project(db,
                     QStringLiteral("INSERT INTO Projects (Title, Status, StartDate, DueDate, AssignedTo, "
                                    "Parent) VALUES (?, 1, ?, ?, ?, ?)"),
                     fresh);
    Inserter projectJournal(db,
                            QStringLiteral("INSERT INTO ProjectActivity (ID, User, ChangeType, Changes, "
                                           "Comment) VALUES (?, ?, 'I', ?, '')"),
                            fresh);
    Inserter task(db,
                  QStringLiteral("INSERT INTO Tasks (Title, Status, Priority, AssignedTo, Due, EstComplDate, "
                                 "Description, Project, Working) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                  fresh);
    Inserter taskJournal(db,
                         QStringLiteral("INSERT INTO Activity (ID, User, ChangeType, Changes, Comment) "
                                        "VALUES (?, ?, 'I', ?, '')"),
                         fresh);
    Inserter link(db, QStringLiteral("INSERT INTO Predecessors (TaskID, PredecessorID) VALUES (?, ?)"),
                  fresh);
    // A day number of 0 is written as 1899-12-30 instead of being converted.
    auto date = [](double n) {
        return engine::dateToSql(n == 0 ? QDate(1899, 12, 30) : engine::dateFromNumber(n));
    };
    // Maps each store node to the ID its row got, so children and links can refer to rows written
    // earlier.
    QHash<controls::NodeId, qint64> newId;
    for (controls::NodeId n = store.firstNode(); n != controls::NoNode; n = store.nextNode(n)) {
        const ScratchNodeData& r = store.record(n);
        const controls::NodeId parent = store.parentOf(n);
        // A parent not yet in newId gets -1, the same as a top-level node, so parents must come
        // before their children in store order.
        const qint64 parentId = parent == controls::NoNode ? -1 : newId.value(parent, -1);
        if (r.isProject()) {
            const qint64 id = project.run({r.Title, date(r.StartDate), date(r.Due), r.AssignedTo, parentId});
            projectJournal.run(
                {id, user, QStringLiteral("Title: %1\r\nStatus: Incomplete\r\n").arg(r.Title)});
            newId.insert(n, id);
        } else {
            const qint64 id = task.run({r.Title, r.Status, r.Priority, r.AssignedTo, date(r.Due),
                                        date(r.EstComplDate), r.Description, parentId});
            taskJournal.run({id, user, QStringLiteral("Title: %1\r\nStatus: Incomplete\r\n").arg(r.Title)});
            newId.insert(n, id);
        }
    }
    // A second pass, because a predecessor may come later in store order than the node that names
    // it.
    for (controls::NodeId n = store.firstNode(); n != controls::NoNode; n = store.nextNode(n))
        for (controls::NodeId p : store.record(n).Preds)
            link.run({newId.value(n), newId.value(p)});
    tx.commit();
}

} // namespace

int main(int argc, char** argv) {
    BenchEnvironment environment;
    VorrelApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times the scratchpad's copy, template and creation."));
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Runs of each measurement (5)."), QStringLiteral("R"),
                                        QStringLiteral("5"));
    const QCommandLineOption tasksOption(QStringLiteral("tasks"),
                                         QStringLiteral("Tasks of the project (5000)."), QStringLiteral("N"),
                                         QStringLiteral("5000"));
    const QCommandLineOption projectsOption(QStringLiteral("projects"),
                                            QStringLiteral("Sub-projects of the project (500)."),
                                            QStringLiteral("N"), QStringLiteral("500"));
    const QCommandLineOption linksOption(QStringLiteral("links"),
                                         QStringLiteral("Links between its tasks (5000)."),
                                         QStringLiteral("N"), QStringLiteral("5000"));
    parser.addOptions({runsOption, tasksOption, projectsOption, linksOption});
    parser.process(app);
    // At least one run; a value that is not a number reads as 0 and becomes 1.
    const int runs = std::max(1, parser.value(runsOption).toInt());

    QTemporaryDir work;
    // Points the program folder at the temporary folder, so DataModuleCreate works on a database
    // there with the bench login.
    const os::ScopedEnvironment programEnvironment({.login = kBenchLogin, .programFolder = work.path()});
    // Dialogs are scripted, so their texts are recorded and checked after the runs.
    controls::Dialogs::setScripted(true);
    AppContext context;
    Tdm1& dm = context.data();
    DialogHost host;
    host.watch(dm);
    if (!dm.DataModuleCreate()) {
        std::fprintf(stderr, "no database in %s\n", qPrintable(work.path()));
        return 1;
    }
    // Drops texts shown during start-up, so that only boxes shown during the runs fail the check
    // further down.
    controls::Dialogs::clearShown();
    // The bench login's user ID, written into the journal rows by the inserts.
    dm.CurrentUserID =
        dm.EDBDatabase1.scalar(QStringLiteral("SELECT ID FROM Users WHERE Username = ?"), {kBenchLogin})
            .toLongLong();
    engine::Database& db = dm.EDBDatabase1;

    Generated g;
    try {
        // Sub-projects and tasks are kept at 1 or more, since tasks are spread with a modulo over
        // projects and links are drawn from the tasks; links may be 0.
        g = generate(db, std::max(1, parser.value(projectsOption).toInt()),
                     std::max(1, parser.value(tasksOption).toInt()),
                     std::max(0, parser.value(linksOption).toInt()));
    } catch (const engine::EngineError& e) {
        std::fprintf(stderr, "cannot fill the database: %s\n", qPrintable(e.message()));
        return 1;
    }

    Measure read{"plain read of the same rows"};
    Measure copyPlan{"copy into the plan (no window)"};
    Measure copyWindow{"copy into the scratchpad, shown and painted"};
    Measure save{"Save as Template"};
    Measure load{"Load Template"};
    Measure insert{"plain insert of the same rows + journal rows"};
    Measure insertFresh{"the same, through the session's statements"};
    Measure create{"Create New Project"};
    quint64 sink = 0;
    int nodes = 0, planLinks = 0;
    qint64 templateBytes = 0;
    // One window, reused by every run, with a fixed size so that each paint covers the same area.
    TScratchPad pad(context);
    pad.resize(660, 420);
    try {
        // slot sends the warm-up's timings into scrap, which is discarded each time round.
        for (int r = -1; r < runs; ++r) { // run -1 warms up and is not counted
            Measure scrap{"warm-up"};
            auto slot = [&](Measure& m) -> Measure& { return r < 0 ? scrap : m; };

            timed(slot(read), [&] { plainRead(db, g, sink); });

            // A new store each run, so every copy starts from an empty plan.
            ScratchTreeStore store(1);
            timed(slot(copyPlan), [&] {
                CopyProjectBranch(db, store, qint32(g.root), controls::NoNode);
                LoadProjectLinks(db, store);
            });
            // Overwritten by every run; the report shows the last run's counts.
            nodes = store.nodeCount();
            planLinks = 0;
            for (controls::NodeId n = store.firstNode(); n != controls::NoNode; n = store.nextNode(n))
                planLinks += int(store.record(n).Preds.size());

            // The timing includes waiting up to 5000 ms for the window to be exposed, then
            // handling events and a synchronous repaint.
            timed(slot(copyWindow), [&] {
                pad.CopyProjectToScratchpad(g.root);
                waitExposed(pad, 5000);
                processEvents();
                pad.repaint();
            });
            // Closed so the next run opens the window again.
            pad.close();
            processEvents();

            timed(slot(save), [&] {
                NumberScratchTasks(store);
                const QByteArray data = WriteTemplateData(ScratchToTemplate(store));
                templateBytes = data.size();
                StoreTemplate(dm, QStringLiteral("Bench"), data);
            });
            ScratchTreeStore loaded(1);
            // .value() throws std::bad_optional_access when no template is found, which is caught
            // further down. A non-empty parse error is raised as an EngineError.
            timed(slot(load), [&] {
                std::vector<TemplateNode> roots;
                const QString error =
                    ReadTemplateData(LoadTemplateData(dm, QStringLiteral("Bench")).value(), roots);
                if (!error.isEmpty())
                    throw engine::EngineError(0, error);
                LoadScratchTree(loaded, roots);
            });
            // Stops the run when the round trip through the template does not give back the same
            // number of nodes.
            if (loaded.nodeCount() != nodes)
                throw engine::EngineError(
                    0,
                    QStringLiteral("the template loaded %1 nodes of %2").arg(loaded.nodeCount()).arg(nodes));

            // plainInsert commits its rows, so each run adds another copy of the plan to the
            // tables.
            timed(slot(insert), [&] { plainInsert(db, loaded, dm.CurrentUserID, false); });
            timed(slot(insertFresh), [&] { plainInsert(db, loaded, dm.CurrentUserID, true); });
            timed(slot(create), [&] { CreateNewProject(dm, loaded); });
        }
    } catch (const engine::EngineError& e) {
        std::fprintf(stderr, "database error %d during the runs: %s\n", e.code(), qPrintable(e.message()));
        return 1;
    } catch (const std::bad_optional_access&) {
        std::fprintf(stderr, "the template was not stored\n");
        return 1;
    }
    if (!controls::Dialogs::shownTexts().isEmpty()) {
        std::fprintf(stderr, "boxes shown during the runs: %s\n",
                     qPrintable(controls::Dialogs::shownTexts().join(QStringLiteral(" | "))));
        return 1;
    }

    // Medians of the plain read and the plain prepared insert, which the other measurements are
    // divided by.
    const double base = medianMs(read.ns), baseCpu = medianMs(read.cpu);
    const double insertBase = medianMs(insert.ns), insertCpu = medianMs(insert.cpu);
    std::printf("Vorrel scratchpad benchmark\n");
    std::printf("  project    %lld projects, %lld tasks, %d links (%d nodes and %d links in the plan)\n",
                static_cast<long long>(g.projects.size()), static_cast<long long>(g.tasks.size()), g.links,
                nodes, planLinks);
    std::printf("  template   %lld bytes\n", static_cast<long long>(templateBytes));
    std::printf("  runs       %d of each after one warm-up, median elapsed (processor) time\n\n", runs);
    // Divides medians, elapsed and processor time apart, and marks a line when its elapsed ratio
    // is above 3.
    auto line = [](const Measure& m, double against, double againstCpu) {
        std::printf("  %-46s %9.1f ms (%7.1f)  ratio %5.2f (%5.2f)%s\n", m.name, medianMs(m.ns),
                    medianMs(m.cpu), medianMs(m.ns) / against, medianMs(m.cpu) / againstCpu,
                    medianMs(m.ns) / against > 3.0 ? "  above 3x" : "");
    };
    std::printf("  %-46s %9.1f ms (%7.1f)\n", read.name, base, baseCpu);
    line(copyPlan, base, baseCpu);
    line(copyWindow, base, baseCpu);
    line(save, base, baseCpu);
    line(load, base, baseCpu);
    std::printf("  %-46s %9.1f ms (%7.1f)\n", insert.name, insertBase, insertCpu);
    line(create, insertBase, insertCpu);
    // The creation compared with the per-row statements, printed for reference only and not part
    // of the goal.
    std::printf("  against %-38s %9.1f ms (%7.1f)  ratio %5.2f (%5.2f)\n", insertFresh.name,
                medianMs(insertFresh.ns), medianMs(insertFresh.cpu),
                medianMs(create.ns) / medianMs(insertFresh.ns),
                medianMs(create.cpu) / medianMs(insertFresh.cpu));
    // Printing the sink keeps the reads' values in use.
    std::printf("RESULT read_ms=%.1f copy_ratio=%.2f copy_window_ratio=%.2f save_ratio=%.2f load_ratio=%.2f "
                "insert_ms=%.1f create_ratio=%.2f sink=%llu\n",
                base, medianMs(copyPlan.ns) / base, medianMs(copyWindow.ns) / base, medianMs(save.ns) / base,
                medianMs(load.ns) / base, insertBase, medianMs(create.ns) / insertBase,
                static_cast<unsigned long long>(sink % 10));
    // The goal: copy, window copy, save and load each at most 3x the plain read, and the creation
    // at most 3x the prepared plain insert.
    const bool met = medianMs(copyPlan.ns) / base <= 3 && medianMs(copyWindow.ns) / base <= 3 &&
                     medianMs(save.ns) / base <= 3 && medianMs(load.ns) / base <= 3 &&
                     medianMs(create.ns) / insertBase <= 3;
    std::printf("%s\n", met ? "all goals met" : "some goals missed");
    return met ? 0 : 1;
}
