#pragma once

#include "dm/TaskList.h"

#include <QString>

#include <functional>

class QWidget;

// "&Export": the save dialog, then every task of the loaded tree as tab-delimited text.
class ExportCommand {
  public:
    static const char* const kHint;
    static const char* const kFilter;

    // The save dialog: the name the user typed or picked, empty when cancelled. Tests answer it
    // in place of the system's.
    static std::function<QString(QWidget* parent, const QString& suggestion)> saveDialog;
    // The dialog's answer made whole: "tab" added to a name without extension, a folder that is
    // not there refused, replacing a file only when the user agrees (otherwise the dialog comes
    // back). Empty when the user gave up.
    static QString askFileName(QWidget* parent);
    // The whole command. A file that cannot be written is reported with the system's error, and
    // a file that was there stays as it was. False when nothing was written.
    static bool Export1Click(const TaskTreeStore& tree, QWidget* parent);
};
