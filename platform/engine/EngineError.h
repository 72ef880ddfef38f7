#pragma once

#include <QString>
#include <stdexcept>

class QSqlError;

namespace engine {

// Error codes the program reacts to; every other engine failure carries
// 1000 + SQLite's primary result code.
enum ErrorCode {
    ErrLocked = 300, // the database or a table is locked by another user
    ErrDatabaseExists = 400,
    ErrNoSuchTable = 401,
    ErrRecordLocked = 1300, // a row is being edited by another user
    ErrRecordMissing = 1301,
    ErrFieldTooLong = 1302,
    ErrFieldRequired = 1303,
    ErrNotOpen = 1304,
    ErrCannotOpen = 1305, // the database file cannot be created, opened or read
};

class EngineError : public std::runtime_error {
  public:
    EngineError(int code, const QString& message);
    int code() const { return m_code; }
    QString message() const { return m_message; }

    // Maps a failed statement's error to our codes, keeping the engine's own text.
    static EngineError fromSql(const QSqlError& error, const QString& statement = {});
    // The same for a result code and message straight from SQLite.
    static EngineError fromSqlite(int resultCode, const QString& text);

  private:
    int m_code;
    QString m_message;
};

} // namespace engine
