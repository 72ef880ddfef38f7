// Times the dependency commands of the main window on a large database, with every task loaded:
// filling "Select Task" against a plain read of the same statement, and linking a task through it
// and removing the link again against a single post of a task edit with its journal row, all in
// the same window and run. A link costs one statement, the page's lists read again and the
// letters of two tasks; it must not grow with the number of tasks in the tree.
//
// The database is copied into a temporary folder first: the commands change it.

#include "AppStart.h"
#include "VorrelApplication.h"
#include "controls/Dialogs.h"
#include "dm/TaskList.h"
#include "engine/Database.h"
#include "frmSplash/frmSplash.h"
#include "frmTaskLookup/frmTaskLookup.h"
#include "os/Os.h"
#include "widgets/RowsModel.h"

#include "BenchWindow.h"
#include "records/Tables.h"
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>

namespace {

// The baseline of the lookup: its statement on a connection of its own, every value of every row
// read through Qt SQL.
class PlainRead {
  public:
    PlainRead(const QString& dataFolder, const QString& sqlOf, const QString& connection)
        : m_db(records::catalog(), connection), m_sqlOf(sqlOf) {
        m_db.open(dataFolder);
    }
    ~PlainRead() {
        if (m_sink == 42)
            std::printf(" ");
    }
    engine::Database& database() { return m_db; }
    void setSql(const QString& sql) { m_sqlOf = sql; }

    qint64 run() {
        QElapsedTimer t;
        t.start();
        rows = readEveryValue(m_db, m_sqlOf, m_sink);
        const qint64 ns = t.nsecsElapsed();
        all << ns;
        return ns;
    }

    QList<qint64> all;
    qint64 rows = 0;

  private:
    engine::Database m_db;
    QString m_sqlOf;
    quint64 m_sink = 0;
};

// Every step ends with the events it posted handled, so that nothing is left over for the next.
template <typename F> qint64 timed(F&& step) {
    QElapsedTimer t;
    t.start();
    step();
    processEvents();
    return t.nsecsElapsed();
}

} // namespace

int main(int argc, char** argv) {
    BenchStart start(argc, argv,
                     {.description = QStringLiteral("Times the dependency commands of the main window."),
                      .defaultRuns = 9,
                      .onCopy = true});
    if (!start.ready())
        return start.exitCode();
    const BenchArgs& args = start.given();
    const BenchArgs& copy = start.work();
    const int runs = args.runs;
    const QString folder = copy.programFolder;
    const QString dataFolder = copy.dataFolder;

    // Every task is loaded and offered: the largest list "Select Task" can have.
    auto driver = startBenchWindow(folder, {.settings = kEveryTask, .tab = 0});
    if (!driver->m)
        return 1;
    QMainWindow& main = *driver->m;
    const bool exposed = waitExposed(main, 5000);

    QList<qint64> fillNs, postNs, assignNs, removeNs;
    qint64 treeNodes = 0, offered = 0, current = -1;
    // The lookup's statement in the program's title order, and in plain byte order: what the
    // title order costs over reading the rows.
    std::optional<PlainRead> plain, bytes;
    try {
        processEvents();
        treeNodes = driver->store->nodeCount();
        current = driver->dm().ETasks.fieldByName(QStringLiteral("ID")).asInteger();
        // The "Predecessors/Successors" page in front, its buttons and list within reach.
        driver->openPage("TaskDetails", 1);
        auto* assign = driver->find<QPushButton>("AssignPredecessor");
        auto* remove = driver->find<QPushButton>("RemovePredecessor");
        auto* predGrid = driver->find<QTableView>("PredGrid");

        plain.emplace(dataFolder, QString(), QStringLiteral("bench-plain"));
        plain->setSql(CessorLookupQueryText(current, TaskFilters{},
                                            plain->database().textOrder(QStringLiteral("Tasks.Title"))));
        plain->run(); // brings the file into the system's cache before anything is timed
        plain->all.clear();
        bytes.emplace(dataFolder,
                      CessorLookupQueryText(current, TaskFilters{}, QStringLiteral("Tasks.Title")),
                      QStringLiteral("bench-bytes"));

        auto* lookup = main.findChild<TSelectCessor*>(QStringLiteral("SelectCessor"));
        auto* lookupGrid = lookup->findChild<controls::TreeGrid*>(QStringLiteral("CessorGrid"));
        // Alternating with the plain read, so that a busy machine slows both alike.
        for (int r = 0; r < runs; ++r) {
            plain->run();
            bytes->run();
            processEvents();
            fillNs << timed([&] {
                QTest::mouseClick(assign, Qt::LeftButton);
                processEvents();
                lookup->repaint();
            });
            lookup->hide();
        }
        offered = lookupGrid->gridModel()->nodeCount();

        auto* rows = qobject_cast<RowsModel*>(predGrid->model());
        engine::TableDataset& tasks = driver->dm().ETasks;
        for (int r = 0; r < runs; ++r) {
            // A task edit with its journal row: the reference every command is measured against.
            tasks.fieldByName(QStringLiteral("Priority"))
                .setValue(tasks.fieldByName(QStringLiteral("Priority")).asInteger() % 10 + 1);
            postNs << timed([&] { tasks.post(); });

            // "Assign..." opens the lookup, outside the timing; its first task is added.
            QTest::mouseClick(assign, Qt::LeftButton);
            processEvents();
            const controls::NodeId chosen = lookupGrid->gridModel()->firstNode();
            const qint64 other = static_cast<CessorStore*>(lookupGrid->gridModel())->record(chosen).ID;
            lookupGrid->setFocusedNode(chosen, 0);
            assignNs << timed([&] { lookup->AddPredecessorClick(); });
            lookup->hide();

            int row = -1;
            for (int i = 0; i < rows->rowCount(); ++i)
                if (rows->value(i, QStringLiteral("PredecessorID")).toLongLong() == other)
                    row = i;
            if (row < 0) {
                std::fprintf(stderr, "the link to task %lld is not in the list\n", other);
                return 1;
            }
            // The link's row clicked, then "Remove".
            const QModelIndex cell = rows->index(row, 1);
            predGrid->scrollTo(cell);
            QTest::mouseClick(predGrid->viewport(), Qt::LeftButton, {}, predGrid->visualRect(cell).center());
            if (predGrid->currentIndex().row() != row) {
                std::fprintf(stderr, "a click did not choose the link's row\n");
                return 1;
            }
            removeNs << timed([&] { QTest::mouseClick(remove, Qt::LeftButton); });
        }
    } catch (const engine::EngineError& e) {
        std::fprintf(stderr, "database error %d during the runs: %s\n", e.code(), qPrintable(e.message()));
        return 1;
    }
    const QStringList messages = controls::Dialogs::shownTexts();
    const qint64 links =
        driver->dm().EDBDatabase1.scalar(QStringLiteral("SELECT count(*) FROM Predecessors")).toLongLong();
    driver.reset();

    const double fillRatio = medianMs(fillNs) / medianMs(plain->all);
    const double fillBytesRatio = medianMs(fillNs) / medianMs(bytes->all);
    const double assignRatio = medianMs(assignNs) / medianMs(postNs);
    const double removeRatio = medianMs(removeNs) / medianMs(postNs);
    std::printf("Vorrel dependency commands benchmark\n");
    std::printf("  database   %s (copied)\n", qPrintable(records::databasePath(args.dataFolder)));
    std::printf("  tree       %lld nodes, every filter cleared; current task %lld; %lld links\n", treeNodes,
                current, links);
    std::printf("  platform   %s%s\n", qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM")),
                exposed ? "" : " (the window was never exposed!)");
    for (const QString& text : messages)
        std::printf("  message    %s\n", qPrintable(text.simplified()));
    std::printf("\n  %-40s %9s %9s %8s %6s\n", "measurement", "best ms", "median", "ratio", "goal");
    std::printf("  %-40s %9.2f %9.2f %8s %6s\n",
                qPrintable(QStringLiteral("plain read of the lookup (%1 rows)").arg(plain->rows)),
                bestMs(plain->all), medianMs(plain->all), "1.00", "");
    std::printf("  %-40s %9.2f %9.2f %8s %6s\n", "the same read in byte order", bestMs(bytes->all),
                medianMs(bytes->all), "1.00", "");
    std::printf("  %-40s %9.2f %9.2f %8.2f %6s\n",
                qPrintable(QStringLiteral("\"Select Task\" filled (%1 rows)").arg(offered)), bestMs(fillNs),
                medianMs(fillNs), fillRatio, "2.0");
    std::printf("  %-40s %9s %9s %8.2f %6s\n", "  the same against byte order", "", "", fillBytesRatio,
                "1.5");
    std::printf("  %-40s %9.2f %9.2f %8s %6s\n", "single post of a task edit", bestMs(postNs),
                medianMs(postNs), "1.00", "");
    std::printf("  %-40s %9.2f %9.2f %8.2f %6s\n", "Assign (link, lists, letters)", bestMs(assignNs),
                medianMs(assignNs), assignRatio, "3.0");
    std::printf("  %-40s %9.2f %9.2f %8.2f %6s\n", "Remove (unlink, lists, letters)", bestMs(removeNs),
                medianMs(removeNs), removeRatio, "3.0");
    std::printf("\n  ratios: median to median, %d runs each, alternating with their references\n", runs);
    const bool met = fillRatio <= 2.0 && fillBytesRatio <= 1.5 && assignRatio <= 3.0 && removeRatio <= 3.0 &&
                     plain->rows == offered;
    std::printf("  %s\n", met ? "all goals met" : "some goals missed");
    std::printf(
        "RESULT tasks_in_tree=%lld lookup_rows=%lld plain_ms=%.3f bytes_ms=%.3f fill_ms=%.3f fill_ratio=%.4f "
        "fill_bytes_ratio=%.4f post_ms=%.3f assign_ms=%.3f assign_ratio=%.4f remove_ms=%.3f "
        "remove_ratio=%.4f\n",
        treeNodes, offered, medianMs(plain->all), medianMs(bytes->all), medianMs(fillNs), fillRatio,
        fillBytesRatio, medianMs(postNs), medianMs(assignNs), assignRatio, medianMs(removeNs), removeRatio);
    return met ? 0 : 1;
}
