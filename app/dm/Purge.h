#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace engine {
class Database;
}

// The choices of the purge dialog.
struct PurgeCriteria {
    // A task with a journal row dated on or after this day stays. No date: every task with any
    // journal row stays.
    QDate priorTo;
    bool deletedTasks = true;
    bool completedTasks = true;
    bool incompleteTasks = false;
    bool tasksOnHold = false;
};

// Removes old tasks physically with their journal and dependency rows. The statements go straight
// to the tables: no record rule runs and no journal row records the purge.
class Purge {
  public:
    static const char* const kNoTasksMessage;
    // Shown instead of running a selection that could match nothing.
    static const char* const kNoKindMessage;
    // The confirmation for count tasks: the number, then " tasks found.  Delete?".
    static QString confirmText(int count);
    // The date the dialog starts with: a year back from the program's today.
    static QDate defaultPriorTo();
    // The chosen status codes in the order deleted, completed, incomplete, on hold.
    static QList<int> statusCodes(const PurgeCriteria& criteria);

    explicit Purge(engine::Database& db);

    // The tasks that meet the criteria, in the order the engine delivers them. With no kind of
    // task chosen, empty without asking the engine. Engine errors reach the caller.
    QList<qint64> findTasks(const PurgeCriteria& criteria);
    // The task row, its journal rows and every dependency row naming it, together or not at all.
    // Must not run inside a transaction of the caller's, which would undo it only as a whole.
    void deleteTask(qint64 id);
    // Each task as above, in the given order. The first engine error ends the run and reaches the
    // caller; the tasks before it stay removed.
    void deleteTasks(const QList<qint64>& ids);

  private:
    engine::Database& m_db;
};
