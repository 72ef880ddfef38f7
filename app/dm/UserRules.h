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
    // Every user, enabled or not, but except, by display name and then id.
    static Choice usersByName(engine::Database& db, std::optional<qint64> except = std::nullopt);
    // Everybody but the user: whom open tasks may go to.
    static Choice otherUsers(engine::Database& db, qint64 userId) { return usersByName(db, userId); }

    // Stores the row being edited or inserted for currentUser, who must be an administrator.
    // Throws a Refusal, leaving the row in edit, when not.
    static void storeUser(engine::TableDataset& users, qint64 currentUser);
    // Deletes the current row of users for currentUser after moving its open tasks to reassignTo
    // (-1: nobody); without reassignTo no task changes. Both commit together or not at all.
    // Refused (a Refusal) when no other administrator would be left or currentUser is no
    // administrator; both are read inside the delete's transaction, so that two administrators
    // deleting each other at once cannot leave none.
    static void deleteUser(engine::TableDataset& users, std::optional<qint64> reassignTo, qint64 currentUser);
};
