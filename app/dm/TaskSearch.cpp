#include "dm/TaskSearch.h"

#include "engine/Database.h"
#include "engine/TextOrder.h"
#include "records/Journal.h"
#include "records/SearchIndex.h"

#include <QSqlQuery>

#include <algorithm>

namespace TaskSearch {
namespace {

bool inWord(QChar c) {
    return c.isLetterOrNumber() || c.isMark();
}

// Calls word(start, length) for each run of letters and digits of text's first maxScan characters.
template <typename F> void eachWord(const QString& text, qsizetype maxScan, F word) {
    const qsizetype end = std::min(text.size(), maxScan);
    qsizetype i = 0;
    while (i < end) {
        while (i < end && !inWord(text.at(i)))
            ++i;
        const qsizetype start = i;
        while (i < end && inWord(text.at(i)))
            ++i;
        if (i > start)
            word(start, i - start);
    }
}

bool holdsEvery(const QString& text, const QStringList& words) {
    QStringList missing = words;
    eachWord(text, 65536, [&](qsizetype start, qsizetype length) {
        if (missing.isEmpty())
            return;
        const QString folded = engine::foldText(text.mid(start, length));
        missing.removeIf([&](const QString& w) { return folded.startsWith(w); });
    });
    return missing.isEmpty();
}

// Lines, tabs and other control characters would break the one-line cell: blanks, one for one,
// so that the marks keep their places.
QString oneLine(QString text) {
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return text;
}

QStringList commentsOf(engine::Database& db, qint64 task) {
    QStringList comments;
    db.select(QStringLiteral("SELECT Comment FROM Activity WHERE ID = ? AND Comment <> '' "
                             "ORDER BY ChangeDate DESC"),
              {task}, [&](const QSqlQuery& q) { comments << q.value(0).toString(); });
    return comments;
}

// The description or comment that shows best why the task was found: one holding a word the
// title lacks.
void placeContext(engine::Database& db, Found& f, const QString& description, const QStringList& words) {
    if (holdsEvery(f.title, words))
        return;
    QStringList lacking;
    for (const QString& w : words)
        if (!holdsEvery(f.title, {w}))
            lacking << w;
    auto tryText = [&](const QString& text) {
        if (marksIn(text, lacking).isEmpty())
            return false;
        std::tie(f.context, f.contextMarks) = inContext(text, words);
        return true;
    };
    if (tryText(description))
        return;
    for (const QString& comment : commentsOf(db, f.id))
        if (tryText(comment))
            return;
}

} // namespace

QStringList words(const QString& typed) {
    QStringList out;
    eachWord(typed, typed.size(), [&](qsizetype start, qsizetype length) {
        const QString w = engine::foldText(typed.mid(start, length));
        if (!w.isEmpty() && !out.contains(w))
            out << w;
    });
    return out;
}

QString matchExpression(const QString& typed) {
    auto quoted = [](QString w) {
        return QLatin1Char('"') + w.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QStringLiteral("\"*");
    };
    QStringList terms;
    eachWord(typed, typed.size(), [&](qsizetype start, qsizetype length) {
        const QString raw = typed.mid(start, length);
        const QString folded = engine::foldText(raw);
        // The index folds most letters as titles compare, but not every one: a word is also found
        // as it was written.
        const QString term = folded.isEmpty() || folded == raw.toLower()
                                 ? quoted(folded.isEmpty() ? raw : folded)
                                 : QStringLiteral("(%1 OR %2)").arg(quoted(folded), quoted(raw));
        if (!terms.contains(term))
            terms << term;
    });
    return terms.join(QStringLiteral(" AND "));
}

Result find(engine::Database& db, const QString& typed, int limit) {
    Result result;
    const QStringList w = words(typed);
    const QString match = matchExpression(typed);
    if (match.isEmpty() || limit <= 0)
        return result;
    // A word in the title counts most, one in the description more than one in a comment.
    const QString sql =
        QStringLiteral("SELECT Tasks.ID, Tasks.Title, Tasks.Status, StatusDescs.Description, Tasks.Project, "
                       "Projects.Title, Tasks.AssignedTo, Users.DisplayName, Tasks.Description "
                       "FROM %1 JOIN Tasks ON Tasks.ID = %1.rowid "
                       "LEFT JOIN Projects ON Projects.ID = Tasks.Project "
                       "LEFT JOIN Users ON Users.ID = Tasks.AssignedTo "
                       "LEFT JOIN StatusDescs ON StatusDescs.StatusCode = Tasks.Status "
                       "WHERE %1 MATCH ? ORDER BY bm25(%1, 10.0, 2.0, 1.0), Tasks.ID DESC LIMIT ?")
            .arg(records::searchTableName());
    QStringList descriptions;
    db.select(sql, {match, limit + 1}, [&](const QSqlQuery& q) {
        if (result.tasks.size() == limit) {
            result.more = true;
            return;
        }
        Found f;
        f.id = q.value(0).toLongLong();
        f.title = oneLine(q.value(1).toString());
        f.status = q.value(2).toInt();
        f.statusText = q.value(3).isNull() ? records::StatusWord(f.status) : q.value(3).toString();
        f.project = q.value(4).toLongLong();
        f.projectTitle = q.value(5).toString();
        f.assignedTo = q.value(6).toLongLong();
        f.assignee = q.value(7).toString();
        result.tasks << f;
        descriptions << q.value(8).toString();
    });
    for (qsizetype i = 0; i < result.tasks.size(); ++i) {
        Found& f = result.tasks[i];
        f.titleMarks = marksIn(f.title, w);
        placeContext(db, f, descriptions.at(i), w);
    }
    return result;
}

TaskFilters widenedFor(const TaskFilters& filters, int status, qint64 assignedTo, qint64 project) {
    TaskFilters wide = filters;
    auto add = [](QList<qint64>& list, qint64 value) {
        if (!list.isEmpty() && !list.contains(value))
            list << value;
    };
    add(wide.users, assignedTo);
    add(wide.statuses, status);
    add(wide.projects, project);
    return wide;
}

Marks marksIn(const QString& text, const QStringList& words, int maxScan) {
    Marks marks;
    eachWord(text, maxScan, [&](qsizetype start, qsizetype length) {
        const QString folded = engine::foldText(text.mid(start, length));
        for (const QString& w : words)
            if (folded.startsWith(w)) {
                marks.append({int(start), int(length)});
                return;
            }
    });
    return marks;
}

std::pair<QString, Marks> inContext(const QString& text, const QStringList& words, int width) {
    const Marks marks = marksIn(text, words);
    if (marks.isEmpty())
        return {};
    // A third of the room before the first mark, starting at a word.
    qsizetype from = std::max<qsizetype>(0, marks.first().first - width / 3);
    while (from > 0 && from < marks.first().first && inWord(text.at(from - 1)))
        ++from;
    qsizetype to = std::min(text.size(), from + width);
    while (to < text.size() && to > marks.first().first + marks.first().second && inWord(text.at(to)))
        --to;
    QString piece = oneLine(text.mid(from, to - from));
    int shift = -int(from);
    if (from > 0) {
        piece.prepend(QChar(0x2026));
        shift += 1;
    }
    if (to < text.size())
        piece.append(QChar(0x2026));
    Marks moved;
    for (const auto& [start, length] : marks)
        if (start >= from && start + length <= to)
            moved.append({start + shift, length});
    return {piece, moved};
}

} // namespace TaskSearch
