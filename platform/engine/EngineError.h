#pragma once

#include <QString>
#include <stdexcept>

namespace engine {

// Error codes the program reacts to; every other engine failure carries ErrEngineBase plus the
// engine's primary result code.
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
    ErrLockFailed = 1306, // the lock file cannot be used: a failure of the locking, not another user's lock

    ErrEngineBase = 1000,
    ErrGeneral = ErrEngineBase + 1,     // a statement, field or operation that cannot be carried out
    ErrAborted = ErrEngineBase + 4,     // the transaction was rolled back
    ErrReadOnly = ErrEngineBase + 8,    // the dataset or the file may not be written
    ErrConstraint = ErrEngineBase + 19, // a rule of the schema or the record refused the change
};

class EngineError : public std::runtime_error {
  public:
    EngineError(int code, const QString& message);
    int code() const { return m_code; }
    QString message() const { return m_message; }

  private:
    int m_code;
    QString m_message;
};

} // namespace engine
