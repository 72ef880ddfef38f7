#pragma once

#include "dm/dm.h"
#include "records/Users.h"

#include <QString>

#include <memory>
#include <optional>

// What the windows of one run share: the data module with its database session, and who uses it.
// The program makes one and hands it to every window it opens; tests make their own.
class AppContext {
  public:
    // Who is at the keyboard, once the start has found the login among the users.
    struct Session {
        QString login;
        records::LoginUser user;
        bool signedIn() const { return user.id >= 0; }
    };

    AppContext();
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    Tdm1& data() { return *m_dm; }
    const Tdm1& data() const { return *m_dm; }
    const Session& session() const { return m_session; }

    // Finds login among the stored users. An enabled user becomes the session's, the one every
    // journal row names; otherwise the text says why the program may not be used, and nothing changes.
    std::optional<QString> signIn(const QString& login);

  private:
    std::unique_ptr<Tdm1> m_dm;
    Session m_session;
};
