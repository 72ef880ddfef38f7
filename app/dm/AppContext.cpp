/*
 * Keeps the data module for one run and checks a login against the USERS table. Only an enabled
 * user becomes the session and the data module's current user.
 */
#include "dm/AppContext.h"

AppContext::AppContext() : m_dm(std::make_unique<Tdm1>()) {}

AppContext::~AppContext() = default;

std::optional<QString> AppContext::signIn(const QString& login) {
    Tdm1& dm = *m_dm;
    const std::optional<records::LoginUser> user = records::findLoginUser(dm.EDBDatabase1, login);
    if (!user) {
        // The total user count is added to the refusal text, also when the table is empty.
        const qint64 count =
            dm.EDBDatabase1.scalar(QStringLiteral("SELECT COUNT(*) as TheCount FROM USERS")).toLongLong();
        return QStringLiteral("User ") + login +
               QStringLiteral(" has not been established as a Vorrel user.  Please contact your Vorrel "
                              "administrator. (Total user count: ") +
               QString::number(count) + QLatin1Char(')');
    }
    // The user window opens on the row it stands on: the user's own.
    dm.EUsers.locate(QStringLiteral("ID"), user->id);
    // The user's row is made current before the enabled check, so this happens for a disabled user
    // as well.
    if (!user->enabled)
        return QStringLiteral("User ") + login +
               QStringLiteral(" is not enabled in the Vorrel database.  Please contact your Vorrel "
                              "administrator.");
    m_session = Session{login, *user};
    dm.CurrentUserID = user->id;
    return std::nullopt;
}
