// Times walking the main window's task cells with the Tab key on a large database: the To-Do View
// with every task loaded, the focus on a task's first cell, then 1,000 Tab presses, each moving to
// the next cell and opening its in-place editor there (columns 1 to 7), or going on to the first
// cell of the next task, which moves the task table and reads that task's lists. Goal: the 1,000
// cells well under a second.
//
// The database is copied into a temporary folder first: walking writes nothing, and a fault that
// did write must not change the shared data set.

#include "AppStart.h"
#include "VorrelApplication.h"

#include "BenchWindow.h"
#include "records/Tables.h"
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QTabBar>
#include <QTest>

#include <array>

using controls::NodeId;
using controls::NoNode;

namespace {

const int kCells = 1000;
const double kGoalMs = 1000;

struct Walk {
    qint64 ns = 0;
    qint64 cpu = 0;
    qint64 rowNs = 0; // the presses that entered another task
    int opened = 0;   // cells whose editor was shown with the keyboard focus after the key
    int missing = 0;  // cells of columns 1 to 7 without that
    int rows = 0;     // tasks entered
};

} // namespace

int main(int argc, char** argv) {
    BenchStart start(argc, argv,
                     {.description = QStringLiteral(
                          "Times 1,000 Tab presses across the task tree's cells, an editor opened on each."),
                      .defaultRuns = 5,
                      .onCopy = true});
    if (!start.ready())
        return start.exitCode();
    const BenchArgs& args = start.given();
    const BenchArgs& copy = start.work();

    // Every task, in the To-Do View: every node is a task.
    auto driver =
        startBenchWindow(copy.programFolder, {.settings = kEveryTask, .tab = 0, .size = QSize(1400, 800)});
    if (!driver->m)
        return 1;
    QMainWindow& main = *driver->m;
    const bool exposed = waitExposed(main, 5000);
    processEvents();
    const TaskTreeStore& store = *driver->store;
    controls::TreeGrid& tree = *driver->tree;
    const int nodes = store.nodeCount();

    std::array<QWidget*, 8> editors{};
    const char* const names[] = {"GridStatus",       "GridPriority", "GridWorking", "GridAssignedTo",
                                 "GridEstComplDate", "GridDue",      "GridProject"};
    for (int c = 1; c < 8; ++c)
        editors[c] = main.findChild<QWidget*>(QLatin1String(names[c - 1]));
    auto editorOpen = [&](int column) {
        QWidget* e = column > 0 ? editors[column] : nullptr;
        QWidget* f = QApplication::focusWidget();
        return e && e->isVisible() && (e == f || e->isAncestorOf(f));
    };

    // Each run starts on another task, spread over the list: the user has clicked its first cell.
    const int runs = args.runs;
    QList<NodeId> starts;
    const int stride = std::max(1, nodes / (runs + 1));
    int index = 0;
    for (NodeId n = store.firstNode(); n != NoNode && starts.size() < runs; n = store.nextNode(n), ++index)
        if (index % stride == stride / 2)
            starts << n;
    if (starts.size() < runs || QApplication::activeWindow() != &main) {
        std::fprintf(stderr, "too few tasks (%d) or the window never became active\n", nodes);
        return 1;
    }

    QList<Walk> walks;
    for (NodeId start : starts) {
        // Scrolled to and clicked, as the user reaches it.
        tree.scrollTo(store.indexOf(start));
        driver->click(start);
        processEvents();
        if (tree.focusedNode() != start || QApplication::focusWidget() != &tree) {
            std::fprintf(stderr, "a click did not focus the task's first cell\n");
            return 1;
        }
        Walk walk;
        NodeId row = tree.focusedNode();
        const qint64 cpu0 = cpuNs();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kCells; ++i) {
            const qint64 before = t.nsecsElapsed();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            processEvents();
            const int column = tree.focusedColumn();
            if (tree.focusedNode() != row) {
                row = tree.focusedNode();
                ++walk.rows;
                walk.rowNs += t.nsecsElapsed() - before;
            }
            if (column == 0)
                continue;
            if (editorOpen(column))
                ++walk.opened;
            else
                ++walk.missing;
        }
        main.repaint();
        walk.ns = t.nsecsElapsed();
        walk.cpu = cpuNs() - cpu0;
        walks << walk;
        // Walking changes nothing: an edit left pending is a fault, counted as a missing editor.
        if (driver->dm().ETasks.editing()) {
            ++walks.last().missing;
            driver->dm().ETasks.cancel();
        }
    }
    const QStringList messages = controls::Dialogs::shownTexts();
    driver.reset();

    QList<qint64> ns;
    QList<qint64> cpu;
    int missing = 0;
    for (const Walk& w : walks) {
        ns << w.ns;
        cpu << w.cpu;
        missing += w.missing;
    }
    const double total = medianMs(ns);
    std::printf("Vorrel in-tree editing benchmark\n");
    std::printf("  database   %s (a copy)\n", qPrintable(records::databasePath(args.dataFolder)));
    std::printf("  tree       To-Do View, every task: %d nodes\n", nodes);
    std::printf("  walk       %d Tab presses from the first cell of a task, %d runs on other tasks\n", kCells,
                runs);
    std::printf("  platform   %s%s\n", qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM")),
                exposed ? "" : " (the window was never exposed!)");
    for (const QString& text : messages)
        std::printf("  message    %s\n", qPrintable(text.simplified()));
    std::printf("\n  %4s %10s %12s %10s %8s %8s %8s %14s %14s\n", "run", "total ms", "per cell ms", "cpu ms",
                "editors", "missing", "tasks", "ms per task", "ms other cell");
    for (qsizetype i = 0; i < walks.size(); ++i) {
        const Walk& w = walks.at(i);
        const int others = kCells - w.rows;
        std::printf("  %4lld %10.1f %12.3f %10.1f %8d %8d %8d %14.3f %14.3f\n", static_cast<long long>(i + 1),
                    ms(w.ns), ms(w.ns) / kCells, ms(w.cpu), w.opened, w.missing, w.rows,
                    w.rows ? ms(w.rowNs) / w.rows : 0.0, others ? ms(w.ns - w.rowNs) / others : 0.0);
    }
    std::printf("  (ms per task: a press that entered the next task, which moves the task table and\n"
                "   reads its lists; ms other cell: a press within a task, one editor closed, one opened)\n");
    const bool met = total < kGoalMs && missing == 0 && messages.isEmpty();
    std::printf("\n  median %.1f ms for %d cells, %.3f ms per cell (cpu %.1f ms); goal < %.0f ms with every\n"
                "  editor shown and no message: %s\n\n",
                total, kCells, total / kCells, medianMs(cpu), kGoalMs, met ? "met" : "MISSED");
    std::printf("RESULT total_ms=%.3f per_cell_ms=%.4f cpu_ms=%.3f missing=%d\n", total, total / kCells,
                medianMs(cpu), missing);
    return met ? 0 : 1;
}
