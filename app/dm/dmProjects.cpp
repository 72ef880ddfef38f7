// The record rules of the project record: defaults, the refusal of a project that would be its own
// ancestor or of a user without the right, the journal row of every change, what a deleted project
// leaves behind, and the computed columns of the project history.
#include "dm/Rights.h"
#include "dm/dm.h"

namespace {
// A lookup only reads: the table neither moves nor changes.
QString lookupText(const engine::TableDataset& table, const char* keyField, qint64 key,
                   const char* resultField) {
    const QVariant v = const_cast<engine::TableDataset&>(table).lookup(QString::fromLatin1(keyField), key,
                                                                       QString::fromLatin1(resultField));
    return v.isNull() ? QString() : v.toString();
}

// Empty rather than NULL: NULL marks the rows of deletes, which have neither.
QVariant journalText(const QString& text) {
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}
} // namespace

records::ProjectValues Tdm1::currentProjectValues() const {
    auto f = [this](const char* name) -> engine::Field& {
        return EProjects.fieldByName(QString::fromLatin1(name));
    };
    records::ProjectValues v;
    v.title = f("Title").asString();
    v.parent = f("Parent").isNull() ? -1 : f("Parent").asInteger();
    if (!f("Status").isNull())
        v.statusText = lookupText(EStatusDescs, "StatusCode", f("Status").asInteger(), "Description");
    v.startDate = f("StartDate").asDateTime();
    v.dueDate = f("DueDate").asDateTime();
    v.dateComplete = f("DateComplete").asDateTime();
    const engine::Field& owner = f("AssignedTo");
    if (!owner.isNull() && owner.asInteger() != -1)
        v.ownerText = lookupText(EUsers, "ID", owner.asInteger(), "DisplayName");
    return v;
}

void Tdm1::DBFProjectsAfterInsert(engine::Dataset& ds) {
    notify(&DataEvents::projectInsertStarted);
    ProjectChangeType = QLatin1Char('I');
    // Everything the new project starts with counts as changed.
    OldProjectValues = records::ProjectValues();
    ds.fieldByName(QStringLiteral("Title")).setValue(QStringLiteral("(new project)"));
    ds.fieldByName(QStringLiteral("Parent")).setValue(-1);
    ds.fieldByName(QStringLiteral("AssignedTo")).setValue(-1);
    ds.fieldByName(QStringLiteral("Status")).setValue(1);
}

void Tdm1::DBFProjectsBeforeEdit(engine::Dataset&) {
    OldProjectValues = currentProjectValues();
    ProjectChangeType = QLatin1Char('E');
    notify(&DataEvents::projectEditStarted);
}

void Tdm1::DBFProjectsBeforePost(engine::Dataset& ds) {
    const engine::Field& id = ds.fieldByName(QStringLiteral("ID"));
    const engine::Field& parent = ds.fieldByName(QStringLiteral("Parent"));
    // A new project has no id yet, so it cannot be its own parent.
    if (!id.isNull() && !parent.isNull() && id.asInteger() == parent.asInteger())
        throw engine::EngineError(engine::ErrConstraint, QStringLiteral("ID = Parent"));
}

void Tdm1::DBFProjectsWritten(engine::Dataset& ds) {
    Rights::require(EDBDatabase1, CurrentUserID, Right::ProjectAdmin);
    const engine::Field& id = ds.fieldByName(QStringLiteral("ID"));
    const engine::Field& parent = ds.fieldByName(QStringLiteral("Parent"));
    // Another copy may have moved the new parent under this project since this copy read the
    // tree; walking the stored parents up from the new one finds that. UNION ends the walk on a
    // loop already stored.
    if (!id.isNull() && !parent.isNull() && parent.asInteger() != -1 &&
        EDBDatabase1
                .scalar(QStringLiteral("WITH RECURSIVE up(ID) AS (SELECT ? UNION SELECT Projects.Parent FROM "
                                       "Projects JOIN up ON Projects.ID = up.ID) "
                                       "SELECT COUNT(*) FROM up WHERE ID = ?"),
                        {parent.asInteger(), id.asInteger()})
                .toLongLong() != 0)
        throw engine::EngineError(engine::ErrConstraint, QStringLiteral("ID = Parent"));
    writeProjectJournal(ds);
}

void Tdm1::writeProjectJournal(engine::Dataset& ds) {
    const QString changes =
        records::ProjectJournalText(OldProjectValues, currentProjectValues(),
                                    [this](qint64 id) { return lookupText(EProjects, "ID", id, "Title"); });
    const int commentSize = EProjectActivity.fieldByName(QStringLiteral("Comment")).size();
    const QString comment = projectComment().left(commentSize);
    EDBDatabase1.exec(QStringLiteral("INSERT INTO ProjectActivity (ID, User, ChangeType, Changes, Comment) "
                                     "VALUES (?, ?, ?, ?, ?)"),
                      {ds.fieldByName(QStringLiteral("ID")).value(), CurrentUserID,
                       QString(ProjectChangeType), journalText(changes), journalText(comment)});
}

void Tdm1::DBFProjectsAfterPost(engine::Dataset& ds) {
    notify(&DataEvents::projectStored, ds.fieldByName(QStringLiteral("ID")).asInteger(),
           ds.fieldByName(QStringLiteral("Title")).asString());
    // Read again so that the row just written is there, and the change text shown follows.
    if (EProjectActivity.active() && !ds.detailsHeld())
        EProjectActivity.first();
}

void Tdm1::ZProjectsBeforeCancel(engine::Dataset& ds) {
    notify(&DataEvents::projectCancelling, ds.state() == engine::DatasetState::Insert);
}

void Tdm1::ZProjectsAfterCancel(engine::Dataset&) {
    notify(&DataEvents::projectCancelled);
}

void Tdm1::DBFProjectsBeforeDelete(engine::Dataset& ds) {
    Rights::require(EDBDatabase1, CurrentUserID, Right::ProjectAdmin);
    const QVariant id = ds.fieldByName(QStringLiteral("ID")).value();
    // Statements of their own, so that a caller walking EQuery keeps its rows.
    EDBDatabase1.exec(QStringLiteral("INSERT INTO ProjectActivity (ID, User, ChangeType) VALUES (?, ?, 'D')"),
                      {id, CurrentUserID});
    EDBDatabase1.exec(QStringLiteral("UPDATE Tasks SET Project = -1 WHERE Project = ?"), {id});
    // Only the direct sub-projects move up; theirs stay where they are.
    EDBDatabase1.exec(QStringLiteral("UPDATE Projects SET Parent = -1 WHERE Parent = ?"), {id});
}

void Tdm1::MoveProjectToRootLevel(qint64 id) {
    engine::Database::Transaction tx(EDBDatabase1);
    Rights::require(EDBDatabase1, CurrentUserID, Right::ProjectAdmin);
    EDBDatabase1.exec(QStringLiteral("UPDATE Projects SET Parent = -1 WHERE ID = ?"), {id});
    tx.commit();
}

void Tdm1::ZProjectsCalcFields(engine::Dataset& ds) {
    if (!detailsShown())
        return;
    const engine::Field& status = ds.fieldByName(QStringLiteral("Status"));
    if (status.isNull() || records::StatusWord(int(status.asInteger())).isEmpty())
        return;
    ds.fieldByName(QStringLiteral("StatusDesc")).setValue(records::StatusWord(int(status.asInteger())));
}

void Tdm1::ZProjectActivityCalcFields(engine::Dataset& ds) {
    const QString type = ds.fieldByName(QStringLiteral("ChangeType")).asString();
    QString desc;
    if (type == QLatin1String("I"))
        desc = QStringLiteral("Added");
    else if (type == QLatin1String("E"))
        desc = QStringLiteral("Changed");
    else if (type == QLatin1String("D"))
        desc = QStringLiteral("Deleted");
    ds.fieldByName(QStringLiteral("ChangeDesc")).setValue(desc);
}

void Tdm1::ZProjectActivityAfterScroll(engine::Dataset& ds) {
    notify(&DataEvents::projectHistoryMoved,
           ds.hasRecord() ? ds.fieldByName(QStringLiteral("Changes")).asString() : QString());
}
