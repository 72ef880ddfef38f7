/*
 * Writes task journal rows into Activity and inserts a new task through a Tasks dataset.
 * insertTask hooks the dataset's onWritten event so that the journal row is written once the new
 * row has its id, inside the same post.
 */
#include "records/Tasks.h"

#include "records/Tables.h"

#include "engine/TableDataset.h"

namespace records {

void addTaskJournalRow(engine::Database& db, qint64 taskId, qint64 user, QChar changeType,
                       const QString& changes, const QString& comment) {
    // Read once from the schema, so every later call cuts the comment to the Comment column's size
    // with left().
    static const int commentSize = table(QStringLiteral("Activity")).column(QStringLiteral("Comment"))->size;
    // A statement of its own, so that a caller walking a query keeps its rows.
    db.exec(QStringLiteral(
                "INSERT INTO Activity (ID, User, ChangeType, Changes, Comment) VALUES (?, ?, ?, ?, ?)"),
            {taskId, user, QString(changeType), changes, comment.left(commentSize)});
}

qint64 insertTask(engine::TableDataset& tasks, const NewTask& task, qint64 user, const QString& changes) {
    tasks.insert();
    auto set = [&](const char* field, const QVariant& v) {
        tasks.fieldByName(QLatin1String(field)).setValue(v);
    };
    set("Title", task.title);
    set("Priority", task.priority);
    set("Status", task.status);
    set("Due", task.due);
    set("EstComplDate", task.estComplDate);
    set("AssignedTo", task.assignedTo);
    set("Description", task.description);
    set("Project", task.project);
    // Stays 0 if post returns without the onWritten callback having run.
    qint64 id = 0;
    // Inside the post's write transaction, once the row has its id.
    struct Journal {
        engine::TableDataset& tasks;
        // Clears the callback on every way out of insertTask, an exception from post included, so
        // the lambda never outlives the locals it captures by reference.
        ~Journal() { tasks.events.onWritten = nullptr; }
    } journal{tasks};
    tasks.events.onWritten = [&](engine::Dataset& ds) {
        // Read inside the callback because the identity column has its value only after the write.
        id = ds.fieldByName(QStringLiteral("ID")).asInteger();
        addTaskJournalRow(ds.database(), id, user, QLatin1Char('I'), changes, QStringLiteral(""));
    };
    tasks.post();
    return id;
}

} // namespace records
