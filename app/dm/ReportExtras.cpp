/*
 * Reads the description, dependency lists and journal that a printed report adds under a task.
 * ReadReportExtras queries only the kinds the options ask for. readLinks turns predecessor or
 * successor rows into ReportLink entries. DatabaseReportExtras wraps ReadReportExtras as the
 * per-task callback that the report writer calls.
 */
#include "dm/ReportExtras.h"

#include "dm/dm.h"
#include "engine/Database.h"
#include "engine/DateTimeNumber.h"

#include <QSqlQuery>

QString ReportStampText(const QVariant& stamp, const QLocale& locale) {
    const QDateTime t = engine::timestampFromSql(stamp);
    // A stamp the engine cannot read as a time is shown as its raw text rather than dropped.
    if (!t.isValid())
        return stamp.toString();
    return locale.toString(t, QLocale::ShortFormat);
}

namespace {

std::vector<ReportLink> readLinks(engine::Database& db, const QString& sql, qint64 taskId) {
    std::vector<ReportLink> links;
    // Columns are read by name, so the Tdm1 query texts must yield Status, Title and DisplayName.
    db.select(sql, {taskId}, [&](const QSqlQuery& q) {
        ReportLink link;
        link.Status = qint16(q.value(QStringLiteral("Status")).toInt());
        link.Title = q.value(QStringLiteral("Title")).toString();
        link.DisplayName = q.value(QStringLiteral("DisplayName")).toString();
        links.push_back(link);
    });
    return links;
}

} // namespace

ReportTaskExtras ReadReportExtras(engine::Database& db, qint64 taskId, const ReportOptions& wanted,
                                  const QLocale& locale) {
    ReportTaskExtras extras;
    // The description is always read, because this row is also what proves the task still exists.
    db.select(QStringLiteral("SELECT Description FROM Tasks WHERE ID = ?"), {taskId},
              [&](const QSqlQuery& q) {
                  extras.found = true;
                  extras.Description = q.value(0).toString();
              });
    // A task that is gone from the table gives found false, and no other query runs for it.
    if (!extras.found)
        return extras;
    if (!wanted.PrintDescription)
        extras.Description.clear();
    if (wanted.PrintPredecessors)
        extras.predecessors = readLinks(db, Tdm1::PredecessorQueryText(), taskId);
    if (wanted.PrintSuccessors)
        extras.successors = readLinks(db, Tdm1::SuccessorQueryText(), taskId);
    if (wanted.PrintHistory)
        db.select(Tdm1::HistoryQueryText(), {taskId}, [&](const QSqlQuery& q) {
            extras.history.push_back({ReportStampText(q.value(QStringLiteral("ChangeDate")), locale),
                                      q.value(QStringLiteral("ChangeDesc")).toString(),
                                      q.value(QStringLiteral("DisplayName")).toString(),
                                      q.value(QStringLiteral("Comment")).toString()});
        });
    return extras;
}

std::function<ReportTaskExtras(const TaskNodeData&, const ReportOptions&)>
DatabaseReportExtras(engine::Database& db, const QLocale& locale) {
    // db is held by reference and must outlive the callback; the locale is copied.
    return [&db, locale](const TaskNodeData& task, const ReportOptions& wanted) {
        return ReadReportExtras(db, task.ID, wanted, locale);
    };
}
