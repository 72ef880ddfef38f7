/*
 * Reads users, status descriptions and projects into plain values. Each function runs one select
 * whose callback fills a local result row by row.
 */
#include "records/Users.h"

#include "engine/Database.h"
#include "os/Os.h"

#include <QSqlQuery>

namespace records {

QString currentLogin() {
    // A login of 300 characters becomes its first 255, matching the stored form.
    return os::loginName().left(255);
}

std::optional<LoginUser> findLoginUser(engine::Database& db, const QString& login) {
    std::optional<LoginUser> found;
    // If several users share the name, ORDER BY ID LIMIT 1 picks the lowest id.
    db.select(QStringLiteral("SELECT ID, Enabled, Administrator, ProjectAdmin FROM Users WHERE Username = ? "
                             "ORDER BY ID LIMIT 1"),
              {login}, [&](const QSqlQuery& q) {
                  auto isOne = [&](int column) {
                      // Only a stored 1 counts as true; NULL, 0 or any other number gives false.
                      return !q.value(column).isNull() && q.value(column).toLongLong() == 1;
                  };
                  found = LoginUser{q.value(0).toLongLong(), isOne(1), isOne(2), isOne(3)};
              });
    return found;
}

namespace {
Choices choices(engine::Database& db, const QString& sql) {
    Choices out;
    db.select(sql, {}, [&](const QSqlQuery& q) {
        out.ids << q.value(0).toLongLong();
        out.names << q.value(1).toString();
    });
    return out;
}
} // namespace

Choices userChoices(engine::Database& db) {
    // textOrder supplies the ordering expression for DisplayName; ID then fixes the order of users
    // with equal names.
    return choices(db, QStringLiteral("SELECT ID, DisplayName FROM Users ORDER BY ") +
                           db.textOrder(QStringLiteral("DisplayName")) + QStringLiteral(", ID"));
}

Choices statusChoices(engine::Database& db) {
    return choices(db, QStringLiteral("SELECT StatusCode, Description FROM StatusDescs ORDER BY StatusCode"));
}

QList<ProjectChoice> projectChoices(engine::Database& db) {
    QList<ProjectChoice> out;
    // One read of the whole table rather than a cursor step per project.
    db.select(QStringLiteral("SELECT ID, Parent, Title FROM Projects"), {}, [&](const QSqlQuery& q) {
        // A NULL Parent is reported as -1, the same as a top-level project.
        out.append({q.value(0).toLongLong(), q.value(1).isNull() ? -1 : q.value(1).toLongLong(),
                    q.value(2).toString()});
    });
    return out;
}

} // namespace records
