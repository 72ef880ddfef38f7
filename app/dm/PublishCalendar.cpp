/*
 * Exports the task calendar from the command line: module messages are copied to err, a missing
 * database is refused before the module is created, and the current login is signed in. The task
 * tree is then built with the view the user's settings would give at the window's start and
 * written to path by CalendarExport. Every failure returns 1 with its reason on err; success
 * returns 0.
 */
#include "dm/PublishCalendar.h"

#include "dm/AppContext.h"
#include "dm/CalendarExport.h"
#include "dm/SettingsList.h"
#include "dm/TaskListView.h"
#include "os/Os.h"
#include "records/Tables.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTextStream>

#include <optional>

namespace {

// The user's settings record as the window's start reads it: none when there is no file or it
// cannot be read (the window then uses its defaults too).
std::optional<SettingsList> userSettings(QTextStream& err) {
    const QString file = os::settingsFilePath();
    if (!QFileInfo::exists(file))
        return std::nullopt;
    SettingsList list;
    QString error;
    // An unreadable file is reported on err and the defaults are used, as with no file.
    if (!list.loadFromFile(file, &error)) {
        err << error << "\n\nDefault settings are used." << Qt::endl;
        return std::nullopt;
    }
    return list;
}

} // namespace

int PublishCalendar(AppContext& app, const QString& path, QTextStream& err) {
    Tdm1& dm = app.data();
    const QMetaObject::Connection shown =
        QObject::connect(&dm.events(), &DataEvents::message,
                         [&err](const QString& text, MessageKind) { err << text << Qt::endl; });
    const auto done = qScopeGuard([&] { QObject::disconnect(shown); });
    // A job started in the wrong folder must not create a database, whose first administrator it
    // would become.
    const QString database = records::databasePath(os::dataFolder());
    // Checked before DataModuleCreate, which is not called when the file is missing.
    if (!QFileInfo::exists(database)) {
        err << QStringLiteral("There is no Vorrel database %1.").arg(QDir::toNativeSeparators(database))
            << Qt::endl;
        return 1;
    }
    if (!dm.DataModuleCreate())
        return 1;
    if (const std::optional<QString> refusal = app.signIn(records::currentLogin())) {
        err << *refusal << Qt::endl;
        return 1;
    }
    const std::optional<SettingsList> settings = userSettings(err);
    // Without a settings record the view is built from the defaults, for the signed-in user's id.
    const TaskListView view = StartingTaskView(settings ? &*settings : nullptr, app.session().user.id);
    // A file with some unreadable keys is still used; those keys only produce a warning.
    if (settings && !settings->unreadableKeys().isEmpty())
        err << QStringLiteral("Some settings in the settings file \"%1\" cannot be read; their defaults are "
                              "used instead: %2.")
                   .arg(os::settingsFilePath(), settings->unreadableKeys().join(QStringLiteral(", ")))
            << Qt::endl;
    TaskTreeStore tree(8);
    CalendarExport writer(dm.EDBDatabase1);
    try {
        // Only the tree's read can throw an engine error here; writeFile reports failure through
        // its return value and errorString().
        BuildTaskTree(dm, tree, view.projectView, view.filters, view.sortFields, {});
    } catch (const engine::EngineError& e) {
        err << dm.describe(e) << Qt::endl;
        return 1;
    }
    if (!writer.writeFile(tree, path)) {
        err << QStringLiteral("Cannot export to \"%1\": %2")
                   .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), writer.errorString())
            << Qt::endl;
        return 1;
    }
    return 0;
}
