#pragma once

#include <QLocale>
#include <QString>
#include <QVariant>

#include <functional>

// The texts written to the journals when a task or a project is changed: one line per changed
// field, label and new value, in a fixed order. Pure functions; the database look-ups come from the caller.
namespace records {

struct TaskValues {
    QString title;
    int status = 0;
    int priority = 0;
    QString description;
    qint64 project = -1;
    qint64 assignedTo = -1;
    double due = 0;          // date-time number; 0 is no date
    double estComplDate = 0; // date-time number; 0 is no date
    QVariant working;        // NULL, 0 or 1
};

// Look-ups the caller supplies from the database.
struct JournalLookups {
    std::function<QString(int)> statusDescription;  // empty when the status has none
    std::function<QString(qint64)> projectTitle;    // null when no project has that id
    std::function<QString(qint64)> userDisplayName; // null when no user has that id
};

// A date-time number as the journals and the windows show it: the locale's short date, empty for
// no date (0).
QString ShortDateText(double number, const QLocale& locale = QLocale::system());

// The standard description of a status code (0 to 3), as the status table is first filled; empty
// for any other code.
QString StatusWord(int code);

// The text of Activity.Changes for a task changed from old to now; empty when nothing changed.
// Dates are written in the locale's short date format.
QString TaskJournalText(const TaskValues& old, const TaskValues& now, const JournalLookups& lookups,
                        const QLocale& locale = QLocale::system());

// A typed journal comment as stored: every apostrophe removed.
QString JournalComment(const QString& typed);

struct ProjectValues {
    QString title;
    qint64 parent = -1;
    QString statusText;
    double startDate = 0, dueDate = 0, dateComplete = 0; // date-time numbers; 0 is no date
    QString ownerText;
};

// The text of ProjectActivity.Changes for a project changed from old to now; empty when nothing
// changed. projectTitle gives a project's title, null when no project has that id.
QString ProjectJournalText(const ProjectValues& old, const ProjectValues& now,
                           const std::function<QString(qint64)>& projectTitle,
                           const QLocale& locale = QLocale::system());

// The values of a task added from a mail, as its journal row records them.
struct AddedTask {
    QString title;
    int priority = 5;
    QString statusText;
    double due = 0; // date-time numbers; 0 is no date
    double estComplDate = 0;
    QString assignedToText;
    QString projectTitle; // empty when no project is chosen
    QString description;
};

// The text of a mail task's 'I' journal row, in the task journal's form (labels, dates, the
// description's line, no NUL characters or apostrophes) but in an order of its own: title (when
// there is one), priority, status, due date and estimated completion date (when set), assigned
// user, project (when chosen), description (when there is one).
QString AddedTaskJournalText(const AddedTask& task, const QLocale& locale = QLocale::system());

} // namespace records
