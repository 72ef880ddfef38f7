#pragma once

#include "dm/TaskList.h"

#include <QByteArray>
#include <QString>

namespace engine {
class Database;
}

// Writes the tasks of the loaded task tree that have a due or an estimated completion date as an
// iCalendar file (RFC 5545), one to-do per task in tree order, for calendar programs to import.
// The file holds nothing of the moment it is written, so two exports of the same data are the
// same bytes.
class CalendarExport {
  public:
    // The descriptions and journal times are read from db.
    explicit CalendarExport(engine::Database& db);

    // The whole file. Engine errors reach the caller.
    QByteArray calendar(const TaskTreeStore& tree);
    // Creates or replaces the file with the whole calendar. When anything fails, a file that was
    // there stays as it was, and none is left behind where there was none.
    bool writeFile(const TaskTreeStore& tree, const QString& path);
    QString errorString() const { return m_error; }

    // A priority of 1 (most urgent) to 10 on the iCalendar scale of 1 (highest) to 9; 0 for a
    // number outside the program's range, which says "no priority".
    static int icalPriority(int priority);
    // A task's identity in every export: its id and the time of its first journal row, which no
    // other database is likely to share.
    static QString uid(qint64 id, const QString& firstChange);
    // A text as a value may hold it: line breaks as line feeds, every other control character but
    // the tab as a blank.
    static QString valueText(const QString& text);

  private:
    engine::Database& m_db;
    QString m_error;
};
