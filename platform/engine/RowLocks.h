#pragma once

#include <QSet>
#include <QString>

namespace engine {

// Locks between processes on one byte each of a lock file beside the database.
// Open-file-description locks belong to this object's descriptor: they are dropped only when it
// is closed or the process ends (even by SIGKILL), never by some other descriptor being closed,
// and two objects in one process exclude each other like two processes do.
class RowLocks {
  public:
    static constexpr qint64 kSessionSlot = 0;   // shared by every open copy
    static constexpr qint64 kBootstrapSlot = 1; // held while a new database is created

    RowLocks() = default;
    ~RowLocks();
    RowLocks(const RowLocks&) = delete;
    RowLocks& operator=(const RowLocks&) = delete;

    bool open(const QString& path, QString* error = nullptr);
    void close();
    bool isOpen() const { return m_fd >= 0; }

    // A row's exclusive lock; false when another holder has it. Never waits.
    bool tryLockRow(int region, qint64 id);
    void unlockRow(int region, qint64 id);

    bool lockShared(qint64 slot);
    bool lockExclusive(qint64 slot, bool wait);
    void unlock(qint64 slot);
    // Whether anybody but this object holds a lock that conflicts with an exclusive one on slot.
    bool lockedByOthers(qint64 slot) const;

    static qint64 offsetOf(int region, qint64 id);

  private:
    bool setLock(qint64 offset, short type, bool wait);
    int m_fd = -1;
    QSet<qint64> m_rows;
};

} // namespace engine
