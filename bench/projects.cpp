// Times the projects window with every status checked against a plain read of the statement its
// tree is built from, in the same run: the tree build alone (FormShow: the query and the tree), and
// the window opened (shown, laid out and painted, which builds the tree again), then hidden. Runs
// alternate with the plain reads, so a busy machine slows both.

#include "AppStart.h"
#include "VorrelApplication.h"
#include "controls/CheckComboBox.h"
#include "frmProjects/frmProjects.h"

#include "BenchWindow.h"
#include "records/Tables.h"

#include <functional>

namespace {

struct Measure {
    const char* name;
    QList<qint64> plainNs, ownNs, ownCpuNs;
    QList<double> ratios; // per run, each against the plain read just before it
};

} // namespace

int main(int argc, char** argv) {
    BenchStart start(
        argc, argv,
        {.description = QStringLiteral("Times the projects window's tree with every status checked."),
         .defaultRuns = 7,
         .onCopy = false});
    if (!start.ready())
        return start.exitCode();
    const BenchArgs& args = start.given();

    auto driver = startBenchWindow(args.programFolder);
    if (!driver->m)
        return 1;
    // Made, hidden, with the main window.
    auto* found = qobject_cast<TProjectForm*>(MainWindowDriver::topLevel(QStringLiteral("ProjectForm")));
    if (!found) {
        std::fprintf(stderr, "no projects window\n");
        return 1;
    }
    TProjectForm& form = *found;
    form.StatusSelection->setAllChecked(true);
    const QString sql = form.QueryText(form.StatusSelection->checkedItems());

    Measure build{"tree build (FormShow)", {}, {}, {}, {}};
    Measure open{"window opened", {}, {}, {}, {}};
    qint64 rows = 0;
    int columns = 0, nodes = 0;
    quint64 sink = 0;
    try {
        engine::Database plainDb(records::catalog(), QStringLiteral("bench-plain-projects"));
        plainDb.open(args.dataFolder);
        auto plain = [&] {
            QElapsedTimer t;
            t.start();
            rows = readEveryValue(plainDb, sql, sink, &columns);
            return t.nsecsElapsed();
        };
        auto measure = [&](Measure& m, const std::function<void()>& own) {
            for (int r = 0; r < args.runs; ++r) {
                const qint64 p = plain();
                processEvents();
                const qint64 cpu = cpuNs();
                QElapsedTimer t;
                t.start();
                own();
                const qint64 o = t.nsecsElapsed();
                m.ownCpuNs << cpuNs() - cpu;
                m.plainNs << p;
                m.ownNs << o;
                m.ratios << double(o) / double(p);
            }
        };
        auto showForm = [&] {
            form.show();
            processEvents();
            form.repaint();
            form.hide();
        };
        // Brings the file into the system's cache, and creates the window's parts, before timing.
        plain();
        showForm();
        measure(build, [&] { form.FormShow(); });
        measure(open, showForm);
        nodes = form.ProjectStore->nodeCount();
    } catch (const engine::EngineError& e) {
        std::fprintf(stderr, "database error %d: %s\n", e.code(), qPrintable(e.message()));
        return 1;
    }
    const QStringList messages = controls::Dialogs::shownTexts();
    driver.reset();

    std::printf("Vorrel projects window benchmark\n");
    std::printf("  database   %s\n", qPrintable(records::databasePath(args.dataFolder)));
    std::printf("  data       %lld projects listed (%d columns), %d nodes in the tree\n", rows, columns,
                nodes);
    std::printf("  statement  %s\n", qPrintable(sql));
    std::printf("  runs       %d per measurement, each after its own plain read\n", args.runs);
    for (const QString& text : messages)
        std::printf("  message    %s\n", qPrintable(text.simplified()));
    std::printf("\n  %-24s %10s %10s %10s %10s %10s\n", "measurement", "plain ms", "own ms", "own cpu",
                "ratio", "best ratio");
    for (const Measure* m : {&build, &open})
        std::printf("  %-24s %10.2f %10.2f %10.2f %10.2f %10.2f\n", m->name, medianMs(m->plainNs),
                    medianMs(m->ownNs), medianMs(m->ownCpuNs), medianOf(m->ratios),
                    *std::min_element(m->ratios.cbegin(), m->ratios.cend()));
    std::printf("\n  ratio: median of the per-run ratios; plain: the window's statement through Qt SQL on a\n"
                "  connection of its own, every value read; goal ratio <= 2.0 for both\n\n");
    const double worst = std::max(medianOf(build.ratios), medianOf(open.ratios));
    std::printf("RESULT projects=%lld build_ratio=%.4f open_ratio=%.4f\n", rows, medianOf(build.ratios),
                medianOf(open.ratios));
    std::printf("%s\n", worst <= 2.0 ? "goal met" : "goal MISSED");
    return worst <= 2.0 ? 0 : 1;
}
