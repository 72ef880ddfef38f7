#pragma once

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

namespace engine {
class Database;
}

// Which of the signed-in user's tasks a due reminder names, what it says, and when it is said:
// no widgets and no bus, so that the rules are tested on their own.
namespace reminder {

struct DueTask {
    qint64 id = 0;
    QString title;
    QDate due;
};

// The user's incomplete tasks due on or before today, the longest overdue first (then by title,
// then id). Tasks on hold are left out: the user paused them on purpose, and a daily nag about
// them would teach the user to ignore the reminder.
QList<DueTask> readDueTasks(engine::Database& db, qint64 user, const QDate& today);

struct Text {
    QString summary;
    QString body; // plain text, one title a line
};
// At most kTitlesShown titles, then "and N more"; each title on one line, cut at kTitleLength.
constexpr int kTitlesShown = 5;
constexpr int kTitleLength = 80;
Text reminderText(const QList<DueTask>& due);
// The body for a server that reads markup in it: the characters that start markup or an entity
// are escaped, so a title shows as typed.
QString escapeMarkup(const QString& plain);

// What was named on which day. A reminder is due when the day changed, or when a task due today
// was not named yet today (the set grew); a task that left the set and came back is not new.
class Memory {
  public:
    // True when due should be announced now; then its tasks count as named today.
    bool take(const QList<DueTask>& due, const QDate& today);

    // Kept between runs as "yyyy-MM-dd id,id,...": at most kIdsKept ids; beyond that a restart
    // may remind once more of tasks already named.
    static constexpr int kIdsKept = 2000;
    QString toText() const;
    // False (and nothing remembered) for a text that is not of that form.
    bool fromText(const QString& text);
    bool isEmpty() const { return !m_day.isValid(); }

  private:
    QDate m_day;
    QSet<qint64> m_named;
};

} // namespace reminder
