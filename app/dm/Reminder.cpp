/*
 * Reads the signed-in user's due tasks, words the reminder, and keeps the memory that decides
 * whether to show it. readDueTasks gives the sorted list that reminderText shortens into a summary
 * and a body, and escapeMarkup prepares that body for a server that reads markup. Memory::take
 * compares the same list with the ids already named today. toText and fromText carry that memory
 * across restarts.
 */
#include "dm/Reminder.h"

#include "engine/Database.h"
#include "engine/DateTimeNumber.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>

namespace reminder {

QList<DueTask> readDueTasks(engine::Database& db, qint64 user, const QDate& today) {
    QList<DueTask> due;
    // Status 1 is incomplete, so the query itself leaves out completed, deleted and on-hold tasks.
    db.select(QStringLiteral("SELECT ID, Title, Due FROM Tasks "
                             "WHERE AssignedTo = ? AND Status = 1 AND Due IS NOT NULL"),
              {user}, [&](const QSqlQuery& q) {
                  // The zero date, as the mail add-in may store it, is no date.
                  const QDate date = engine::dateFromNumber(engine::dateNumberFromSql(q.value(2)));
                  if (date.isValid() && date <= today)
                      due.append({q.value(0).toLongLong(), q.value(1).toString(), date});
              });
    // The earliest due date comes first, so the most overdue tasks survive the cut to
    // kTitlesShown. Equal titles fall back to the id so the order is total.
    std::sort(due.begin(), due.end(), [](const DueTask& a, const DueTask& b) {
        if (a.due != b.due)
            return a.due < b.due;
        const int byTitle = a.title.compare(b.title, Qt::CaseInsensitive);
        return byTitle != 0 ? byTitle < 0 : a.id < b.id;
    });
    return due;
}

namespace {

// One line of the body: line breaks and other control characters would break the list apart.
QString oneLine(const QString& title) {
    // Only the start can show; a huge title costs no more than a short one.
    QString text = title.left(kTitleLength * 4);
    for (QChar& c : text) {
        const QChar::Category cat = c.category();
        if (cat == QChar::Other_Control || cat == QChar::Separator_Line || cat == QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
    }
    // Collapses the runs of spaces the replacements leave and trims both ends, so a title made
    // only of control characters becomes empty.
    text = text.simplified();
    if (text.isEmpty())
        return QStringLiteral("(no title)");
    if (text.size() <= kTitleLength)
        return text;
    // Leaves room for the ellipsis: a 100-character title becomes 79 characters plus the ellipsis,
    // 80 in all. If the 79th character is the first half of a surrogate pair, 78 are kept so the
    // pair is not split.
    int cut = kTitleLength - 1;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

} // namespace

Text reminderText(const QList<DueTask>& due) {
    const qsizetype n = due.size();
    Text text;
    text.summary = n == 1 ? QStringLiteral("Vorrel: 1 task due") : QStringLiteral("Vorrel: %1 tasks due").arg(n);
    QStringList lines;
    // With 7 tasks the body has five titles, then "and 2 more".
    for (qsizetype i = 0; i < std::min<qsizetype>(n, kTitlesShown); ++i)
        lines << oneLine(due.at(i).title);
    if (n > kTitlesShown)
        lines << QStringLiteral("and %1 more").arg(n - kTitlesShown);
    text.body = lines.join(QLatin1Char('\n'));
    return text;
}

QString escapeMarkup(const QString& plain) {
    QString out;
    out.reserve(plain.size());
    // Only the three characters below are replaced; quotes pass through unchanged.
    for (const QChar c : plain) {
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else
            out += c;
    }
    return out;
}

bool Memory::take(const QList<DueTask>& due, const QDate& today) {
    // An empty list neither reminds nor touches the remembered day, so a day with nothing due
    // keeps the earlier set.
    if (due.isEmpty())
        return false;
    // A new day forgets every id named, so the first non-empty list of a day always grows the set
    // and reminds.
    if (m_day != today) {
        m_day = today;
        m_named.clear();
    }
    bool grew = false;
    // Ids named earlier today that are now missing from due stay in the set, so a task that
    // returns does not remind again.
    for (const DueTask& t : due)
        if (!m_named.contains(t.id)) {
            m_named.insert(t.id);
            grew = true;
        }
    return grew;
}

QString Memory::toText() const {
    if (!m_day.isValid())
        return QString();
    // Sorted so that the kept ids are the smallest kIdsKept and the same set always gives the same
    // text.
    QList<qint64> ids(m_named.cbegin(), m_named.cend());
    std::sort(ids.begin(), ids.end());
    QStringList items;
    for (qsizetype i = 0; i < std::min<qsizetype>(ids.size(), kIdsKept); ++i)
        items << QString::number(ids.at(i));
    QString text = m_day.toString(Qt::ISODate);
    if (!items.isEmpty())
        text += QLatin1Char(' ') + items.join(QLatin1Char(','));
    return text;
}

bool Memory::fromText(const QString& text) {
    // Ids have at most 18 digits, which always fits in qint64, so toLongLong below cannot
    // overflow.
    static const QRegularExpression form(QStringLiteral(R"(^(\d{4}-\d{2}-\d{2})(?: (\d{1,18}(?:,\d{1,18})*))?$)"));
    // Cleared first so that every false return leaves nothing remembered.
    m_day = QDate();
    m_named.clear();
    // Surrounding whitespace is ignored. The length limit counts 11 for the date and its space,
    // and 19 for each id of up to 18 digits plus its comma.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    // A list longer than the writer makes is damaged, not half read.
    if (trimmed.size() > 11 + kIdsKept * 19)
        return false;
    const QRegularExpressionMatch m = form.match(trimmed);
    // The pattern checks only the shape; QDate rejects an impossible day such as month 13.
    const QDate day = m.hasMatch() ? QDate::fromString(m.captured(1), Qt::ISODate) : QDate();
    if (!day.isValid())
        return false;
    const QStringList items = m.captured(2).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (items.size() > kIdsKept)
        return false;
    m_day = day;
    for (const QString& item : items)
        m_named.insert(item.toLongLong());
    return true;
}

} // namespace reminder
