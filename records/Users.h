#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace engine {
class Database;
}

// Who is at the keyboard, and the lists a task's or project's values are chosen from.
namespace records {

// The login name as the users table holds it (at most 255 characters).
QString currentLogin();

struct LoginUser {
    qint64 id = -1;
    bool enabled = false; // Enabled is 1; 0 or NULL is not
    bool administrator = false;
    bool projectAdmin = false;
};
// The user whose stored name equals the login exactly (letter case counts); none when there is none.
std::optional<LoginUser> findLoginUser(engine::Database& db, const QString& login);

// Keys and the texts shown for them, in the order they are offered.
struct Choices {
    QList<qint64> ids;
    QStringList names;
};
// Every user, enabled or not, by display name in the program's order, then by id.
Choices userChoices(engine::Database& db);
// Every status code with its description, by code.
Choices statusChoices(engine::Database& db);

struct ProjectChoice {
    qint64 id = -1;
    qint64 parent = -1; // -1 at the top level
    QString title;
};
// Every project, for a tree the caller builds.
QList<ProjectChoice> projectChoices(engine::Database& db);

} // namespace records
