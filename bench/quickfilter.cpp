// Times the quick filter on the loaded task list, key by key, in both views: each text is put in
// the box as typing would, and the time runs until the tree is painted again. Nothing is read from
// the database; the plain read of the same rows is printed beside it to show what a reload would
// cost. Goal: every keystroke within 50 ms at 100,000 tasks.

#include "BenchWindow.h"
#include "dm/TaskList.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QTabBar>
#include <QTreeView>

#include <algorithm>
#include <cstdio>

namespace {
// Narrowing, widening back to nothing, then a word with an accent typed without it.
const QStringList kTyped = {
    "t",    "th",  "the", "the ", "the l", "the lo", "the log", "the lo", "the l",
    "the ", "the", "th",  "t",    "",      "j",      "ju",      "jurg",   "",
};
} // namespace

int main(int argc, char** argv) {
    BenchStart start(argc, argv,
                     {.description = QStringLiteral("Times the quick filter key by key."),
                      .defaultRuns = 3,
                      .onCopy = false});
    if (!start.ready())
        return start.exitCode();
    const BenchArgs& args = start.given();

    auto driver = startBenchWindow(args.programFolder, {.settings = kEveryTask, .tab = 0});
    if (!driver->m)
        return 1;
    QMainWindow& window = *driver->m;
    auto* box = window.findChild<QLineEdit*>(QStringLiteral("QuickFilter"));
    auto* tabs = window.findChild<QTabBar*>(QStringLiteral("TabControl1"));
    auto* tree = window.findChild<QTreeView*>(QStringLiteral("TaskTree"));
    if (!box || !tabs || !tree) {
        std::fprintf(stderr, "the main window has no quick filter\n");
        return 1;
    }
    quint64 sink = 0;
    engine::Database plainDb(records::catalog(), QStringLiteral("bench-plain"));
    plainDb.open(args.dataFolder);
    const QString sql = TaskQueryText(TaskFilters{});

    int failures = 0;
    for (int view : {0, 1}) {
        tabs->setCurrentIndex(view);
        processEvents();
        QList<double> plain;
        std::vector<QList<double>> steps(size_t(kTyped.size()));
        QList<double> entering;
        for (int r = 0; r < args.runs; ++r) {
            QElapsedTimer t;
            // Ctrl+F: the box gets the keys, and the titles of a fresh load are folded.
            tree->setFocus();
            processEvents();
            t.start();
            box->setFocus(Qt::ShortcutFocusReason);
            entering << ms(t.nsecsElapsed());
            t.restart();
            readEveryValue(plainDb, sql, sink);
            plain << ms(t.nsecsElapsed());
            for (qsizetype i = 0; i < kTyped.size(); ++i) {
                t.restart();
                box->setText(kTyped.at(i));
                tree->viewport()->repaint();
                steps[size_t(i)] << ms(t.nsecsElapsed());
            }
        }
        std::printf("%s: plain read of every task %.1f ms (median); the box takes the keys in %.1f ms "
                    "(first run %.1f)\n",
                    view == 0 ? "To-Do View" : "Project View", medianOf(plain), medianOf(entering),
                    entering.first());
        double worst = 0;
        for (qsizetype i = 0; i < kTyped.size(); ++i) {
            const double med = medianOf(steps[size_t(i)]);
            const double max = *std::max_element(steps[size_t(i)].begin(), steps[size_t(i)].end());
            worst = std::max(worst, max);
            std::printf("  %-10s median %6.1f ms  max %6.1f ms\n",
                        qPrintable(QLatin1Char('"') + kTyped.at(i) + QLatin1Char('"')), med, max);
        }
        std::printf("  slowest keystroke %.1f ms (goal 50 ms): %s\n", worst, worst <= 50 ? "met" : "NOT met");
        failures += worst > 50;
    }
    if (sink == 42)
        std::printf(" ");
    return failures == 0 ? 0 : 3;
}
