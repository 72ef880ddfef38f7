#include "CommandLine.h"

#include "dm/AppContext.h"
#include "dm/PublishCalendar.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <cstring>

namespace {

bool isOurOption(const char* arg) {
    return std::strcmp(arg, "--ics") == 0 || std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0;
}

int runOptions(QStringList args, QTextStream& out, QTextStream& err) {
    QString calendarFile;
    bool calendar = false;
    while (!args.isEmpty()) {
        const QString opt = args.takeFirst();
        if (opt == QLatin1String("--help") || opt == QLatin1String("-h")) {
            out << "Usage: vorrel\n"
                   "       vorrel --ics FILE\n"
                   "Vorrel, the task manager of a team; without options it opens its window.\n"
                   "  --ics FILE  write the tasks of your current view that have a due or an estimated\n"
                   "              completion date to FILE as an iCalendar file, without a window\n";
            return 0;
        }
        if (opt == QLatin1String("--ics") && !args.isEmpty() && !calendar) {
            calendar = true;
            calendarFile = args.takeFirst();
        } else if (opt == QLatin1String("--ics")) {
            err << "vorrel: --ics takes one FILE (try --help)" << Qt::endl;
            return 3;
        } else {
            err << "vorrel: unknown argument " << opt << " (try --help)" << Qt::endl;
            return 3;
        }
    }
    AppContext app;
    return PublishCalendar(app, calendarFile, err);
}

} // namespace

std::optional<int> RunCommandLine(int& argc, char** argv) {
    bool ours = false;
    for (int i = 1; i < argc; ++i)
        ours = ours || isOurOption(argv[i]);
    // Anything else belongs to the window's start (Qt's own options among it).
    if (!ours)
        return std::nullopt;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vorrel"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return runOptions(QCoreApplication::arguments().mid(1), out, err);
}
