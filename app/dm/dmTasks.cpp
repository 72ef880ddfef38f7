// The record rules of the task record: defaults, completion dates, the journal row of every
// change, and the lists that follow the current task.
#include "dm/TaskList.h"
#include "dm/dm.h"
#include "os/Os.h"
#include "records/Tasks.h"

#include <QDate>
#include <QScopeGuard>
#include <QStringList>

// Copies the current ETasks row into a TaskValues snapshot. A null Project or AssignedTo becomes
// -1, the same value DBFTasksAfterInsert gives a new task's project. BeforeEdit uses the snapshot
// as the before-image, and writeTaskJournal uses it as the after-image.
records::TaskValues Tdm1::currentTaskValues() const {
    auto f = [this](const char* name) -> engine::Field& {
        return ETasks.fieldByName(QString::fromLatin1(name));
    };
    records::TaskValues v;
    v.title = f("Title").asString();
    v.status = int(f("Status").asInteger());
    v.priority = int(f("Priority").asInteger());
    v.description = f("Description").asString();
    v.project = f("Project").isNull() ? -1 : f("Project").asInteger();
    v.assignedTo = f("AssignedTo").isNull() ? -1 : f("AssignedTo").asInteger();
    v.due = f("Due").asDateTime();
    v.estComplDate = f("EstComplDate").asDateTime();
    v.working = f("Working").value();
    return v;
}

// Resets the before-image so that a new task's first journal row shows every field as changed.
// Status and priority -1 differ from the 1 and 5 set in DBFTasksAfterInsert. Status -1 is also not
// 2, so a task first saved with status 2 still gets its DateComplete.
void Tdm1::DBFTasksBeforeInsert(engine::Dataset&) {
    OldTaskValues = records::TaskValues();
    OldTaskValues.status = -1;
    OldTaskValues.priority = -1;
    OldTaskValues.working = 0;
}

// Runs once the engine has made the blank row: it fills the defaults, tells listeners, and marks
// the pending change as an insert.
void Tdm1::DBFTasksAfterInsert(engine::Dataset& ds) {
    ds.fieldByName(QStringLiteral("Title")).setValue(QStringLiteral("(New Task)"));
    ds.fieldByName(QStringLiteral("Priority")).setValue(5);
    ds.fieldByName(QStringLiteral("AssignedTo")).setValue(CurrentUserID);
    ds.fieldByName(QStringLiteral("Working")).setValue(0);
    ds.fieldByName(QStringLiteral("Project")).setValue(-1);
    ds.fieldByName(QStringLiteral("Status")).setValue(1);
    notify(&DataEvents::taskInsertStarted);
    // writeTaskJournal reads this type; the history query shows 'I' as 'Added'.
    TaskChangeType = QLatin1Char('I');
}

void Tdm1::DBFTasksBeforeEdit(engine::Dataset&) {
    // Snapshot taken before any field changes, so the journal can diff against it and BeforePost
    // can tell whether the status has just reached 2.
    OldTaskValues = currentTaskValues();
}

void Tdm1::DBFTasksAfterEdit(engine::Dataset&) {
    notify(&DataEvents::taskEditStarted);
    // Shown as 'Changed' in the history list.
    TaskChangeType = QLatin1Char('E');
}

// Example: an edit taking Status from 1 to 2 stamps today's date; re-saving a task whose
// remembered status is already 2 leaves the date alone.
void Tdm1::DBFTasksBeforePost(engine::Dataset& ds) {
    // Completion is stamped when a task becomes complete; nothing ever clears it.
    if (ds.fieldByName(QStringLiteral("Status")).asInteger() == 2 && OldTaskValues.status != 2)
        ds.fieldByName(QStringLiteral("DateComplete")).setValue(os::today());
}

// Builds the change text by diffing OldTaskValues against the row as it is now, then adds one
// journal row for the task's ID and the current user. The lookups turn status codes, project IDs
// and user IDs into readable text, and a null lookup result gives empty text.
void Tdm1::writeTaskJournal(engine::Dataset& ds) {
    const records::TaskValues now = currentTaskValues();
    records::JournalLookups lookups;
    lookups.statusDescription = [this](int code) {
        return EStatusDescs.lookup(QStringLiteral("StatusCode"), code, QStringLiteral("Description"))
            .toString();
    };
    lookups.projectTitle = [this](qint64 id) {
        const QVariant v = EProjects.lookup(QStringLiteral("ID"), id, QStringLiteral("Title"));
        return v.isNull() ? QString() : v.toString();
    };
    lookups.userDisplayName = [this](qint64 id) {
        const QVariant v = EUsers.lookup(QStringLiteral("ID"), id, QStringLiteral("DisplayName"));
        return v.isNull() ? QString() : v.toString();
    };
    const QString changes = records::TaskJournalText(OldTaskValues, now, lookups);
    // A failed post may be tried again after the status changed back, so the 'D' is not kept.
    const QChar type = now.status == 0 ? QLatin1Char('D') : TaskChangeType;
    const QString comment = records::JournalComment(taskComment());
    records::addTaskJournalRow(EDBDatabase1, ds.fieldByName(QStringLiteral("ID")).asInteger(), CurrentUserID,
                               type, changes, comment);
}

void Tdm1::DBFTasksAfterPost(engine::Dataset& ds) {
    // The row is stored even when reading its lists fails.
    const auto stored = qScopeGuard([this] { notify(&DataEvents::taskStored); });
    // This also refreshes the remembered status to the value just saved.
    readTaskLists(ds);
}

void Tdm1::DBFTasksBeforeCancel(engine::Dataset& ds) {
    // The flag says whether it is an insert that is being cancelled.
    notify(&DataEvents::taskCancelling, ds.state() == engine::DatasetState::Insert);
    // Makes the next BeforeScroll skip its post, so the row being cancelled is not saved.
    CancelInProgress = true;
}

void Tdm1::DBFTasksAfterCancel(engine::Dataset&) {
    notify(&DataEvents::taskCancelled);
}

void Tdm1::DBFTasksBeforeScroll(engine::Dataset& ds) {
    // Moving to another task saves the edit in progress, with its journal row.
    if (ds.editing() && !CancelInProgress)
        ds.post();
    // Cleared on every scroll, so the flag spares only one move.
    CancelInProgress = false;
}

void Tdm1::DBFTasksAfterScroll(engine::Dataset& ds) {
    // Whatever the lists do, the row that is now current is told.
    const auto shown = qScopeGuard([this] { notify(&DataEvents::taskRecordChanged); });
    // taskListsRead is sent only when the three lists were actually reopened.
    if (readTaskLists(ds))
        notify(&DataEvents::taskListsRead);
}

// Returns false and leaves the lists as they were when details are hidden, the predecessor list is
// inactive, or the row is being inserted. Otherwise it rebinds the predecessor, successor and
// history lists to the current task's ID and reopens them.
bool Tdm1::readTaskLists(engine::Dataset& ds) {
    if (!detailsShown() || !EPredecessors.active())
        return false;
    // A new task keeps the status it was remembered with (none), so that its first journal row
    // names its status.
    if (ds.state() == engine::DatasetState::Insert)
        return false;
    // Keeps the remembered status in step with the row now shown, so BeforePost compares against
    // it.
    if (ds.hasRecord())
        OldTaskValues.status = int(ds.fieldByName(QStringLiteral("Status")).asInteger());
    // With no current record, 0 is bound as the ID.
    const qint64 id = ds.hasRecord() ? ds.fieldByName(QStringLiteral("ID")).asInteger() : 0;
    // The same three statements for every task, so they stay prepared.
    static const QString predecessors = PredecessorQueryText(), successors = SuccessorQueryText(),
                         history = HistoryQueryText();
    EPredecessors.setSql(predecessors, {id});
    ESuccessors.setSql(successors, {id});
    EActivity.setSql(history, {id});
    // Each list is opened only after all three have their SQL.
    EPredecessors.open();
    ESuccessors.open();
    EActivity.open();
    return true;
}

// Adds the text field Stat to both dependency lists and routes their calculated-field and scroll
// events to this class.
void Tdm1::setUpCessorLists() {
    for (engine::QueryDataset* list : {&EPredecessors, &ESuccessors})
        list->addCalculatedField(QStringLiteral("Stat"), engine::FieldType::Text);
    EPredecessors.events.onCalcFields = [this](engine::Dataset& ds) { ZPredecessorsCalcFields(ds); };
    ESuccessors.events.onCalcFields = [this](engine::Dataset& ds) { ZSuccessorsCalcFields(ds); };
    EPredecessors.events.afterScroll = [this](engine::Dataset& ds) { DBFPredecessorsAfterScroll(ds); };
    ESuccessors.events.afterScroll = [this](engine::Dataset& ds) { DBFSuccessorsAfterScroll(ds); };
}

namespace {
void calcStat(engine::Dataset& ds) {
    // Only the real list statements carry these columns; the placeholders opened at start do not.
    const engine::Field* due = ds.findField(QStringLiteral("Due"));
    if (!due)
        return;
    // CessorStat combines the task's due date, the PS and SS summaries, its status and today into
    // the Stat text.
    ds.fieldByName(QStringLiteral("Stat"))
        .setValue(CessorStat(due->value(), ds.fieldByName(QStringLiteral("PS")).value(),
                             ds.fieldByName(QStringLiteral("SS")).value(),
                             ds.fieldByName(QStringLiteral("Status")).value(), os::today()));
}
} // namespace

void Tdm1::ZPredecessorsCalcFields(engine::Dataset& ds) {
    calcStat(ds);
}

void Tdm1::ZSuccessorsCalcFields(engine::Dataset& ds) {
    calcStat(ds);
}

void Tdm1::DBFPredecessorsAfterScroll(engine::Dataset& ds) {
    if (detailsShown())
        notify(&DataEvents::dependencyListMoved, true, !ds.isEmpty());
}

void Tdm1::DBFSuccessorsAfterScroll(engine::Dataset& ds) {
    if (detailsShown())
        notify(&DataEvents::dependencyListMoved, false, !ds.isEmpty());
}

namespace {
// The SELECT shared by both dependency lists; callers join the parts with newlines. PS takes the
// minimum over a task's predecessors with status above 0, with status 1 and 3 mapped to 1 and
// status 2 mapped to 2. Example: predecessors with statuses 2 and 3 give min(2,1) = 1; all at 2
// give 2; none give null. SS does the same over successors.
QStringList cessorHead() {
    return {
        QStringLiteral(
            "SELECT Tasks.ID as ID, Tasks.Title as Title, Tasks.Status as Status, Tasks.Priority as "
            "Priority, TaskID, PredecessorID,"),
        QStringLiteral(
            " Tasks.Working as Working, Tasks.Project as Project, Tasks.AssignedTo as AssignedTo, "
            "Tasks.DateComplete as DateComplete, Tasks.EstComplDate as EstComplDate, Tasks.Due as Due, "
            "Projects.Title as ProjectTitle, DisplayName "),
        QStringLiteral(
            ", (SELECT Min(CASE b.Status WHEN 1 THEN 1 WHEN 2 THEN 2 WHEN 3 THEN 1 END) From "
            "Predecessors, Tasks b where Tasks.ID = TaskID AND b.ID = PredecessorID and b.Status > 0) as PS"),
        QStringLiteral(
            ", (SELECT Min(CASE b.Status WHEN 1 THEN 1 WHEN 2 THEN 2 WHEN 3 THEN 1 END) From "
            "Predecessors, Tasks b where Tasks.ID = PredecessorID AND b.ID = TaskID and b.Status > 0) as SS"),
        QStringLiteral("FROM Predecessors, Tasks "),
        QStringLiteral(" LEFT JOIN Projects ON Project = Projects.ID "),
        QStringLiteral(" LEFT JOIN Users ON Users.ID = Tasks.AssignedTo ")};
}
} // namespace

QString Tdm1::PredecessorQueryText() {
    // Lists the tasks the bound task depends on: Predecessors rows whose TaskID is the bound ID,
    // joined to the task named by PredecessorID.
    return (cessorHead() << QStringLiteral(" WHERE Predecessors.TaskID = ?")
                         << QStringLiteral("   AND Predecessors.PredecessorID = Tasks.ID"))
        .join(QLatin1Char('\n'));
}

QString Tdm1::SuccessorQueryText() {
    // The reverse: Predecessors rows naming the bound ID as PredecessorID, joined to the dependent
    // task.
    return (cessorHead() << QStringLiteral(" WHERE Predecessors.PredecessorID = ?")
                         << QStringLiteral("   AND Predecessors.TaskID = Tasks.ID"))
        .join(QLatin1Char('\n'));
}

QString Tdm1::HistoryQueryText() {
    // Activity rows for the bound task ID, newest first. Change codes become words, and unknown
    // codes are shown as they are. The inner join with Users drops any row whose User has no Users
    // row.
    return QStringList{
        QStringLiteral("Select Activity.ID as ID, \"ChangeDate\", User, ChangeType,"),
        QStringLiteral("CASE ChangeType WHEN 'I' THEN 'Added' WHEN 'E' THEN 'Changed' WHEN 'D' THEN "
                       "'Deleted' ELSE ChangeType END AS ChangeDesc,"),
        QStringLiteral("Comment, Changes, DisplayName"),
        QStringLiteral("FROM Activity, Users"),
        QStringLiteral("WHERE User = Users.ID"),
        QStringLiteral("AND Activity.ID = ?"),
        QStringLiteral("ORDER BY \"ChangeDate\" DESC")}
        .join(QLatin1Char('\n'));
}
