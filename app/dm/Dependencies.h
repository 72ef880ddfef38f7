#pragma once

#include <QString>

namespace engine {
class Database;
class Field;
class TableDataset;
} // namespace engine

// The dependency rows between tasks, without windows: a row (TaskID, PredecessorID) says that the
// task waits for its predecessor. Every change runs in a write transaction of its own, with bound
// values; engine errors reach the caller.
class Dependencies {
  public:
    // The end of a link a task takes, seen from the task at its other end.
    enum class Side { Predecessor, Successor };

    // The title a task created as the given side of another starts with: a prefix and the other's
    // title, cut and marked with "..." when the whole would not fit the column.
    static QString linkedTaskTitle(Side side, const engine::Field& otherTitle);

    // Makes other the given side of current. A link that exists already is refused by the table's
    // key, with the engine's message.
    static void link(engine::Database& db, qint64 current, qint64 other, Side side);
    // Removes the row; a row that is gone already is no error.
    static void unlink(engine::Database& db, qint64 task, qint64 predecessor);

    // Posts the task being inserted in tasks and makes it the given side of other.
    // The task, its journal row and the link commit together or not at all: when any of them
    // fails, tasks stays in insert with what was typed, as after any failed post, and the error
    // reaches the caller. Returns the new task's id, or -1 when a record rule stopped the post
    // without an error.
    static qint64 postLinked(engine::TableDataset& tasks, qint64 other, Side side);
};
