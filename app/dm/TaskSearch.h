#pragma once

#include "dm/TaskList.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace engine {
class Database;
}

// "Find Tasks...": the words typed, looked up in the full-text index of every task's title,
// description and journal comments, whatever the filters, the status or the view.
namespace TaskSearch {

// Where the words were seen, as [start, length) spans of a shown text.
using Marks = QList<std::pair<int, int>>;

struct Found {
    qint64 id = 0;
    QString title;
    Marks titleMarks;
    int status = 0;
    QString statusText;
    qint64 project = -1;
    QString projectTitle;
    qint64 assignedTo = -1;
    QString assignee;
    // Where the words stand in the description or a comment, when the title alone does not hold
    // them all; empty otherwise.
    QString context;
    Marks contextMarks;
};

struct Result {
    QList<Found> tasks; // best matches first
    bool more = false;  // more tasks hold the words than were listed
};

// The words of typed, folded as titles compare: runs of letters and digits. Each matches the
// start of a word, so "repo" finds "Report".
QStringList words(const QString& typed);
// The index query for the words typed: each one quoted, so that no character typed is taken as
// the query language's own; empty for no words.
QString matchExpression(const QString& typed);

// The tasks holding every word, at most limit of them.
Result find(engine::Database& db, const QString& typed, int limit = 200);

// The filters with what they lack to show a task of that status, user and project: each list
// that names some and not the task's own gets it added; the rest stay as they are.
TaskFilters widenedFor(const TaskFilters& filters, int status, qint64 assignedTo, qint64 project);

// The spans of text where a word starts with one of the words; only the first maxScan characters
// are looked at.
Marks marksIn(const QString& text, const QStringList& words, int maxScan = 65536);
// A piece of text of about width characters around its first mark, on one line, with "…" where
// it was cut; the marks moved to the piece. Empty when text has no mark.
std::pair<QString, Marks> inContext(const QString& text, const QStringList& words, int width = 90);

} // namespace TaskSearch
