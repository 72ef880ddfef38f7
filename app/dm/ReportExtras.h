#pragma once

#include "dm/ReportLayout.h"

#include <QLocale>

namespace engine {
class Database;
}

// A journal time stamp as the history list writes it: the locale's short date and time.
QString ReportStampText(const QVariant& stamp, const QLocale& locale);

// One task's extra report lines, read from the database: its description from the task table,
// its predecessors and successors as the dependency lists give them, and its journal newest
// first. Only the kinds wanted are read. Engine errors reach the caller.
ReportTaskExtras ReadReportExtras(engine::Database& db, qint64 taskId, const ReportOptions& wanted,
                                  const QLocale& locale);

// The report's extras callback over db. It reads the tables without moving any dataset, so the
// task record and its detail panel stay where they are while the report runs.
std::function<ReportTaskExtras(const TaskNodeData&, const ReportOptions&)>
DatabaseReportExtras(engine::Database& db, const QLocale& locale = QLocale::system());
