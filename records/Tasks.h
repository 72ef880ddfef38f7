#pragma once

#include <QChar>
#include <QString>
#include <QVariant>

namespace engine {
class Database;
class TableDataset;
} // namespace engine

namespace records {

// The journal row of a task change, in the caller's write transaction so that the change and its
// row commit together. The comment is stored as given, cut to the column's size.
void addTaskJournalRow(engine::Database& db, qint64 taskId, qint64 user, QChar changeType,
                       const QString& changes, const QString& comment);

// A task stored outside the task record's editing, as the mail add-in stores one.
struct NewTask {
    QString title;
    int priority = 5;
    int status = 1;
    QVariant due;          // a date; NULL leaves the column's default
    QVariant estComplDate; // a date; NULL leaves the column's default
    qint64 assignedTo = -1;
    qint64 project = -1;
    QString description;
};

// Inserts the task through tasks (a dataset over Tasks, so that sizes and stored forms are the
// record's) and its 'I' journal row with changes, both in one write transaction: a task is never
// stored without its row. Returns the new id. On an engine error nothing is stored and tasks
// stays in insert with the values, for the caller to cancel.
qint64 insertTask(engine::TableDataset& tasks, const NewTask& task, qint64 user, const QString& changes);

} // namespace records
