#include "dm/TaskSearch.h"

#include "engine/Database.h"
#include "engine/TextOrder.h"
#include "records/Journal.h"
#include "records/SearchIndex.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>

namespace TaskSearch {
namespace {

// A word starts with a letter or digit, or with what the index's tokenizer, whose tables end
// with Unicode 6.1, takes as one: a private character, or one it does not know. Marks only
// continue a word, as accents of its letters.
bool startsWord(char32_t c) {
    const QChar::Category cat = QChar::category(c);
    return QChar::isLetterOrNumber(c) || cat == QChar::Other_NotAssigned || cat == QChar::Other_PrivateUse ||
           QChar::unicodeVersion(c) > QChar::Unicode_6_1;
}

bool inWord(char32_t c) {
    return startsWord(c) || QChar::isMark(c);
}

// The character at i, a pair of surrogates taken as one; *length says how many units it spans.
char32_t charAt(const QString& text, qsizetype i, qsizetype end, int* length) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < end && text.at(i + 1).isLowSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    }
    *length = 1;
    return c.unicode();
}

bool inWord(const QString& text, qsizetype i) {
    int n = 0;
    return inWord(charAt(text, i, text.size(), &n));
}

// Calls word(start, length) for each word of text's first maxScan characters.
template <typename F> void eachWord(const QString& text, qsizetype maxScan, F word) {
    const qsizetype end = std::min(text.size(), maxScan);
    qsizetype i = 0;
    int n = 0;
    while (i < end) {
        while (i < end && !startsWord(charAt(text, i, end, &n)))
            i += n;
        const qsizetype start = i;
        while (i < end && inWord(charAt(text, i, end, &n)))
            i += n;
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
        // as the index was given it.
        const QString stored = records::searchStoredText(raw);
        const QString term = folded.isEmpty() || folded == stored.toLower()
                                 ? quoted(folded.isEmpty() ? stored : folded)
                                 : QStringLiteral("(%1 OR %2)").arg(quoted(folded), quoted(stored));
        if (!terms.contains(term))
            terms << term;
    });
    return terms.join(QStringLiteral(" AND "));
}

namespace {

// The ids of the tasks that match, newest first: those with every word in the title, then the
// others. The index hands rows over in id order and stops at the limit, so a common word costs
// no more than a rare one; an order by relevance would score every match first.
QList<qint64> matchingIds(engine::Database& db, const QString& match, int wanted) {
    const QString sql = QStringLiteral("SELECT rowid FROM %1 WHERE %1 MATCH ? ORDER BY rowid DESC LIMIT ?")
                            .arg(records::searchTableName());
    QList<qint64> ids;
    db.select(sql, {QStringLiteral("{Title} : (%1)").arg(match), wanted},
              [&](const QSqlQuery& q) { ids << q.value(0).toLongLong(); });
    if (ids.size() >= wanted)
        return ids;
    const QSet<qint64> inTitle(ids.begin(), ids.end());
    db.select(sql, {match, wanted + int(inTitle.size())}, [&](const QSqlQuery& q) {
        const qint64 id = q.value(0).toLongLong();
        if (ids.size() < wanted && !inTitle.contains(id))
            ids << id;
    });
    return ids;
}

} // namespace

Result find(engine::Database& db, const QString& typed, int limit) {
    Result result;
    const QStringList w = words(typed);
    const QString match = matchExpression(typed);
    if (match.isEmpty() || limit <= 0)
        return result;
    QList<qint64> ids = matchingIds(db, match, limit + 1);
    result.more = ids.size() > limit;
    ids.resize(std::min<qsizetype>(ids.size(), limit));
    if (ids.isEmpty())
        return result;
    QStringList idList;
    for (qint64 id : ids)
        idList << QString::number(id);
    const QString sql =
        QStringLiteral("SELECT Tasks.ID, Tasks.Title, Tasks.Status, StatusDescs.Description, Tasks.Project, "
                       "Projects.Title, Tasks.AssignedTo, Users.DisplayName, Tasks.Description FROM Tasks "
                       "LEFT JOIN Projects ON Projects.ID = Tasks.Project "
                       "LEFT JOIN Users ON Users.ID = Tasks.AssignedTo "
                       "LEFT JOIN StatusDescs ON StatusDescs.StatusCode = Tasks.Status "
                       "WHERE Tasks.ID IN (%1)")
            .arg(idList.join(QLatin1Char(',')));
    QHash<qint64, std::pair<Found, QString>> rows;
    db.select(sql, {}, [&](const QSqlQuery& q) {
        Found f;
        f.id = q.value(0).toLongLong();
        f.title = oneLine(q.value(1).toString());
        f.status = q.value(2).toInt();
        f.statusText = q.value(3).isNull() ? records::StatusWord(f.status) : q.value(3).toString();
        f.project = q.value(4).toLongLong();
        f.projectTitle = q.value(5).toString();
        f.assignedTo = q.value(6).toLongLong();
        f.assignee = q.value(7).toString();
        rows.insert(f.id, {f, q.value(8).toString()});
    });
    for (qint64 id : ids) {
        auto it = rows.find(id);
        if (it == rows.end())
            continue;
        Found& f = it->first;
        f.titleMarks = marksIn(f.title, w);
        placeContext(db, f, it->second, w);
        result.tasks << f;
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
    while (from > 0 && from < marks.first().first && inWord(text, from - 1))
        ++from;
    qsizetype to = std::min(text.size(), from + width);
    while (to < text.size() && to > marks.first().first + marks.first().second && inWord(text, to))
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
