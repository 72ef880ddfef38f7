#pragma once

#include "engine/EngineError.h"

#include <QString>

namespace engine {
class Database;
}

// The rights a Users row grants.
enum class Right {
    Administrator, // user maintenance and the purge
    ProjectAdmin,  // adding, changing, arranging and deleting projects
};

// A command that the stored rows do not allow: the user's right, or a rule such as keeping an
// administrator. Windows show its text as a warning, like the program's other refusals.
class Refusal : public engine::EngineError {
  public:
    explicit Refusal(const QString& text);
};

// Rights as the Users table holds them now, not as they were when the program started: another
// administrator may have changed them since.
class Rights {
  public:
    static const char* const kProjectAdminsOnly;

    // The refusal text of a command that needs the right.
    static QString refusalText(Right right);
    static bool holds(engine::Database& db, qint64 userId, Right right);
    // Throws a Refusal when the user does not hold the right. Must run inside the write transaction
    // of the command it guards, so that a right withdrawn before the commit stops the command.
    static void require(engine::Database& db, qint64 userId, Right right);
    static bool isRefusal(const engine::EngineError& e);
};
