// Times the main window's task list load in both views against the cheapest possible read of the
// same rows, and reports peak memory. The ratio to the plain read is what matters: it does not
// depend on the machine, and its growth with the number of tasks shows how the load scales.

#include "dm/TaskList.h"
#include "AppStart.h"
#include "VorrelApplication.h"
#include "controls/Dialogs.h"
#include "engine/Database.h"
#include "frmSplash/frmSplash.h"
#include "os/Os.h"

#include "BenchWindow.h"
#include "records/Tables.h"
#include <QAbstractItemModel>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace {

// The window's own task query with no filters, so the baseline reads exactly the rows it loads.
QString taskListSql() {
    return TaskQueryText(TaskFilters{});
}

double peakMB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0; // kilobytes on Linux
}

double currentMB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return 0;
    return static_cast<double>(fields[1].toLongLong()) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

// The baseline: the task list query on a connection of its own, every value of every row read.
// Its runs alternate with the window's, so a busy machine slows both alike.
class RawRead {
  public:
    explicit RawRead(const QString& dataFolder)
        : m_db(records::catalog(), QStringLiteral("bench-raw")), m_sql(taskListSql()) {
        m_db.open(dataFolder);
        tasks = m_db.scalar(QStringLiteral("SELECT count(*) FROM Tasks")).toLongLong();
        projects = m_db.scalar(QStringLiteral("SELECT count(*) FROM Projects")).toLongLong();
        links = m_db.scalar(QStringLiteral("SELECT count(*) FROM Predecessors")).toLongLong();
    }
    ~RawRead() {
        // Keeps the reads from being optimised away.
        if (m_sink == 42)
            std::printf(" ");
    }

    void run() {
        const qint64 cpu0 = cpuNs();
        QElapsedTimer t;
        t.start();
        int n = 0;
        const qint64 count = readEveryValue(m_db, m_sql, m_sink, &n);
        bestNs = std::min(bestNs, t.nsecsElapsed());
        allNs << t.nsecsElapsed();
        bestCpuNs = std::min(bestCpuNs, cpuNs() - cpu0);
        ++runs;
        rows = count;
        columns = n;
    }

    qint64 bestNs = std::numeric_limits<qint64>::max();
    qint64 bestCpuNs = std::numeric_limits<qint64>::max();
    QList<qint64> allNs;
    int runs = 0;
    qint64 rows = 0;
    int columns = 0;
    qint64 tasks = 0, projects = 0, links = 0;

  private:
    engine::Database m_db;
    QString m_sql;
    quint64 m_sink = 0;
};

QTreeView* taskTree(const MainWindowDriver& driver) {
    return driver.tree;
}

qint64 countRows(const QAbstractItemModel* model, const QModelIndex& parent = {}) {
    const int n = model->rowCount(parent);
    qint64 total = n;
    for (int r = 0; r < n; ++r)
        total += countRows(model, model->index(r, 0, parent));
    return total;
}

// Counts paints of the task tree so the report can show that the timed runs really paint.
class PaintCounter : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    qint64 paints = 0;
};

struct ViewResult {
    QString name;
    qint64 callNs = std::numeric_limits<qint64>::max();  // Ctrl+R until the list is loaded
    qint64 shownNs = std::numeric_limits<qint64>::max(); // ... plus the events it posts and a repaint
    qint64 callCpuNs = std::numeric_limits<qint64>::max();
    qint64 shownCpuNs = std::numeric_limits<qint64>::max();
    QList<qint64> allCallNs, allShownNs;
    qint64 topRows = 0, allRows = 0;
    double paintsPerRun = 0;
    bool failed = false; // a click or Ctrl+R that loaded no list
};

ViewResult timeView(const MainWindowDriver& driver, int tab, int runs, PaintCounter& paints, RawRead& raw) {
    ViewResult out;
    QWidget& main = *driver.m;
    out.name = driver.find<QTabBar>("TabControl1")->tabText(tab);
    // The view opened by a click on its tab, outside the timing.
    if (!driver.loadView(tab))
        out.failed = true;
    processEvents();
    const qint64 paintsBefore = paints.paints;
    for (int r = 0; r < runs; ++r) {
        raw.run();
        // Whatever an earlier step left queued is handled outside the timing.
        processEvents();
        const qint64 cpu0 = cpuNs();
        QElapsedTimer t;
        t.start();
        if (!driver.refresh())
            out.failed = true;
        const qint64 call = t.nsecsElapsed();
        const qint64 callCpu = cpuNs() - cpu0;
        processEvents();
        // The list is only loaded for the user once it is on the screen; a synchronous repaint
        // makes that cost part of every run instead of depending on when the platform paints.
        main.repaint();
        const qint64 shown = t.nsecsElapsed();
        const qint64 shownCpu = cpuNs() - cpu0;
        out.callNs = std::min(out.callNs, call);
        out.shownNs = std::min(out.shownNs, shown);
        out.allCallNs << call;
        out.allShownNs << shown;
        out.callCpuNs = std::min(out.callCpuNs, callCpu);
        out.shownCpuNs = std::min(out.shownCpuNs, shownCpu);
    }
    out.paintsPerRun = static_cast<double>(paints.paints - paintsBefore) / runs;
    if (QTreeView* tree = taskTree(driver); tree && tree->model()) {
        out.topRows = tree->model()->rowCount();
        out.allRows = countRows(tree->model());
    }
    return out;
}

void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        processEvents();
        QThread::msleep(5);
    }
}

} // namespace

int main(int argc, char** argv) {
    BenchStart start(argc, argv,
                     {.description = QStringLiteral("Times the task list load of the main window."),
                      .defaultRuns = 5,
                      .onCopy = false});
    if (!start.ready())
        return start.exitCode();
    const BenchArgs& args = start.given();
    const QString folder = args.programFolder;
    const QString dataFolder = args.dataFolder;
    const int runs = args.runs;

    std::optional<RawRead> rawRead;
    try {
        rawRead.emplace(dataFolder);
        // Brings the file into the system's cache before anything is timed.
        rawRead->run();
    } catch (const engine::EngineError& e) {
        std::fprintf(stderr, "raw read failed: %s\n", qPrintable(e.message()));
        return 1;
    }
    RawRead& raw = *rawRead;

    QElapsedTimer startTimer;
    startTimer.start();
    // Every filter list empty: every task.
    auto driver = startBenchWindow(folder, {.settings = kEveryTask});
    if (!driver->m)
        return 1;
    QMainWindow& main = *driver->m;
    const bool exposed = waitExposed(main, 5000);
    const double startMs = ms(startTimer.nsecsElapsed());
    // Whatever the window does on its first show (a first load, delayed layouts) ends before timing.
    settle(200);

    PaintCounter paints;
    if (QTreeView* tree = taskTree(*driver))
        tree->viewport()->installEventFilter(&paints);

    const double rssBefore = currentMB();
    const double peakBefore = peakMB();
    ViewResult todo, project;
    try {
        todo = timeView(*driver, 0, runs, paints, raw);
        project = timeView(*driver, 1, runs, paints, raw);
    } catch (const engine::EngineError& e) {
        std::fprintf(stderr, "database error %d during the runs: %s\n", e.code(), qPrintable(e.message()));
        return 1;
    }
    const double rssAfter = currentMB();
    const double peakAfter = peakMB();

    const QStringList messages = controls::Dialogs::shownTexts();
    if (QTreeView* tree = taskTree(*driver))
        tree->viewport()->removeEventFilter(&paints);
    driver.reset();

    auto ratio = [&](qint64 ns) { return static_cast<double>(ns) / static_cast<double>(raw.bestNs); };
    auto cpuRatio = [&](qint64 ns) { return static_cast<double>(ns) / static_cast<double>(raw.bestCpuNs); };
    std::printf("Vorrel task list benchmark\n");
    std::printf("  database   %s\n", qPrintable(records::databasePath(dataFolder)));
    std::printf("  data       %lld tasks, %lld projects, %lld predecessor links\n", raw.tasks, raw.projects,
                raw.links);
    std::printf("  runs       best of %d per view; plain read best of %d, alternating with the loads\n", runs,
                raw.runs);
    std::printf("  platform   %s%s\n", qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM")),
                exposed ? "" : " (the window was never exposed!)");
    std::printf("  start      %.0f ms to a shown, active main window with its list loaded\n", startMs);
    std::printf("  filters    every list empty in the settings file (every task)\n");
    for (const QString& text : messages)
        std::printf("  message    %s\n", qPrintable(text.simplified()));
    std::printf("\n");
    std::printf("  %-28s %9s %8s %9s %9s %8s %14s %7s\n", "measurement", "best ms", "ratio", "median",
                "cpu ms", "ratio", "rows", "paints");
    std::printf("  %-28s %9.2f %8.2f %9.2f %9.2f %8.2f %14lld %7s\n",
                qPrintable(QStringLiteral("plain read (%1 columns)").arg(raw.columns)), ms(raw.bestNs), 1.0,
                medianMs(raw.allNs), ms(raw.bestCpuNs), 1.0, raw.rows, "-");
    for (const ViewResult* v : {&todo, &project}) {
        if (v->failed)
            std::printf("  %s: a click on the tab or Ctrl+R loaded no list!\n", qPrintable(v->name));
        std::printf("  %-28s %9.2f %8.2f %9.2f %9.2f %8.2f %14s %7s\n",
                    qPrintable(v->name + QStringLiteral(" Ctrl+R")), ms(v->callNs), ratio(v->callNs),
                    medianMs(v->allCallNs), ms(v->callCpuNs), cpuRatio(v->callCpuNs), "", "");
        std::printf("  %-28s %9.2f %8.2f %9.2f %9.2f %8.2f %14s %7.1f\n",
                    qPrintable(v->name + QStringLiteral(" shown")), ms(v->shownNs), ratio(v->shownNs),
                    medianMs(v->allShownNs), ms(v->shownCpuNs), cpuRatio(v->shownCpuNs),
                    qPrintable(QStringLiteral("%1/%2").arg(v->topRows).arg(v->allRows)), v->paintsPerRun);
    }
    std::printf("\n  ratio: best to best; cpu: processor time of the process\n");
    std::printf("  Ctrl+R: the key until the list is loaded; shown: that, the events it posts and a repaint "
                "of the window\n");
    std::printf("  rows: top-level/all nodes in the task tree after the runs; paints: of the tree per run\n");
    std::printf(
        "  memory     before the loads %.1f MB resident (peak so far %.1f MB); after %.1f MB resident\n",
        rssBefore, peakBefore, rssAfter);
    std::printf("  peak       %.1f MB (ru_maxrss)\n\n", peakAfter);
    // One line for scripts; the ratios are those of "shown".
    std::printf(
        "RESULT tasks=%lld raw_ms=%.3f todo_ms=%.3f todo_ratio=%.4f project_ms=%.3f project_ratio=%.4f "
        "todo_cpu_ratio=%.4f project_cpu_ratio=%.4f peak_mb=%.1f\n",
        raw.tasks, ms(raw.bestNs), ms(todo.shownNs), ratio(todo.shownNs), ms(project.shownNs),
        ratio(project.shownNs), cpuRatio(todo.shownCpuNs), cpuRatio(project.shownCpuNs), peakAfter);
    return 0;
}
