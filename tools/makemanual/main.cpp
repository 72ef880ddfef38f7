// Builds the user manual: a demo database, pictures of the real windows on it, and the PDF of the
// Markdown text with those pictures.
#include "ManualPdf.h"
#include "Screenshots.h"

#include "dm/Demo.h"
#include "os/Os.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

const char* const kUsage = "Usage: vorrel_makemanual --date YYYY-MM-DD SOURCE.md PICTURE_FOLDER OUT.pdf\n";

bool readText(const QString& file, QString& text) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    text = QString::fromUtf8(f.readAll());
    return true;
}

// The pictures show the whole team's tasks, not only those of the login at the keyboard.
bool writeSettings(const QString& configFolder) {
    QDir().mkpath(configFolder);
    QFile file(QDir(configFolder).filePath(QStringLiteral("Vorrel.ini")));
    return file.open(QIODevice::WriteOnly) &&
           file.write(
               "CheckedUserIDs=1,2,3,4,5,6\r\nStatusSelection=1,3\r\nSortFields=Priority=N,Title=N\r\n") > 0;
}

// Pictures of an earlier build must not stand in for pictures this one failed to take.
void clearPictures(const QString& folder) {
    QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.png")}, QDir::Files))
        dir.remove(name);
}

int build(const QStringList& args, QTextStream& err) {
    if (args.size() != 5 || args[0] != QLatin1String("--date")) {
        err << kUsage;
        return 3;
    }
    const QDate day = QDate::fromString(args[1], Qt::ISODate);
    QString markdown;
    if (!day.isValid() || !readText(args[2], markdown)) {
        err << "makemanual: a date as YYYY-MM-DD and a readable Markdown file are needed\n" << kUsage;
        return 3;
    }
    const QString pictures = args[3], pdf = args[4];
    QTemporaryDir scratch;
    // The builder's own settings neither shape the pictures nor get written.
    const QString config = scratch.filePath(QStringLiteral("config"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    os::Environment environment;
    environment.login = QStringLiteral("alex");
    environment.programFolder = scratch.filePath(QStringLiteral("program"));
    environment.clock = day.startOfDay().addSecs(9 * 3600);
    environment.shellOpen = [](const QString&) { return false; };
    environment.splashMs = 0;
    os::ScopedEnvironment scope(environment);
    // Its first-start notice is no news in a build; its failure is.
    QString demoText;
    QTextStream demoErr(&demoText);
    if (demo::MakeDemoDatabase(environment.programFolder, day, demoErr) != 0) {
        err << demoText;
        return 1;
    }
    if (!writeSettings(config)) {
        err << "makemanual: cannot write the settings in " << config << Qt::endl;
        return 1;
    }
    QDir().mkpath(pictures);
    clearPictures(pictures);
    if (TakeScreenshots(pictures, err).isEmpty())
        return 1;
    const QString part = pdf + QStringLiteral(".part");
    if (!WriteManualPdf(QStringLiteral("Vorrel User Manual"), markdown, pictures, part, err))
        return 1;
    QFile::remove(pdf);
    if (!QFile::rename(part, pdf)) {
        err << "makemanual: cannot write " << pdf << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // A build step: no display is needed or used.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream err(stderr);
    // A window that waits for an answer nobody gives must fail the build, not hang it.
    QTimer::singleShot(120000, [] {
        std::fputs("makemanual: a window kept waiting; the manual was not made\n", stderr);
        std::_Exit(2);
    });
    return build(QApplication::arguments().mid(1), err);
}
