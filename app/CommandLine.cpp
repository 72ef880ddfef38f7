/*
 * Carries out the options that need no window. A first scan of the raw arguments decides whether
 * any of ours is present, and only then is a QCoreApplication made. The options are then read into
 * a Request, checked together, and either the demo database or the calendar is written. Wrong
 * arguments end with exit code 3. Otherwise the code comes from the demo maker or PublishCalendar,
 * and --help prints the usage and returns 0 before anything else is checked.
 */
#include "CommandLine.h"

#include "dm/AppContext.h"
#include "dm/Demo.h"
#include "dm/PublishCalendar.h"
#include "records/Tables.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <cstring>

namespace {

// Whole-argument, exact matches only, so "--ics=FILE" is not one of ours and is left to the
// window's start.
bool isOurOption(const char* arg) {
    for (const char* option : {"--ics", "--demo", "--demo-date", "--help", "-h"})
        if (std::strcmp(arg, option) == 0)
            return true;
    return false;
}

void usage(QTextStream& out) {
    out << "Usage: vorrel\n"
           "       vorrel --ics FILE\n"
           "       vorrel --demo FOLDER [--demo-date YYYY-MM-DD]\n"
           "Vorrel, the task manager of a team; without options it opens its window.\n"
           "  --ics FILE     write the tasks of your current view that have a due or an estimated\n"
           "                 completion date to FILE as an iCalendar file, without a window\n"
           "  --demo FOLDER  make a demo database of a small team in FOLDER/Data/Vorrel.db, with you\n"
           "                 as its administrator; Vorrel's programs copied into FOLDER work on it.\n"
           "                 FOLDER must not hold a database yet\n"
           "  --demo-date YYYY-MM-DD\n"
           "                 the day the demo's dates are counted from (default: today); the same\n"
           "                 day makes the same database\n";
}

struct Request {
    QString calendarFile, demoFolder, demoDate;
    bool calendar = false, demo = false, dated = false;
};

// Takes the value of opt; false when it is missing or the option was given already.
bool takeValue(QStringList& args, bool& given, QString& value) {
    // The next argument is taken whatever it looks like: in `--ics --demo`, "--demo" becomes the
    // calendar file name.
    if (args.isEmpty() || given)
        return false;
    given = true;
    value = args.takeFirst();
    return true;
}

int runDemo(const Request& r, QTextStream& out, QTextStream& err) {
    QDate day = demo::defaultDay();
    // The date is only read when --demo-date was given; a bad one ends with 3 before any database
    // work starts.
    if (r.dated) {
        day = QDate::fromString(r.demoDate, Qt::ISODate);
        if (!day.isValid()) {
            err << "vorrel: --demo-date takes a date as YYYY-MM-DD, not " << r.demoDate << Qt::endl;
            return 3;
        }
    }
    const int code = demo::MakeDemoDatabase(r.demoFolder, day, err);
    // Only a made database is announced, at FOLDER/Data, the same place the database path is built
    // from in the message.
    if (code == 0)
        out << "Made the demo database "
            << QDir::toNativeSeparators(
                   records::databasePath(QDir(r.demoFolder).absoluteFilePath(QStringLiteral("Data"))))
            << Qt::endl;
    return code;
}

int runOptions(QStringList args, QTextStream& out, QTextStream& err) {
    Request r;
    while (!args.isEmpty()) {
        const QString opt = args.takeFirst();
        if (opt == QLatin1String("--help") || opt == QLatin1String("-h")) {
            usage(out);
            return 0;
        }
        // A false from takeValue (no value left, or the option given a second time) and any other
        // argument both fall through to the error below.
        const bool taken = opt == QLatin1String("--ics")         ? takeValue(args, r.calendar, r.calendarFile)
                           : opt == QLatin1String("--demo")      ? takeValue(args, r.demo, r.demoFolder)
                           : opt == QLatin1String("--demo-date") ? takeValue(args, r.dated, r.demoDate)
                                                                 : false;
        if (taken)
            continue;
        // Only a known option reaches the first message, such as a trailing `--ics` or `--demo`
        // given twice; a stray word or a foreign option is unknown.
        if (opt.startsWith(QLatin1String("--")) && isOurOption(opt.toLatin1().constData()))
            err << "vorrel: " << opt << " takes one value (try --help)" << Qt::endl;
        else
            err << "vorrel: unknown argument " << opt << " (try --help)" << Qt::endl;
        return 3;
    }
    // Exactly one of --ics and --demo is required, and --demo-date only with --demo: neither,
    // both, or `--ics F --demo-date D` all end with 3.
    if (r.calendar == r.demo || (r.dated && !r.demo)) {
        err << "vorrel: give either --ics FILE or --demo FOLDER (try --help)" << Qt::endl;
        return 3;
    }
    if (r.demo)
        return runDemo(r, out, err);
    AppContext app;
    return PublishCalendar(app, r.calendarFile, err);
}

} // namespace

std::optional<int> RunCommandLine(int& argc, char** argv) {
    bool ours = false;
    // A single one of our options anywhere in the arguments sends the whole command line here
    // instead of to the window.
    for (int i = 1; i < argc; ++i)
        ours = ours || isOurOption(argv[i]);
    // Anything else belongs to the window's start (Qt's own options among it).
    if (!ours)
        return std::nullopt;
    // The core application is made only now, so a normal start gets argc and argv untouched;
    // mid(1) below drops the program's own name.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vorrel"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return runOptions(QCoreApplication::arguments().mid(1), out, err);
}
