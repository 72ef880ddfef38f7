#pragma once

#include "dm/ProjectCommands.h"

#include <QVariant>

namespace engine {
class TableDataset;
}

// The task tree's changes of one stored row, through its table so that the record rules run and
// the change is journalled with it. An edit the user has open on that row is stored together with
// the change; when nothing could be stored, the user's edit stays open as it was, and a row that
// was not in edit is left unchanged in browse. Engine errors and refusals reach the caller, after
// that undoing; a row locked by another user gives Refused, the data module having said why.
class TaskCommands {
  public:
    using Outcome = ProjectCommands::Outcome;

    // id 0 names the task being inserted, as its new node does.
    // A deleted task keeps its row, with status 0; its journal row is a 'D'.
    static Outcome markDeleted(engine::TableDataset& tasks, qint64 id);
    // project -1: none.
    static Outcome moveToProject(engine::TableDataset& tasks, qint64 id, qint64 project);
    // The Project View's drop of a project node: parent -1 makes it a top-level project.
    static Outcome moveProject(engine::TableDataset& projects, qint64 id, qint64 parent);

  private:
    static Outcome store(engine::TableDataset& ds, qint64 id, const QString& field, const QVariant& value);
};
