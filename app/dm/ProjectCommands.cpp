/*
 * Changes one project through the project dataset's own edit, post and remove, after goTo has put
 * it on the stored row. Each command then reads the dataset's state to tell a rule's refusal from
 * success; engine errors pass through to the caller.
 */
#include "dm/ProjectCommands.h"

#include "engine/TableDataset.h"

bool ProjectCommands::goTo(engine::TableDataset& projects, qint64 id) {
    // On the row already: read nothing again, so that the record keeps its place.
    if (projects.active() && projects.hasRecord() && projects.state() != engine::DatasetState::Insert &&
        projects.fieldByName(QStringLiteral("ID")).asInteger() == id)
        return true;
    // False when no stored row has the id.
    return projects.locate(QStringLiteral("ID"), id);
}

ProjectCommands::Outcome ProjectCommands::setParent(engine::TableDataset& projects, qint64 id,
                                                    qint64 parent) {
    if (!goTo(projects, id))
        return Outcome::Gone;
    projects.edit();
    // A rule that stops the edit leaves the dataset out of edit.
    if (!projects.editing())
        return Outcome::Refused;
    projects.fieldByName(QStringLiteral("Parent")).setValue(parent);
    projects.post();
    // Still editing after post means a rule stopped the post.
    return projects.editing() ? Outcome::Refused : Outcome::Done;
}

ProjectCommands::Outcome ProjectCommands::remove(engine::TableDataset& projects, qint64 id) {
    if (!goTo(projects, id))
        return Outcome::Gone;
    projects.remove();
    // A refused delete leaves the cursor on the same id; a done one moves it to another row or to
    // none.
    const bool stayed = projects.hasRecord() && projects.fieldByName(QStringLiteral("ID")).asInteger() == id;
    return stayed ? Outcome::Refused : Outcome::Done;
}
