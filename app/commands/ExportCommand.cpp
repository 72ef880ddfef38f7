/*
 * Runs the two export commands. askFileName sets the format being asked for and loops over the
 * save dialog until it has a usable path or the user cancels. The real dialog reads that format
 * through g_asking, while the replaceable saveDialog seam receives only the suggestion. The writer
 * for the format then writes the file, and a failure is shown through reportFailure. Each format
 * keeps its own last path, which is offered again next time.
 */
#include "commands/ExportCommand.h"

#include "controls/Dialogs.h"
#include "dm/CalendarExport.h"
#include "dm/TabExport.h"
#include "dm/dm.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

using controls::Button;
using controls::Dialogs;
using controls::MsgKind;

namespace {

// The format the save dialog asks for now; the seam that tests answer takes only the suggestion.
const ExportCommand::Format* g_asking = &ExportCommand::kTabFormat;

QString runSaveDialog(QWidget* parent, const QString& suggestion) {
    QFileDialog dialog(parent, QStringLiteral("Export"));
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Filter and suffix come from g_asking, so askFileName has to set it before saveDialog runs.
    dialog.setNameFilter(QString::fromLatin1(g_asking->filter));
    dialog.setDefaultSuffix(QString::fromLatin1(g_asking->suffix));
    // The question comes from the command, through the program's own boxes.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!suggestion.isEmpty())
        dialog.selectFile(suggestion);
    // Cancel and an empty selection both come back as an empty string, which askFileName reads as
    // giving up.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// The last file exported to in each format, offered again by the next export of this run.
QString g_lastFile;
QString g_lastCalendarFile;

bool reportFailure(const QString& path, const QString& why, QWidget* parent) {
    Dialogs::message(QStringLiteral("Cannot export to \"%1\": %2").arg(QDir::toNativeSeparators(path), why),
                     MsgKind::Error, parent);
    // Always false, so `write || reportFailure(...)` makes the command's result false after the
    // message.
    return false;
}

} // namespace

const char* const ExportCommand::kHint =
    "Export Current Tasks to a Tab delimited file that can be imported into other programs.";
const char* const ExportCommand::kFilter = "Tab delimited files (*.tab)";
const char* const ExportCommand::kCalendarHint =
    "Export the Current Tasks that have a due or an estimated completion date to an iCalendar file for "
    "calendar programs.";
const char* const ExportCommand::kCalendarFilter = "iCalendar files (*.ics)";
const ExportCommand::Format ExportCommand::kTabFormat{kFilter, "tab", ""};
const ExportCommand::Format ExportCommand::kCalendarFormat{kCalendarFilter, "ics", "Vorrel.ics"};

std::function<QString(QWidget*, const QString&)> ExportCommand::saveDialog = runSaveDialog;

QString ExportCommand::askFileName(QWidget* parent, const Format& format) {
    // The format is told apart by address: only kCalendarFormat itself uses the calendar's memory;
    // any other Format shares the tab one.
    QString& lastFile = &format == &kCalendarFormat ? g_lastCalendarFile : g_lastFile;
    // kTabFormat's firstName is empty, so the first tab export of a run selects no file.
    QString suggestion = lastFile.isEmpty() ? QString::fromLatin1(format.firstName) : lastFile;
    g_asking = &format;
    for (;;) {
        const QString typed = saveDialog(parent, suggestion);
        if (typed.isEmpty())
            return {};
        QFileInfo info(typed);
        // A name without an extension gets the format's suffix: "tasks" becomes "tasks.tab". A
        // name ending in a dot, such as "tasks.", is kept as typed.
        if (info.suffix().isEmpty() && !typed.endsWith(QLatin1Char('.')))
            info.setFile(typed + QLatin1Char('.') + QString::fromLatin1(format.suffix));
        const QString path = info.absoluteFilePath();
        // Whatever happens next, the dialog reopens on the completed path rather than on what was
        // typed.
        suggestion = path;
        if (!info.absoluteDir().exists()) {
            Dialogs::message(QStringLiteral("The folder %1 does not exist.")
                                 .arg(QDir::toNativeSeparators(info.absolutePath())),
                             MsgKind::Warning, parent);
            continue;
        }
        // Answering No to the replace question brings the dialog back; it does not cancel the
        // export.
        if (info.exists() &&
            Dialogs::ask(QStringLiteral("%1 already exists.\nDo you want to replace it?")
                             .arg(QDir::toNativeSeparators(path)),
                         {Button::Yes, Button::No}, MsgKind::Confirmation, parent) != Button::Yes)
            continue;
        // The path is remembered only once it has been accepted, never after a refused folder or
        // file.
        lastFile = path;
        return path;
    }
}

bool ExportCommand::Export1Click(const TaskTreeStore& tree, QWidget* parent) {
    const QString path = askFileName(parent);
    if (path.isEmpty())
        return false;
    TabExport writer;
    return writer.writeFile(tree, path) || reportFailure(path, writer.errorString(), parent);
}

bool ExportCommand::ExportCalendar1Click(const TaskTreeStore& tree, Tdm1& dm, QWidget* parent) {
    const QString path = askFileName(parent, kCalendarFormat);
    if (path.isEmpty())
        return false;
    CalendarExport writer(dm.EDBDatabase1);
    return writer.writeFile(tree, path) || reportFailure(path, writer.errorString(), parent);
}
