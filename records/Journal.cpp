/*
 * Builds the change texts for the task and project journals by comparing the old and new values
 * field by field and appending "Label: value" plus CRLF for each field that differs, in a fixed
 * order. The caller's look-ups turn ids into titles and names; when a look-up is absent or yields
 * nothing, a fallback is written instead. The description, if written, always comes last, with no
 * line end. Task texts, including added ones, then lose every NUL and apostrophe; project texts
 * are returned as built.
 */
#include "records/Journal.h"

#include "engine/DateTimeNumber.h"

namespace records {
namespace {

const QString kLineEnd = QStringLiteral("\r\n");

// A project named by its title, or by its id when there is no such project.
QString projectName(qint64 id, const std::function<QString(qint64)>& projectTitle) {
    // A null result, or an id of -1, or no look-up, writes the bare number: project 42 with no
    // such title gives "42". A look-up that returns an empty but non-null string is written as
    // empty.
    QString title;
    if (id != -1 && projectTitle)
        title = projectTitle(id);
    return title.isNull() ? QString::number(id) : title;
}

// NULL counts as 0, so a change from NULL to 0 writes no "Working" line.
int workingFlag(const QVariant& working) {
    return working.isNull() ? 0 : working.toInt();
}

void addLine(QString& text, const char* label, const QString& value) {
    text += QLatin1String(label) + value + kLineEnd;
}

// The description goes last and on one line, without a line end.
void addDescription(QString& text, const QString& description) {
    QString flat = description;
    // Each CR and LF becomes one space: "a\r\nb" gives "a  b".
    flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    text += QLatin1String("Description: ") + flat;
}

// The stored task journal holds neither NUL characters nor apostrophes.
QString storedTaskText(QString text) {
    // Applied to the finished text, so labels, values and description are all filtered.
    text.remove(QChar(0));
    text.remove(QLatin1Char('\''));
    return text;
}

} // namespace

QString ShortDateText(double number, const QLocale& locale) {
    // A zero number means no date and gives an empty string, not a formatted epoch.
    if (number == 0)
        return QString();
    return locale.toString(engine::dateFromNumber(number), QLocale::ShortFormat);
}

QString StatusWord(int code) {
    static const char* const kWords[] = {"Deleted", "Incomplete", "Complete", "On Hold"};
    // Codes outside 0 to 3 return an empty string rather than indexing past the four words.
    return code >= 0 && code <= 3 ? QString::fromLatin1(kWords[code]) : QString();
}

QString TaskJournalText(const TaskValues& old, const TaskValues& now, const JournalLookups& lookups,
                        const QLocale& locale) {
    QString text;
    if (now.title != old.title)
        addLine(text, "Title: ", now.title);
    if (now.status != old.status)
        addLine(text,
                "Status: ", lookups.statusDescription ? lookups.statusDescription(now.status) : QString());
    if (now.priority != old.priority)
        addLine(text, "Priority: ", QString::number(now.priority));
    if (now.project != old.project)
        addLine(text, "Project: ", projectName(now.project, lookups.projectTitle));
    if (now.assignedTo != old.assignedTo) {
        QString name;
        // The line is written even when no name is found; an id of -1 leaves the value empty.
        if (now.assignedTo != -1 && lookups.userDisplayName)
            name = lookups.userDisplayName(now.assignedTo);
        addLine(text, "Assigned To: ", name);
    }
    if (now.due != old.due)
        addLine(text, "Due: ", ShortDateText(now.due, locale));
    if (now.estComplDate != old.estComplDate)
        addLine(text, "Est. Compl. Date: ", ShortDateText(now.estComplDate, locale));
    if (workingFlag(now.working) != workingFlag(old.working)) {
        QString value;
        // Any nonzero flag is written as "1"; a value that became NULL is written empty.
        if (!now.working.isNull())
            value = workingFlag(now.working) != 0 ? QStringLiteral("1") : QStringLiteral("0");
        addLine(text, "Working: ", value);
    }
    // A description of one NUL character is a placeholder for no text, not a change.
    const bool loneNul = now.description.size() == 1 && now.description.at(0) == QChar(0);
    if (now.description != old.description && !loneNul)
        addDescription(text, now.description);
    return storedTaskText(text);
}

QString JournalComment(const QString& typed) {
    QString comment = typed;
    comment.remove(QLatin1Char('\''));
    return comment;
}

QString ProjectJournalText(const ProjectValues& old, const ProjectValues& now,
                           const std::function<QString(qint64)>& projectTitle, const QLocale& locale) {
    QString text;
    if (now.title != old.title)
        addLine(text, "Title: ", now.title);
    if (now.statusText != old.statusText)
        addLine(text, "Status: ", now.statusText);
    if (now.startDate != old.startDate)
        addLine(text, "Start Date: ", ShortDateText(now.startDate, locale));
    if (now.dueDate != old.dueDate)
        addLine(text, "Due Date: ", ShortDateText(now.dueDate, locale));
    if (now.dateComplete != old.dateComplete)
        addLine(text, "Date Complete: ", ShortDateText(now.dateComplete, locale));
    if (now.ownerText != old.ownerText)
        addLine(text, "Owner: ", now.ownerText);
    if (now.parent != old.parent)
        text += QLatin1String("Project: ") + projectName(now.parent, projectTitle) + kLineEnd + kLineEnd;
    return text;
}

QString AddedTaskJournalText(const AddedTask& task, const QLocale& locale) {
    QString text;
    if (!task.title.isEmpty())
        addLine(text, "Title: ", task.title);
    // Priority, status and assigned user are always written, even when empty.
    addLine(text, "Priority: ", QString::number(task.priority));
    addLine(text, "Status: ", task.statusText);
    if (task.due != 0)
        addLine(text, "Due: ", ShortDateText(task.due, locale));
    if (task.estComplDate != 0)
        addLine(text, "Est. Compl. Date: ", ShortDateText(task.estComplDate, locale));
    addLine(text, "Assigned To: ", task.assignedToText);
    if (!task.projectTitle.isEmpty())
        addLine(text, "Project: ", task.projectTitle);
    if (!task.description.isEmpty())
        addDescription(text, task.description);
    return storedTaskText(text);
}

} // namespace records
