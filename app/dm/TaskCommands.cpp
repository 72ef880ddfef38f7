#include "dm/TaskCommands.h"

#include "engine/TableDataset.h"

namespace {
// Puts ds on the row of id without reading again a row it stands on, so that an open edit stays.
bool goTo(engine::TableDataset& ds, qint64 id) {
    if (ds.state() == engine::DatasetState::Insert) {
        const engine::Field& own = ds.fieldByName(QStringLiteral("ID"));
        return (own.isNull() ? 0 : own.asInteger()) == id;
    }
    if (ds.active() && ds.hasRecord() && ds.fieldByName(QStringLiteral("ID")).asInteger() == id)
        return true;
    return id > 0 && ds.locate(QStringLiteral("ID"), id);
}
} // namespace

TaskCommands::Outcome TaskCommands::store(engine::TableDataset& ds, qint64 id, const QString& field,
                                          const QVariant& value) {
    if (!goTo(ds, id))
        return Outcome::Gone;
    const bool wasEditing = ds.editing();
    if (!wasEditing) {
        ds.edit();
        if (!ds.editing())
            return Outcome::Refused;
    }
    engine::Field& f = ds.fieldByName(field);
    const QVariant old = f.value();
    f.setValue(value);
    // Nothing was stored: what the user had typed stays, the command's own change goes.
    const auto undo = [&] {
        if (wasEditing)
            f.setValue(old);
        else if (ds.editing())
            ds.cancel();
    };
    try {
        ds.post();
    } catch (...) {
        undo();
        throw;
    }
    if (!ds.editing())
        return Outcome::Done;
    undo();
    return Outcome::Refused;
}

TaskCommands::Outcome TaskCommands::markDeleted(engine::TableDataset& tasks, qint64 id) {
    return store(tasks, id, QStringLiteral("Status"), 0);
}

TaskCommands::Outcome TaskCommands::moveToProject(engine::TableDataset& tasks, qint64 id, qint64 project) {
    return store(tasks, id, QStringLiteral("Project"), project);
}

TaskCommands::Outcome TaskCommands::moveProject(engine::TableDataset& projects, qint64 id, qint64 parent) {
    return store(projects, id, QStringLiteral("Parent"), parent);
}
