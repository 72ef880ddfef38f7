/*
 * Builds the iCalendar text in four steps. It walks the tree for tasks with a date, then reads
 * their descriptions and first and last journal times in batches. It then makes one VTODO per task
 * with libical and writes the result through ReplaceFile. A task without a row in the read gets
 * default extras: no description, a fixed stamp at the epoch and a uid ending in "0". That keeps
 * the output free of the moment of writing.
 */
#include "dm/CalendarExport.h"

#include "dm/ReplaceFile.h"
#include "engine/Database.h"
#include "engine/DateTimeNumber.h"
#include "os/TextEncoding.h"

#include <QHash>

#include <libical/ical.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

const char* const kProductId = "-//Vorrel//Vorrel Task Calendar//EN";
// Ids per statement, written into its text: a list of bound values this long costs as much.
constexpr int kIdsPerRead = 500;

struct TaskExtras {
    QString description;
    QVariant firstChange; // the journal's ChangeDate texts; null without a journal row
    QVariant lastChange;
};

// The scratchpad and the mail add-in store "no date" as the first day of the calendar.
QDate taskDate(double number) {
    const QDate date = engine::dateFromNumber(number);
    return date.isValid() && date != QDate(1899, 12, 30) ? date : QDate();
}

// The value starts from libical's null date, so the result is a DATE with no time of day.
icaltimetype icalDate(const QDate& date) {
    icaltimetype t = icaltime_null_date();
    t.year = date.year();
    t.month = date.month();
    t.day = date.day();
    return t;
}

// The moment is passed as seconds since the epoch and stated in UTC, whatever zone it was in.
icaltimetype icalUtc(const QDateTime& moment) {
    return icaltime_from_timet_with_zone(time_t(moment.toSecsSinceEpoch()), 0,
                                         icaltimezone_get_utc_timezone());
}

QByteArray valueBytes(const QString& text) {
    return CalendarExport::valueText(text).toUtf8();
}

void addProperties(icalcomponent* todo, const TaskNodeData& task, const TaskExtras& extras) {
    const QDateTime changed = engine::timestampFromSql(extras.lastChange);
    // A task that has no journal row has no time of change; a fixed one keeps exports alike.
    const icaltimetype stamp =
        changed.isValid() ? icalUtc(changed) : icalUtc(QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    icalcomponent_add_property(todo, icalproperty_new_dtstamp(stamp));
    // Milliseconds are part of the text, so two tasks with the same id still differ if their first
    // journal rows do.
    const QString first =
        engine::timestampFromSql(extras.firstChange).toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    icalcomponent_add_property(
        todo, icalproperty_new_uid(CalendarExport::uid(task.ID, first).toUtf8().constData()));
    // LAST-MODIFIED is written only for a real journal time, never for the fixed epoch stamp.
    if (changed.isValid())
        icalcomponent_add_property(todo, icalproperty_new_lastmodified(stamp));
    icalcomponent_add_property(todo, icalproperty_new_summary(valueBytes(task.Title).constData()));
    if (!extras.description.isEmpty())
        icalcomponent_add_property(todo,
                                   icalproperty_new_description(valueBytes(extras.description).constData()));
    // On Hold is still to be done, and nobody is working on it.
    static const icalproperty_status kStatus[] = {ICAL_STATUS_CANCELLED, ICAL_STATUS_NEEDSACTION,
                                                  ICAL_STATUS_COMPLETED, ICAL_STATUS_NEEDSACTION};
    // A status outside 0 to 3 writes no STATUS. COMPLETED below needs status 2 and a valid
    // completion date, taken at the start of that local day.
    if (task.Status >= 0 && task.Status <= 3)
        icalcomponent_add_property(todo, icalproperty_new_status(kStatus[task.Status]));
    const QDate completed = taskDate(task.DateComplete);
    if (task.Status == 2 && completed.isValid())
        icalcomponent_add_property(todo, icalproperty_new_completed(icalUtc(completed.startOfDay())));
    if (const int priority = CalendarExport::icalPriority(task.Priority))
        icalcomponent_add_property(todo, icalproperty_new_priority(priority));
    // Calendars show a to-do on its due day; a task without one is expected when it is estimated.
    const QDate due = taskDate(task.Due).isValid() ? taskDate(task.Due) : taskDate(task.EstComplDate);
    icalcomponent_add_property(todo, icalproperty_new_due(icalDate(due)));
}

} // namespace

CalendarExport::CalendarExport(engine::Database& db) : m_db(db) {}

int CalendarExport::icalPriority(int priority) {
    // Both scales put the most urgent first. The program's ten steps are spread over the nine
    // evenly, so that its default 5 stays iCalendar's "medium" 5:
    //   program   1  2  3  4  5  6  7  8  9  10
    //   iCalendar 1  2  3  4  5  5  6  7  8  9
    static const int kTable[] = {1, 2, 3, 4, 5, 5, 6, 7, 8, 9};
    // A lookup by priority minus one: 6 reads kTable[5], which is 5, and 11 or 0 give 0, so no
    // PRIORITY is written.
    return priority >= 1 && priority <= 10 ? kTable[priority - 1] : 0;
}

QString CalendarExport::uid(qint64 id, const QString& firstChange) {
    // A task 42 with no journal row gets "vorrel-task-42-0".
    return QStringLiteral("vorrel-task-%1-%2")
        .arg(id)
        .arg(firstChange.isEmpty() ? QStringLiteral("0") : firstChange);
}

QString CalendarExport::valueText(const QString& text) {
    QString out = text;
    // CRLF pairs become one line feed first; otherwise the loop below would turn each pair into
    // two. "a\r\nb\rc" ends as "a\nb\nc".
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u == u'\r')
            c = QLatin1Char('\n');
        else if ((u < 0x20 && u != u'\t' && u != u'\n') || (u >= 0x7F && u <= 0x9F))
            c = QLatin1Char(' ');
    }
    return out;
}

QByteArray CalendarExport::calendar(const TaskTreeStore& tree) {
    // A value libical finds wrong must not end the program.
    icalerror_set_errors_are_fatal(0);
    std::vector<const TaskNodeData*> tasks;
    // Tree order is kept and is the order of the to-dos in the file; non-task nodes are skipped.
    for (controls::NodeId n = tree.firstNode(); n != controls::NoNode; n = tree.nextNode(n)) {
        const TaskNodeData& task = tree.record(n);
        if (task.isTask() && (taskDate(task.Due).isValid() || taskDate(task.EstComplDate).isValid()))
            tasks.push_back(&task);
    }
    QHash<qint64, TaskExtras> extras;
    for (size_t from = 0; from < tasks.size(); from += kIdsPerRead) {
        QStringList ids;
        for (size_t i = from; i < std::min(tasks.size(), from + kIdsPerRead); ++i)
            ids << QString::number(tasks[i]->ID);
        m_db.select(QStringLiteral("SELECT Tasks.ID, Tasks.Description,"
                                   " (SELECT MIN(ChangeDate) FROM Activity WHERE Activity.ID = Tasks.ID),"
                                   " (SELECT MAX(ChangeDate) FROM Activity WHERE Activity.ID = Tasks.ID)"
                                   " FROM Tasks WHERE Tasks.ID IN (%1)")
                        .arg(ids.join(QLatin1Char(','))),
                    {}, [&](const QSqlQuery& q) {
                        // The description may arrive as bytes, which go through
                        // os::decodeUtf8OrCp1252; other types are read as text.
                        const QVariant text = q.value(1);
                        extras.insert(q.value(0).toLongLong(),
                                      {text.typeId() == QMetaType::QByteArray
                                           ? os::decodeUtf8OrCp1252(text.toByteArray())
                                           : text.toString(),
                                       q.value(2), q.value(3)});
                    });
    }

    // Freeing the calendar also frees every to-do added to it, so the to-dos need no owner of
    // their own.
    const std::unique_ptr<icalcomponent, void (*)(icalcomponent*)> calendar(icalcomponent_new_vcalendar(),
                                                                            icalcomponent_free);
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid(kProductId));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    for (const TaskNodeData* task : tasks) {
        icalcomponent* todo = icalcomponent_new_vtodo();
        addProperties(todo, *task, extras.value(task->ID));
        icalcomponent_add_component(calendar.get(), todo);
    }
    // The _r variant hands back a string the caller owns, hence the free after copying it.
    char* text = icalcomponent_as_ical_string_r(calendar.get());
    QByteArray bytes(text);
    std::free(text);
    return bytes;
}

bool CalendarExport::writeFile(const TaskTreeStore& tree, const QString& path) {
    m_error.clear();
    QByteArray bytes;
    try {
        // Only engine errors are caught here; any other exception from calendar() reaches the
        // caller.
        bytes = calendar(tree);
    } catch (const engine::EngineError& e) {
        m_error = e.message();
        return false;
    }
    ReplaceFile file(path);
    if (!file.open()) {
        m_error = file.errorString();
        return false;
    }
    // A short write cancels the replacement, so an existing file is not touched.
    if (file.device().write(bytes) != bytes.size()) {
        m_error = file.device().errorString();
        file.cancel();
        return false;
    }
    if (!file.commit()) {
        m_error = file.errorString();
        return false;
    }
    return true;
}
