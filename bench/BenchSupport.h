#pragma once

// What the benchmark programs share: their arguments, the plain read and their timing helpers.

#include "AppStart.h"
#include "VorrelApplication.h"
#include "controls/Dialogs.h"
#include "engine/Database.h"
#include "frmMain/FilterBar.h"
#include "frmSplash/frmSplash.h"
#include "os/Os.h"
#include "records/Tables.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <time.h>

namespace {

// The login that vorrel_bench_generate makes the administrator of its database.
const QString kBenchLogin = QStringLiteral("bench");

// Made before the application object: windows need no display (a caller's own choice of platform
// is kept), and the user's own window settings neither shape the run nor are overwritten by it.
struct BenchEnvironment {
    QTemporaryDir config;
    BenchEnvironment() {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    }
};

struct BenchArgs {
    QString programFolder; // absolute
    QString dataFolder;
    int runs = 1;
};

// "programFolder [--runs R]", where programFolder's Data folder holds a database. Without one, the
// reason is printed and exitCode says how to end.
std::optional<BenchArgs> parseBenchArgs(const QCoreApplication& app, const QString& description,
                                        const QString& folderHelp, int defaultRuns, int& exitCode) {
    QCommandLineParser p;
    p.setApplicationDescription(description);
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("programFolder"), folderHelp);
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Runs of each measurement (%1).").arg(defaultRuns),
                                        QStringLiteral("R"), QString::number(defaultRuns));
    p.addOption(runsOption);
    p.process(app);
    if (p.positionalArguments().size() != 1) {
        std::fprintf(stderr, "%s", qPrintable(p.helpText()));
        exitCode = 2;
        return std::nullopt;
    }
    BenchArgs args;
    args.programFolder = QDir(p.positionalArguments().first()).absolutePath();
    args.dataFolder = args.programFolder + QStringLiteral("/Data");
    args.runs = std::max(1, p.value(runsOption).toInt());
    if (!QFileInfo::exists(records::databasePath(args.dataFolder))) {
        std::fprintf(stderr, "no database at %s; make one with vorrel_bench_generate\n",
                     qPrintable(records::databasePath(args.dataFolder)));
        exitCode = 1;
        return std::nullopt;
    }
    return args;
}

// A copy of the database in work's Data folder, for a run that changes it: the arguments pointing
// at the copy, or nothing after the reason is printed.
[[maybe_unused]] std::optional<BenchArgs> copyDatabase(const BenchArgs& from, const QTemporaryDir& work) {
    BenchArgs copy = from;
    copy.programFolder = work.path();
    copy.dataFolder = work.path() + QStringLiteral("/Data");
    if (!work.isValid() || !QDir().mkpath(copy.dataFolder) ||
        !QFile::copy(records::databasePath(from.dataFolder), records::databasePath(copy.dataFolder))) {
        std::fprintf(stderr, "cannot copy %s into %s\n", qPrintable(records::databasePath(from.dataFolder)),
                     qPrintable(copy.dataFolder));
        return std::nullopt;
    }
    return copy;
}

// What a benchmark of the windows says of itself on its command line.
struct BenchProgram {
    QString description;
    int defaultRuns = 1;
    // Work on a copy of the database in a temporary folder, so that the given one never changes.
    bool onCopy = false;
};

// The opening every benchmark of the windows shares, made first thing in main(): its environment
// and application, its arguments and, when asked, the copy of the database. When not ready, the
// reason has been printed and exitCode() says how to end.
class BenchStart {
  public:
    BenchStart(int& argc, char** argv, const BenchProgram& program) : m_app(argc, argv) {
        const QString folderHelp =
            QStringLiteral("Folder whose Data folder holds the database (vorrel_bench_generate)") +
            (program.onCopy ? QStringLiteral("; it is copied, never changed.") : QStringLiteral("."));
        m_given = parseBenchArgs(m_app, program.description, folderHelp, program.defaultRuns, m_exitCode);
        if (!m_given)
            return;
        m_work = program.onCopy ? copyDatabase(*m_given, m_copyFolder) : m_given;
        if (!m_work)
            m_exitCode = 1;
    }
    bool ready() const { return m_work.has_value(); }
    int exitCode() const { return m_exitCode; }
    // The arguments as given, and the folder to work in: the copy's, or the given one.
    const BenchArgs& given() const { return *m_given; }
    const BenchArgs& work() const { return *m_work; }

  private:
    BenchEnvironment m_environment; // before the application
    VorrelApplication m_app;
    QTemporaryDir m_copyFolder;
    int m_exitCode = 0;
    std::optional<BenchArgs> m_given;
    std::optional<BenchArgs> m_work;
};

// The plain read the windows are measured against: every value of every row of sql through Qt SQL,
// on a connection of its own. Each value feeds sink, so that no read can be optimised away.
// Returns the rows read; columns, when given, receives their number.
[[maybe_unused]] qint64 readEveryValue(engine::Database& db, const QString& sql, quint64& sink,
                                       int* columns = nullptr) {
    QSqlQuery q(db.connection());
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw db.dialect().error(q.lastError());
    const int n = q.record().count();
    qint64 rows = 0;
    while (q.next()) {
        for (int i = 0; i < n; ++i) {
            const QVariant v = q.value(i);
            sink += static_cast<quint64>(v.typeId()) + (v.isNull() ? 1 : 0);
        }
        ++rows;
    }
    q.finish();
    if (columns)
        *columns = n;
    return rows;
}

double ms(qint64 ns) {
    return static_cast<double>(ns) / 1e6;
}

// Processor time of the process: on a machine shared with builds it varies far less than the
// elapsed time, so it is reported beside it.
[[maybe_unused]] qint64 cpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<qint64>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

[[maybe_unused]] double medianMs(QList<qint64> ns) {
    if (ns.isEmpty())
        return 0;
    std::sort(ns.begin(), ns.end());
    const qsizetype n = ns.size();
    return n % 2 ? ms(ns[n / 2]) : (ms(ns[n / 2 - 1]) + ms(ns[n / 2])) / 2;
}

// The median of per-run figures such as ratios.
[[maybe_unused]] double medianOf(QList<double> values) {
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

[[maybe_unused]] double bestMs(const QList<qint64>& ns) {
    return ns.isEmpty() ? 0 : ms(*std::min_element(ns.begin(), ns.end()));
}

void processEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

[[maybe_unused]] bool waitExposed(QWidget& w, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        processEvents();
        if (w.windowHandle() && w.windowHandle()->isExposed())
            return true;
        QThread::msleep(5);
    }
    return false;
}

} // namespace
