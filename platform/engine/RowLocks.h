#pragma once

#include <QHash>
#include <QString>

#include <sys/types.h>

namespace engine {

// Locks between processes on one byte each of a lock file beside the database.
// Open-file-description locks belong to this object's descriptor: they are dropped only when it
// is closed or the process ends (even by SIGKILL), never by some other descriptor being closed,
// and two objects in one process exclude each other like two processes do. Within one object,
// owners (the datasets of a session) exclude each other as well.
//
// The lock file lies in a folder that the whole team may write, so it is trusted only as far as
// it can be checked: it must be a regular file reached without a symbolic link, and it must still
// be the file at its path whenever a lock is taken, since copies that locked a replaced file
// would no longer exclude each other. A lock that fails for any reason but another holder throws
// EngineError (ErrLockFailed); only a conflict is reported as false.
class RowLocks {
  public:
    static constexpr qint64 kSessionSlot = 0;   // shared by every open copy
    static constexpr qint64 kBootstrapSlot = 1; // held while a new database is created

    // program names the application in the messages about the lock file.
    explicit RowLocks(const QString& program = QStringLiteral("the program")) : m_program(program) {}
    ~RowLocks();
    RowLocks(const RowLocks&) = delete;
    RowLocks& operator=(const RowLocks&) = delete;

    // Opens the lock file, creating it if missing with at most the folder's group read and write
    // permissions. An existing file keeps its permissions.
    bool open(const QString& path, QString* error = nullptr);
    void close();
    bool isOpen() const { return m_fd >= 0; }

    // A row's exclusive lock for owner; false when anybody else holds it, another owner of this
    // object included. Never waits. Only the owner's unlock frees it.
    bool tryLockRow(int region, qint64 id, const void* owner);
    void unlockRow(int region, qint64 id, const void* owner);

    bool lockShared(qint64 slot);
    bool lockExclusive(qint64 slot, bool wait);
    void unlock(qint64 slot);
    // Whether anybody but this object holds a lock that conflicts with an exclusive one on slot.
    bool lockedByOthers(qint64 slot) const;

    static qint64 offsetOf(int region, qint64 id);
    // Whether a failed lock call's errno means that somebody else holds the lock.
    static bool isConflict(int error);

  private:
    bool setLock(qint64 offset, short type, bool wait);
    // Throws when the path no longer leads to the file this object has open.
    void checkStillInPlace() const;
    [[noreturn]] void throwLockError(int error) const;
    QString m_program;
    int m_fd = -1;
    QString m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    QHash<qint64, const void*> m_rows; // the rows this object holds, by owner
};

} // namespace engine
