/*
 * Checks and changes the user table for the administration commands, each through a Database it is
 * given. The existence and count queries read stored rows only. storeUser and deleteUser open a
 * transaction, check the caller's right inside it with Rights::require, and commit only when every
 * step got through, so a throw at any step leaves nothing committed.
 */
#include "dm/UserRules.h"

#include "dm/Rights.h"
#include "engine/Database.h"
#include "engine/TableDataset.h"

#include <QSqlQuery>

const char* const UserRules::kDeleteQuestion = "Delete this user?";
const char* const UserRules::kNoEnabledAdministrator =
    "You have have no administrators enabled.  Please ensure that you have at least one user enabled as an "
    "administrator.  Otherwise you will be permanently locked out of administrative functions.";
const char* const UserRules::kLastAdministrator =
    "There are no other users with administrator priveledges.  Please ensure that at least one user has "
    "administrator priveledges before deleting any user accounts.";
const char* const UserRules::kAdministratorsOnly =
    "Only Vorrel administrators may use this command.  Please contact your Vorrel administrator.";

bool UserRules::enabledAdministratorExists(engine::Database& db) {
    // COUNT(*) yields 0 on an empty table, so a database with no users at all gives false.
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM Users WHERE Enabled = 1 AND Administrator = 1"))
               .toLongLong() > 0;
}

bool UserRules::otherAdministratorExists(engine::Database& db, qint64 userId) {
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM Users WHERE ID <> ? AND Administrator = 1"),
                     {userId})
               .toLongLong() > 0;
}

int UserRules::openTaskCount(engine::Database& db, qint64 userId) {
    // Status 1 and 3 are the same set that deleteUser reassigns, so the count shown before a
    // delete is the number of tasks it moves.
    return db
        .scalar(QStringLiteral("SELECT COUNT(*) FROM Tasks WHERE AssignedTo = ? AND Status IN (1,3)"),
                {userId})
        .toInt();
}

UserRules::Choice UserRules::usersByName(engine::Database& db, std::optional<qint64> except) {
    Choice choice;
    QVariantList params;
    QString sql = QStringLiteral("SELECT ID, DisplayName FROM Users");
    // Without except no WHERE is added and params stays empty; with except 5 the statement becomes
    // "... WHERE ID <> ? ORDER BY ..., ID" with the one parameter 5.
    if (except) {
        sql += QStringLiteral(" WHERE ID <> ?");
        params << *except;
    }
    // ID after the display name puts two users of the same name in a fixed order; ids and names
    // are filled in step, so ids[i] belongs to names[i].
    db.select(sql + QStringLiteral(" ORDER BY ") + db.textOrder(QStringLiteral("DisplayName")) +
                  QStringLiteral(", ID"),
              params, [&](const QSqlQuery& q) {
                  choice.ids << q.value(0).toLongLong();
                  choice.names << q.value(1).toString();
              });
    return choice;
}

void UserRules::storeUser(engine::TableDataset& users, qint64 currentUser) {
    engine::Database& db = users.database();
    // Started before the right is checked so that the check and the post commit together; a throw
    // from require or post skips the commit.
    engine::Database::Transaction tx(db);
    Rights::require(db, currentUser, Right::Administrator);
    users.post();
    tx.commit();
}

void UserRules::deleteUser(engine::TableDataset& users, std::optional<qint64> reassignTo,
                           qint64 currentUser) {
    engine::Database& db = users.database();
    const qint64 id = users.fieldByName(QStringLiteral("ID")).asInteger();
    engine::Database::Transaction tx(db);
    // The last administrator first: of two administrators deleting each other, the second finds
    // the first gone and is told why it cannot go on.
    if (!otherAdministratorExists(db, id))
        throw Refusal(QString::fromLatin1(kLastAdministrator));
    Rights::require(db, currentUser, Right::Administrator);
    // A reassignTo of -1 is still written, so the tasks end up assigned to -1; only a missing
    // reassignTo skips the update.
    if (reassignTo)
        db.exec(QStringLiteral("UPDATE Tasks SET AssignedTo = ? WHERE AssignedTo = ? AND Status IN (1,3)"),
                {*reassignTo, id});
    users.remove();
    // A hook may end a delete silently; the tasks must then stay with the user.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM Users WHERE ID = ?"), {id}).toLongLong() != 0)
        return;
    // Reached only once the row is gone, so the task moves and the delete commit as one.
    tx.commit();
}
