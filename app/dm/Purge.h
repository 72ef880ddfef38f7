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
    struct Result {
        int deleted = 0;
        // Found, but by the time of their delete changed so that they no longer meet the criteria,
        // or held in edit by somebody.
        int skipped = 0;
    };

    static const char* const kNoTasksMessage;
    // Shown instead of running a selection that could match nothing.
    static const char* const kNoKindMessage;
    // The confirmation for count tasks: the number, then " tasks found.  Delete?".
    static QString confirmText(int count);
    // What a run that skipped tasks reports.
    static QString resultText(const Result& result);
    // The date the dialog starts with: a year back from the program's today.
    static QDate defaultPriorTo();
    // The chosen status codes in the order deleted, completed, incomplete, on hold.
    static QList<int> statusCodes(const PurgeCriteria& criteria);

    explicit Purge(engine::Database& db);

    // The tasks that meet the criteria, in the order the engine delivers them. With no kind of
    // task chosen, empty without asking the engine. Engine errors reach the caller.
    QList<qint64> findTasks(const PurgeCriteria& criteria);
    // The task row, its journal rows and every dependency row naming it, together or not at all,
    // when the task still meets the criteria and nobody holds it in edit; false when it was left.
    // The criteria, the row lock and the right of currentUser, who must be an administrator, are
    // all taken inside the delete's transaction. Must not run inside a transaction of the
    // caller's, which would undo it only as a whole.
    bool deleteTask(qint64 id, const PurgeCriteria& criteria, qint64 currentUser);
    // Each task as above, in the given order. The first engine error or refusal ends the run and
    // reaches the caller; the tasks before it stay removed.
    Result deleteTasks(const QList<qint64>& ids, const PurgeCriteria& criteria, qint64 currentUser);

  private:
    // " Status IN (...) AND NOT EXISTS (...)" of a statement on Tasks, with its values; empty
    // when no kind of task is chosen.
    static QString criteriaSql(const PurgeCriteria& criteria, QVariantList& params);

    engine::Database& m_db;
};
