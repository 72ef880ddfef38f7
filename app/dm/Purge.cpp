#include "dm/Purge.h"

#include "engine/Database.h"
#include "engine/DateTimeNumber.h"
#include "os/Os.h"

const char* const Purge::kNoTasksMessage = "No tasks met criteria.";
const char* const Purge::kNoKindMessage =
    "Please tick \"Deleted Tasks\", \"Completed Tasks\" or both to choose which tasks to delete.";

QString Purge::confirmText(int count) {
    return QString::number(count) + QStringLiteral(" tasks found.  Delete?");
}

QDate Purge::defaultPriorTo() {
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

QList<qint64> Purge::findTasks(const PurgeCriteria& criteria) {
    const QList<int> codes = statusCodes(criteria);
    if (codes.isEmpty())
        return {};
    QVariantList params;
    QStringList marks;
    for (int code : codes) {
        params << code;
        marks << QStringLiteral("?");
    }
    QString sql = QStringLiteral("SELECT ID FROM Tasks WHERE Status IN (") + marks.join(QLatin1Char(',')) +
                  QStringLiteral(") AND NOT EXISTS (SELECT * FROM Activity WHERE Activity.ID = Tasks.ID");
    if (criteria.priorTo.isValid()) {
        // Stamps are stored as text that begins with the date, so a day compares with them as text.
        sql += QStringLiteral(" AND ChangeDate >= ?");
        params << engine::dateToSql(criteria.priorTo);
    }
    sql += QLatin1Char(')');
    QList<qint64> ids;
    m_db.select(sql, params, [&](const QSqlQuery& q) { ids << q.value(0).toLongLong(); });
    return ids;
}

void Purge::deleteTask(qint64 id) {
    engine::Database::Transaction tx(m_db);
    m_db.exec(QStringLiteral("DELETE FROM Tasks WHERE ID = ?"), {id});
    m_db.exec(QStringLiteral("DELETE FROM Activity WHERE ID = ?"), {id});
    m_db.exec(QStringLiteral("DELETE FROM Predecessors WHERE TaskID = ? OR PredecessorID = ?"), {id, id});
    tx.commit();
}

void Purge::deleteTasks(const QList<qint64>& ids) {
    for (qint64 id : ids)
        deleteTask(id);
}
