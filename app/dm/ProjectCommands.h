#pragma once

#include <QtGlobal>

namespace engine {
class TableDataset;
}

// The project window's changes of one project, through the project record so that its rules run:
// the right and the ancestry are checked and the change is journalled in the write's transaction.
// Engine errors and refusals (a Refusal) reach the caller.
class ProjectCommands {
  public:
    enum class Outcome {
        Done,
        Gone,    // no stored project has the id
        Refused, // stopped by a record rule without an error; the data module has said why
    };

    // Makes parent (-1: none) the project's parent. When the post fails or is stopped, the edit
    // stays open with the new parent, as after any failed post, for the caller to cancel.
    static Outcome setParent(engine::TableDataset& projects, qint64 id, qint64 parent);
    // Deletes the project; its rule journals the delete and makes its tasks project-less and its
    // direct sub-projects top-level ones. Refused when a rule kept the row.
    static Outcome remove(engine::TableDataset& projects, qint64 id);

  private:
    // Puts projects on the stored row of id; false when there is none.
    static bool goTo(engine::TableDataset& projects, qint64 id);
};
