#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace engine {
class Database;
class TableDataset;
} // namespace engine

// The rules of user maintenance and who may run the administration commands, without windows.
class UserRules {
  public:
    static const char* const kDeleteQuestion;
    // Closing the user window without an enabled administrator.
    static const char* const kNoEnabledAdministrator;
    // Deleting a user while nobody else is an administrator.
    static const char* const kLastAdministrator;
    // An administration command run by someone who is not an administrator.
    static const char* const kAdministratorsOnly;

    // Whether the user's stored row says administrator. Asked when a command runs, so a right
    // taken away by another administrator counts at once.
    static bool isAdministrator(engine::Database& db, qint64 userId);
    // Stored rows only: a change not yet posted does not count.
    static bool enabledAdministratorExists(engine::Database& db);
    // Enabled or not.
    static bool otherAdministratorExists(engine::Database& db, qint64 userId);
    // Incomplete and on-hold tasks assigned to the user.
    static int openTaskCount(engine::Database& db, qint64 userId);

    struct Choice {
        QList<qint64> ids;
        QStringList names;
    };
    // Everybody but the user, by display name: whom open tasks may go to.
    static Choice otherUsers(engine::Database& db, qint64 userId);

    // Deletes the current row of users after moving its open tasks to reassignTo (-1: nobody);
    // without reassignTo no task changes. Both commit together or not at all.
    static void deleteUser(engine::TableDataset& users, std::optional<qint64> reassignTo);
};
