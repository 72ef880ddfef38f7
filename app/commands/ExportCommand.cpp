#include "commands/ExportCommand.h"

#include "controls/Dialogs.h"
#include "dm/TabExport.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

using controls::Button;
using controls::Dialogs;
using controls::MsgKind;

namespace {

QString runSaveDialog(QWidget* parent, const QString& suggestion) {
    QFileDialog dialog(parent, QStringLiteral("Export"));
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QString::fromLatin1(ExportCommand::kFilter));
    dialog.setDefaultSuffix(QStringLiteral("tab"));
    // The question comes from the command, through the program's own boxes.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!suggestion.isEmpty())
        dialog.selectFile(suggestion);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// The last file exported to, offered again by the next export of this run.
QString g_lastFile;

} // namespace

const char* const ExportCommand::kHint =
    "Export Current Tasks to a Tab delimited file that can be imported into other programs.";
const char* const ExportCommand::kFilter = "Tab delimited files (*.tab)";

std::function<QString(QWidget*, const QString&)> ExportCommand::saveDialog = runSaveDialog;

QString ExportCommand::askFileName(QWidget* parent) {
    QString suggestion = g_lastFile;
    for (;;) {
        const QString typed = saveDialog(parent, suggestion);
        if (typed.isEmpty())
            return {};
        QFileInfo info(typed);
        if (info.suffix().isEmpty() && !typed.endsWith(QLatin1Char('.')))
            info.setFile(typed + QStringLiteral(".tab"));
        const QString path = info.absoluteFilePath();
        suggestion = path;
        if (!info.absoluteDir().exists()) {
            Dialogs::message(QStringLiteral("The folder %1 does not exist.")
                                 .arg(QDir::toNativeSeparators(info.absolutePath())),
                             MsgKind::Warning, parent);
            continue;
        }
        if (info.exists() &&
            Dialogs::ask(QStringLiteral("%1 already exists.\nDo you want to replace it?")
                             .arg(QDir::toNativeSeparators(path)),
                         {Button::Yes, Button::No}, MsgKind::Confirmation, parent) != Button::Yes)
            continue;
        g_lastFile = path;
        return path;
    }
}

bool ExportCommand::Export1Click(const TaskTreeStore& tree, QWidget* parent) {
    const QString path = askFileName(parent);
    if (path.isEmpty())
        return false;
    TabExport writer;
    if (writer.writeFile(tree, path))
        return true;
    Dialogs::message(QStringLiteral("Cannot export to \"%1\": %2")
                         .arg(QDir::toNativeSeparators(path), writer.errorString()),
                     MsgKind::Error, parent);
    return false;
}
