// Times "Find Tasks..." on a benchmark database: the words of each query looked up in the
// full-text index and the listed tasks read with their project, user and context, as the window
// gets them. The first open of a database without the index makes it; that time is printed too.
// Goal: every answer under 100 ms at 1,000,000 tasks.

#include "dm/TaskSearch.h"
#include "engine/Database.h"
#include "records/Tables.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace {

// Rare and common words, prefixes, several words, accents typed without them, a comment's word.
const QStringList kQueries = {"inventory", "the", "re", "garage door", "jurgen", "apres reunion",
                              "cafe staff", "phone", "zz-nothing", "price list urgent"};

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Times the full-text search of every task."));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("programFolder"),
                            QStringLiteral("Folder whose Data folder holds the database (vorrel_bench_generate)."));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs of each query (7)."),
                                        QStringLiteral("R"), QStringLiteral("7"));
    p.addOption(runsOption);
    p.process(app);
    if (p.positionalArguments().size() != 1) {
        std::fprintf(stderr, "%s", qPrintable(p.helpText()));
        return 2;
    }
    const QString data = QDir(p.positionalArguments().first()).absoluteFilePath(QStringLiteral("Data"));
    if (!QFileInfo::exists(records::databasePath(data))) {
        std::fprintf(stderr, "no database at %s; make one with vorrel_bench_generate\n",
                     qPrintable(records::databasePath(data)));
        return 1;
    }
    const int runs = std::max(1, p.value(runsOption).toInt());

    engine::Database db(records::catalog(), QStringLiteral("bench"));
    QElapsedTimer opening;
    opening.start();
    db.open(data);
    const qint64 tasks = db.scalar(QStringLiteral("SELECT count(*) FROM Tasks")).toLongLong();
    std::printf("opened %s (%lld tasks) in %.2f s, the index made if it was missing\n",
                qPrintable(records::databasePath(data)), tasks, opening.nsecsElapsed() / 1e9);

    double worst = 0;
    for (const QString& q : kQueries) {
        TaskSearch::find(db, q); // the pages into the cache, as after the first search of a session
        QList<double> times;
        TaskSearch::Result r;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            r = TaskSearch::find(db, q);
            times << t.nsecsElapsed() / 1e6;
        }
        const double m = median(times);
        worst = std::max(worst, m);
        std::printf("%-20s %4lld listed%s  median %7.1f ms  slowest %7.1f ms\n", qPrintable(q),
                    qint64(r.tasks.size()), r.more ? "+" : " ", m, *std::max_element(times.begin(), times.end()));
    }
    std::printf("RESULT tasks=%lld slowest_median_ms=%.1f goal_ms=100 %s\n", tasks, worst,
                worst < 100 ? "met" : "MISSED");
    return worst < 100 ? 0 : 1;
}
