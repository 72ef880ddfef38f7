// Times the task commands of the main window on a large database, loaded in the Project View:
// Insert Task with the post of the new task, Delete Task, and a drop of a task onto a project.
// Each is compared with a single post of a task edit with its journal row in the same window and
// run: a command costs that post plus its own work on the tree, which must stay small however
// many nodes the tree holds (no reload, no sort, no walk over the whole tree).
//
// The database is copied into a temporary folder first: the commands change it.

#include "AppStart.h"
#include "VorrelApplication.h"
#include "controls/Dialogs.h"
#include "engine/Database.h"
#include "frmSplash/frmSplash.h"
#include "os/Os.h"

#include "BenchWindow.h"
#include "records/Tables.h"
#include <QAction>
#include <QCommandLineParser>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMimeData>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include <time.h>

using controls::NodeId;
using controls::NoNode;

namespace {

struct Measure {
    const char* name;
    QList<qint64> ns;
    QList<qint64> cpu;
    int failed = 0;
};

// The command, the events it posts, and a repaint of the window: until the user sees the result.
void timed(QWidget& main, Measure& m, const std::function<bool()>& op) {
    processEvents();
    const qint64 cpu0 = cpuNs();
    QElapsedTimer t;
    t.start();
    const bool ok = op();
    processEvents();
    main.repaint();
    m.ns << t.nsecsElapsed();
    m.cpu << cpuNs() - cpu0;
    if (!ok)
        ++m.failed;
}

} // namespace

int main(int argc, char** argv) {
    BenchStart start(argc, argv,
                     {.description = QStringLiteral(
                          "Times Insert Task, Delete Task and a drop against a single post of a task edit."),
                      .defaultRuns = 15,
                      .onCopy = true});
    if (!start.ready())
        return start.exitCode();
    const BenchArgs& args = start.given();
    const BenchArgs& copy = start.work();
    const int runs = args.runs;
    const QString folder = copy.programFolder;

    // Every task, in the Project View.
    auto driver = startBenchWindow(folder, {.settings = kEveryTask, .tab = 1});
    if (!driver->m)
        return 1;
    QMainWindow& main = *driver->m;
    const bool exposed = waitExposed(main, 5000);
    processEvents();
    const TaskTreeStore& store = *driver->store;
    controls::TreeGrid& tree = *driver->tree;
    const int nodesLoaded = store.nodeCount();

    // Tasks inside projects, spread over the tree, each used by one command once; drop targets are
    // top-level projects.
    QList<NodeId> tasks;
    QList<NodeId> topProjects;
    for (NodeId n = store.firstNode(); n != NoNode; n = store.nextNode(n)) {
        const NodeId parent = store.parentOf(n);
        if (store.record(n).isTask() && parent != NoNode && store.record(parent).isProject())
            tasks << n;
        else if (parent == NoNode && store.record(n).isProject())
            topProjects << n;
    }
    const int needed = 4 * runs;
    if (tasks.size() < needed || topProjects.size() < runs + 2) {
        std::fprintf(stderr, "too few tasks in projects (%lld) or top-level projects (%lld)\n",
                     static_cast<long long>(tasks.size()), static_cast<long long>(topProjects.size()));
        return 1;
    }
    const qsizetype stride = tasks.size() / needed;
    auto pick = [&](int i) { return tasks.at(i * stride); };
    // The user has clicked the node before the command: outside the timing.
    auto focus = [&](NodeId n) {
        tree.setFocusedNode(n, 0);
        processEvents();
        return tree.focusedNode() == n;
    };

    Measure post{"single post (task edit + journal row)", {}, {}};
    Measure insert{"Insert Task + post", {}, {}};
    Measure remove{"Delete Task", {}, {}};
    Measure drop{"drop (task onto a project)", {}, {}};
    engine::TableDataset& tasksTable = driver->dm().ETasks;
    try {
        for (int r = 0; r < runs; ++r) {
            // Interleaved, so that a busy machine slows all of them alike.
            if (!focus(pick(4 * r)))
                ++post.failed;
            timed(main, post, [&] {
                tasksTable.fieldByName(QStringLiteral("Title"))
                    .setValue(QStringLiteral("Bench edit %1").arg(r));
                tasksTable.post();
                return tasksTable.state() == engine::DatasetState::Browse;
            });

            if (!focus(pick(4 * r + 1)))
                ++insert.failed;
            const int before = store.nodeCount();
            timed(main, insert, [&] {
                QTest::keyClick(&tree, Qt::Key_Insert);
                tasksTable.fieldByName(QStringLiteral("Title"))
                    .setValue(QStringLiteral("Bench new %1").arg(r));
                tasksTable.post();
                return store.nodeCount() == before + 1 && tasksTable.state() == engine::DatasetState::Browse;
            });

            const NodeId doomed = pick(4 * r + 2);
            if (!focus(doomed))
                ++remove.failed;
            controls::Dialogs::pushAnswer(controls::Button::Yes);
            timed(main, remove, [&] {
                QTest::keyClick(&tree, Qt::Key_Delete, Qt::ControlModifier);
                return store.nodeCount() == before && tree.focusedNode() != NoNode;
            });

            const NodeId moved = pick(4 * r + 3);
            if (!focus(moved))
                ++drop.failed;
            // A top-level project other than the task's own, scrolled into view as the user would.
            NodeId target = topProjects.at(r + 1);
            if (target == store.parentOf(moved))
                target = topProjects.at(r + 2);
            tree.scrollTo(store.indexOf(target));
            processEvents();
            const QPoint at = tree.visualRect(store.indexOf(target)).center();
            std::unique_ptr<QMimeData> data(store.mimeData({store.indexOf(moved)}));
            timed(main, drop, [&] {
                QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(tree.viewport(), &enter);
                QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(tree.viewport(), &move);
                QDropEvent dropped(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(tree.viewport(), &dropped);
                return dropped.isAccepted() && store.parentOf(moved) == target;
            });
        }
    } catch (const engine::EngineError& e) {
        std::fprintf(stderr, "database error %d during the runs: %s\n", e.code(), qPrintable(e.message()));
        return 1;
    }
    const QStringList messages = controls::Dialogs::shownTexts();
    const qint64 tasksInDb =
        driver->dm().EDBDatabase1.scalar(QStringLiteral("SELECT count(*) FROM Tasks")).toLongLong();
    driver.reset();

    const double base = medianMs(post.ns);
    const double baseCpu = medianMs(post.cpu);
    std::printf("Vorrel task command benchmark\n");
    std::printf("  database   %s (a copy)\n", qPrintable(records::databasePath(args.dataFolder)));
    std::printf("  tree       Project View, every task: %d nodes; %lld tasks in the table afterwards\n",
                nodesLoaded, tasksInDb);
    std::printf("  runs       %d of each, interleaved; each on another task\n", runs);
    std::printf("  platform   %s%s\n", qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM")),
                exposed ? "" : " (the window was never exposed!)");
    // The confirmations of Delete Task are expected; anything else is shown.
    std::printf("  asked      \"Delete Task?\" %lld times\n",
                static_cast<long long>(messages.count(QStringLiteral("Delete Task?"))));
    for (const QString& text : messages)
        if (text != QLatin1String("Delete Task?"))
            std::printf("  message    %s\n", qPrintable(text.simplified()));
    std::printf("\n  %-40s %10s %9s %8s %10s %8s %7s\n", "measurement", "median ms", "best ms", "ratio",
                "cpu med", "ratio", "failed");
    bool met = true;
    for (const Measure* m : {&post, &insert, &remove, &drop}) {
        const double med = medianMs(m->ns);
        const double ratio = base > 0 ? med / base : 0;
        const double cpuRatio = baseCpu > 0 ? medianMs(m->cpu) / baseCpu : 0;
        std::printf("  %-40s %10.2f %9.2f %8.2f %10.2f %8.2f %7d\n", m->name, med,
                    ms(*std::min_element(m->ns.begin(), m->ns.end())), ratio, medianMs(m->cpu), cpuRatio,
                    m->failed);
        if (m != &post && (ratio > 3.0 || m->failed > 0))
            met = false;
    }
    std::printf("\n  each includes the events the command posts and a repaint of the window;\n");
    std::printf("  ratio: median to the median single post; goal <= 3.0 with no failed run: %s\n\n",
                met ? "met" : "MISSED");
    std::printf("RESULT post_ms=%.3f insert_ratio=%.3f delete_ratio=%.3f drop_ratio=%.3f failed=%d\n", base,
                base > 0 ? medianMs(insert.ns) / base : 0, base > 0 ? medianMs(remove.ns) / base : 0,
                base > 0 ? medianMs(drop.ns) / base : 0,
                insert.failed + remove.failed + drop.failed + post.failed);
    return met ? 0 : 1;
}
