#pragma once

#include "dm/TaskList.h"

#include <QString>

#include <functional>

class QWidget;
class Tdm1;

// "&Export": the save dialog, then every task of the loaded tree as tab-delimited text.
// "Export &Calendar...": the same dialog, then the tasks with a date as an iCalendar file.
class ExportCommand {
  public:
    static const char* const kHint;
    static const char* const kFilter;
    static const char* const kCalendarHint;
    static const char* const kCalendarFilter;

    // What the save dialog asks for.
    struct Format {
        const char* filter;
        const char* suffix;    // added to a name without extension
        const char* firstName; // offered before anything was exported in this run; may be empty
    };
    static const Format kTabFormat;
    static const Format kCalendarFormat;

    // The save dialog: the name the user typed or picked, empty when cancelled. Tests answer it
    // in place of the system's.
    static std::function<QString(QWidget* parent, const QString& suggestion)> saveDialog;
    // The dialog's answer made whole: the format's suffix added to a name without extension, a
    // folder that is not there refused, replacing a file only when the user agrees (otherwise the
    // dialog comes back). Empty when the user gave up.
    static QString askFileName(QWidget* parent, const Format& format = kTabFormat);
    // The whole command. A file that cannot be written is reported with the system's error, and
    // a file that was there stays as it was. False when nothing was written.
    static bool Export1Click(const TaskTreeStore& tree, QWidget* parent);
    // The calendar of the tasks in the tree, with their descriptions and journal times from dm's
    // database; reported as Export1Click reports.
    static bool ExportCalendar1Click(const TaskTreeStore& tree, Tdm1& dm, QWidget* parent);
};
