/*
 * Finds and physically deletes old tasks chosen by status and by the age of their journal rows.
 * findTasks and each deleteTask build the same condition through criteriaSql, so a task found
 * earlier is deleted only if it still meets that condition when its turn comes. deleteTasks counts
 * the tasks deleted and the tasks left. Status numbers follow statusCodes: 0 deleted, 1
 * incomplete, 2 completed, 3 on hold.
 */
#include "dm/Purge.h"

#include "dm/Rights.h"
#include "engine/Database.h"
#include "engine/DateTimeNumber.h"
#include "os/Os.h"
#include "records/Tables.h"

#include <QScopeGuard>
#include <QSqlQuery>

const char* const Purge::kNoTasksMessage = "No tasks met criteria.";
const char* const Purge::kNoKindMessage =
    "Please tick \"Deleted Tasks\", \"Completed Tasks\" or both to choose which tasks to delete.";

QString Purge::confirmText(int count) {
    return QString::number(count) + QStringLiteral(" tasks found.  Delete?");
}

QString Purge::resultText(const Result& result) {
    return QStringLiteral("%1 tasks deleted.  %2 tasks were kept because they have changed since they were "
                          "found or are being updated by another user.")
        .arg(result.deleted)
        .arg(result.skipped);
}

QDate Purge::defaultPriorTo() {
    // This is 365 days, not a calendar year, so across a leap day it lands one day later than the
    // same date a year back.
    return os::today().addDays(-365);
}

QList<int> Purge::statusCodes(const PurgeCriteria& criteria) {
    QList<int> codes;
    if (criteria.deletedTasks)
        codes << 0;
    if (criteria.completedTasks)
        codes << 2;
    if (criteria.incompleteTasks)
        codes << 1;
    if (criteria.tasksOnHold)
        codes << 3;
    return codes;
}

Purge::Purge(engine::Database& db) : m_db(db) {}

// Example: with deleted and completed chosen and a date, this gives " Status IN (?,?) AND NOT
// EXISTS (SELECT * FROM Activity WHERE Activity.ID = Tasks.ID AND ChangeDate >= ?)" and appends 0,
// 2 and the date to params. A task with no journal row at all matches.
QString Purge::criteriaSql(const PurgeCriteria& criteria, QVariantList& params) {
    const QList<int> codes = statusCodes(criteria);
    if (codes.isEmpty())
        return {};
    QStringList marks;
    for (int code : codes) {
        params << code;
        marks << QStringLiteral("?");
    }
    QString sql = QStringLiteral(" Status IN (") + marks.join(QLatin1Char(',')) +
                  QStringLiteral(") AND NOT EXISTS (SELECT * FROM Activity WHERE Activity.ID = Tasks.ID");
    if (criteria.priorTo.isValid()) {
        // Stamps are stored as text that begins with the date, so a day compares with them as text.
        sql += QStringLiteral(" AND ChangeDate >= ?");
        params << engine::dateToSql(criteria.priorTo);
    }
    return sql + QLatin1Char(')');
}

QList<qint64> Purge::findTasks(const PurgeCriteria& criteria) {
    QVariantList params;
    const QString condition = criteriaSql(criteria, params);
    if (condition.isEmpty())
        return {};
    QList<qint64> ids;
    m_db.select(QStringLiteral("SELECT ID FROM Tasks WHERE") + condition, params,
                [&](const QSqlQuery& q) { ids << q.value(0).toLongLong(); });
    return ids;
}

bool Purge::deleteTask(qint64 id, const PurgeCriteria& criteria, qint64 currentUser) {
    // The id goes first because its placeholder comes before the condition's placeholders in the
    // DELETE below.
    QVariantList params{id};
    const QString condition = criteriaSql(criteria, params);
    engine::Database::Transaction tx(m_db);
    Rights::require(m_db, currentUser, Right::Administrator);
    // The administrator check runs before the empty-criteria return, so a non-administrator is
    // refused even when nothing could match.
    if (condition.isEmpty())
        return false;
    // A task in edit elsewhere is about to get a new journal row: it is no longer old.
    engine::RowLocks& locks = m_db.rowLocks();
    const int region = records::table(QStringLiteral("Tasks")).lockRegion;
    if (!locks.tryLockRow(region, id, this))
        return false;
    // Releases the row on every return after the lock was taken, and also when an engine error
    // unwinds out of the statements below.
    const auto unlock = qScopeGuard([&] { locks.unlockRow(region, id, this); });
    // The criteria again: the task may have been reopened or changed since it was found.
    if (m_db.exec(QStringLiteral("DELETE FROM Tasks WHERE ID = ? AND") + condition, params)
            .numRowsAffected() != 1)
        return false;
    // Reached only after exactly one task row went, so its journal rows and every dependency
    // naming it on either side go with it in the same transaction.
    m_db.exec(QStringLiteral("DELETE FROM Activity WHERE ID = ?"), {id});
    m_db.exec(QStringLiteral("DELETE FROM Predecessors WHERE TaskID = ? OR PredecessorID = ?"), {id, id});
    tx.commit();
    return true;
}

Purge::Result Purge::deleteTasks(const QList<qint64>& ids, const PurgeCriteria& criteria,
                                 qint64 currentUser) {
    Result result;
    // Increments whichever counter the outcome picks. An error thrown by deleteTask stops the
    // loop.
    for (qint64 id : ids)
        ++(deleteTask(id, criteria, currentUser) ? result.deleted : result.skipped);
    return result;
}
