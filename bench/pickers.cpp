// Times the filter pickers against a plain read of the rows they are filled from, in the same run:
// the project picker built and shown (with no project checked, and with every tenth one checked),
// and the user picker filled. Runs alternate with the plain reads, so a busy machine slows both.

#include "AppStart.h"
#include "VorrelApplication.h"
#include "controls/Dialogs.h"
#include "engine/Database.h"
#include "frmProjectPicker/frmProjectPicker.h"
#include "frmSplash/frmSplash.h"
#include "frmUserPicker/frmUserPicker.h"
#include "os/Os.h"

#include "BenchWindow.h"
#include "records/Tables.h"
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

// The baseline: one statement on a connection of its own, every value of every row read.
class PlainRead {
  public:
    // Gives the baseline an engine::Database of its own, named "bench-plain-" plus the given name,
    // so its statement runs apart from the window's connection; the two instances below differ
    // only by that name and their statement.
    PlainRead(const QString& dataFolder, const QString& name, QString sql)
        : m_db(records::catalog(), QStringLiteral("bench-plain-") + name), m_sql(std::move(sql)) {
        // Opens the same data folder the main window reads, so both sides read the same file.
        m_db.open(dataFolder);
    }
    // Using the accumulated sink gives the values read an observable effect.
    ~PlainRead() {
        // Keeps the reads from being optimised away.
        if (m_sink == 42)
            std::printf(" ");
    }
    // Times one read of the whole result. readEveryValue returns the row count, sets the column
    // count and folds each value into m_sink. rows and columns are overwritten by every call, so
    // they always describe the latest read.
    qint64 run() {
        QElapsedTimer t;
        t.start();
        rows = readEveryValue(m_db, m_sql, m_sink, &columns);
        return t.nsecsElapsed();
    }
    // Read by main after the measurements, since the PlainRead objects end with the try block.
    qint64 rows = 0;
    int columns = 0;

  private:
    engine::Database m_db;
    QString m_sql;
    quint64 m_sink = 0;
};

// The three lists grow together, one entry per run, so index r of each belongs to the same run.
struct Measure {
    QString name;
    QList<qint64> plainNs, ownNs;
    QList<double> ratios; // per run, each against the plain read just before it
};

// Each run reads the plain rows first, then times own. The ratio of that pair is taken, so a
// machine slowed during one run slows both sides of it. Example: plain 4 ms and own 6 ms give a
// ratio of 1.5.
Measure measure(const QString& name, int runs, PlainRead& plain, const std::function<void()>& own) {
    Measure m{name, {}, {}, {}};
    for (int r = 0; r < runs; ++r) {
        const qint64 p = plain.run();
        // Pending events, such as paints left from the previous run, are handled here so they are
        // not charged to own.
        processEvents();
        QElapsedTimer t;
        t.start();
        own();
        const qint64 o = t.nsecsElapsed();
        m.plainNs << p;
        m.ownNs << o;
        m.ratios << static_cast<double>(o) / static_cast<double>(p);
    }
    return m;
}

} // namespace

int main(int argc, char** argv) {
    BenchStart start(argc, argv,
                     {.description = QStringLiteral("Times the filter pickers of the main window."),
                      .defaultRuns = 7,
                      .onCopy = false});
    // When BenchStart is not ready, its exit code is returned and nothing is timed.
    if (!start.ready())
        return start.exitCode();
    const BenchArgs& args = start.given();
    const QString folder = args.programFolder;
    const QString dataFolder = args.dataFolder;
    const int runs = args.runs;

    auto driver = startBenchWindow(folder);
    if (!driver->m)
        return 1;
    // The filter bar's pickers, made with the main window.
    auto* projectPickerFound = driver->m->findChild<TProjectPicker*>();
    auto* userPickerFound = driver->m->findChild<TUserPicker*>();
    // The pickers are looked up by type, and findChild returns the first match; without both the
    // benchmark cannot run.
    if (!projectPickerFound || !userPickerFound) {
        std::fprintf(stderr, "the main window has no pickers\n");
        return 1;
    }
    TProjectPicker& projectPicker = *projectPickerFound;
    TUserPicker& userPicker = *userPickerFound;

    // Optional because each Measure is made only inside the try block. The catch returns, so all
    // three are set when they are dereferenced below.
    std::optional<Measure> none, tenth, users;
    // Copied out of the try block, whose PlainRead objects are gone by the time the report is
    // printed.
    qint64 projectRows = 0, userRows = 0, nodes = 0;
    int projectColumns = 0, userColumns = 0;
    try {
        // The baseline reads the picker's own statement text, built for the program's database.
        PlainRead plainProjects(dataFolder, QStringLiteral("projects"),
                                TProjectPicker::QueryText(driver->dm().EDBDatabase1));
        PlainRead plainUsers(dataFolder, QStringLiteral("users"),
                             QStringLiteral("SELECT ID, DisplayName, Username FROM Users ORDER BY ") +
                                 driver->dm().EDBDatabase1.textOrder(QStringLiteral("DisplayName")));
        // Brings the file into the system's cache before anything is timed.
        plainProjects.run();
        // The results of these warm-up reads are not kept.
        plainUsers.run();

        // Keeps the IDs divisible by ten, which is one in ten rows only when the IDs have no gaps.
        // Example: IDs 1 to 95 give 10, 20, …, 90, which is nine IDs.
        QList<qint64> everyTenth;
        driver->dm().EDBDatabase1.select(QStringLiteral("SELECT ID FROM Projects WHERE ID % 10 = 0"), {},
                                         [&](const QSqlQuery& q) { everyTenth << q.value(0).toLongLong(); });
        // Built, shown and painted, then hidden again as Ok or Esc would.
        auto showPicker = [&](const QList<qint64>& filter) {
            // fill, show, processEvents to lay out, then a synchronous repaint, so painting falls
            // inside the timed call.
            projectPicker.fill(filter);
            projectPicker.show();
            processEvents();
            projectPicker.repaint();
            projectPicker.hide();
        };
        // Untimed, so that creating the window is kept out of the first measured run.
        showPicker({}); // the first showing creates the window
        none = measure(QStringLiteral("project picker, none checked"), runs, plainProjects,
                       [&] { showPicker({}); });
        tenth = measure(QStringLiteral("project picker, 1/10 checked"), runs, plainProjects,
                        [&] { showPicker(everyTenth); });
        // The user picker is only filled with the current user checked, not shown.
        users = measure(QStringLiteral("user picker fill"), runs, plainUsers,
                        [&] { userPicker.fill({driver->dm().CurrentUserID}); });
        projectRows = plainProjects.rows;
        projectColumns = plainProjects.columns;
        userRows = plainUsers.rows;
        userColumns = plainUsers.columns;
        const auto* tree = projectPicker.findChild<QTreeView*>(QStringLiteral("ProjectTree"));
        // Counts the nodes at every depth by adding each parent's row count and recursing into
        // column 0. Example: 2 top rows with 3 children each give 2 + 3 + 3 = 8.
        std::function<qint64(const QModelIndex&)> count = [&](const QModelIndex& parent) {
            qint64 n = tree->model()->rowCount(parent);
            for (int r = 0; r < tree->model()->rowCount(parent); ++r)
                n += count(tree->model()->index(r, 0, parent));
            return n;
        };
        nodes = count({});
    } catch (const engine::EngineError& e) {
        std::fprintf(stderr, "database error %d: %s\n", e.code(), qPrintable(e.message()));
        return 1;
    }
    // Collected before the window is destroyed, so the texts of any boxes shown during the runs
    // are printed.
    const QStringList messages = controls::Dialogs::shownTexts();
    driver.reset();

    std::printf("Vorrel filter picker benchmark\n");
    std::printf("  database   %s\n", qPrintable(records::databasePath(dataFolder)));
    std::printf("  data       %lld projects listed (%d columns), %lld nodes in the picker; %lld users\n",
                projectRows, projectColumns, nodes, userRows);
    std::printf("  runs       %d per measurement, each after its own plain read\n", runs);
    for (const QString& text : messages)
        std::printf("  message    %s\n", qPrintable(text.simplified()));
    std::printf("\n  %-30s %12s %12s %12s %12s\n", "measurement", "plain ms", "own ms", "ratio",
                "best ratio");
    for (const Measure* m : {&*none, &*tenth, &*users}) {
        // The best ratio is the lowest of the per-run ratios.
        const double best = *std::min_element(m->ratios.cbegin(), m->ratios.cend());
        std::printf("  %-30s %12.2f %12.2f %12.2f %12.2f\n", qPrintable(m->name), medianMs(m->plainNs),
                    medianMs(m->ownNs), medianOf(m->ratios), best);
    }
    std::printf("\n  ratio: median of the per-run ratios; plain: the picker's statement through Qt SQL,\n"
                "  every value read (%d columns for users)\n",
                userColumns);
    std::printf("  project picker: filled, shown, laid out and painted, then hidden; goal ratio <= 2.0\n\n");
    // Only the two project-picker medians decide the goal; the user picker's ratio is printed but
    // not judged.
    const double worst = std::max(medianOf(none->ratios), medianOf(tenth->ratios));
    std::printf("RESULT projects=%lld none_ratio=%.4f tenth_ratio=%.4f users=%lld user_ratio=%.4f\n",
                projectRows, medianOf(none->ratios), medianOf(tenth->ratios), userRows,
                medianOf(users->ratios));
    std::printf("%s\n", worst <= 2.0 ? "goal met" : "goal MISSED");
    // Exits with 0 when the worse median ratio is at most 2.0, else 1.
    return worst <= 2.0 ? 0 : 1;
}
