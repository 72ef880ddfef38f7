/*
 * Takes and releases one-byte open-file-description locks on a shared lock file, both for session
 * slots and for single rows. open keeps the descriptor together with the file's device and inode.
 * setLock is the one path for taking and releasing locks, and before each take it re-checks that
 * the path still names that same file. Row locks are also remembered in m_rows with their owner,
 * so the object itself decides between its own owners. close drops the descriptor and with it
 * every lock held through it.
 */
#include "engine/RowLocks.h"

#include "engine/EngineError.h"
#include "engine/SharedFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

RowLocks::~RowLocks() {
    close();
}

bool RowLocks::open(const QString& path, QString* error) {
    // Closing an earlier file first frees its locks, so one object never holds two descriptors.
    close();
    const SharedFile file = openSharedFile(path, true, QStringLiteral("lock file"), m_program, error);
    // On failure openSharedFile has already filled error.
    if (file.fd < 0)
        return false;
    m_fd = file.fd;
    m_path = path;
    // Device and inode are kept for checkStillInPlace.
    m_device = file.device;
    m_inode = file.inode;
    return true;
}

void RowLocks::close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
    // The kernel freed these locks with the descriptor; stale entries would make tryLockRow answer
    // from the map for locks no longer held.
    m_rows.clear();
}

qint64 RowLocks::offsetOf(int region, qint64 id) {
    // Region 0 holds the session slots; each table's rows follow in a region of their own.
    return (qint64(region) << 40) + id + 16;
}

bool RowLocks::isConflict(int error) {
    // F_OFD_SETLK reports a lock held elsewhere with either; everything else (no lock space left,
    // a range the file system refuses, a file system without locks) is a failure of the locking.
    return error == EAGAIN || error == EACCES;
}

void RowLocks::checkStillInPlace() const {
    struct stat st {};
    // lstat examines the path itself, so a symbolic link put there fails the regular-file test.
    if (::lstat(QFile::encodeName(m_path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_dev == m_device && st.st_ino == m_inode)
        return;
    throw EngineError(ErrLockFailed,
                      QStringLiteral("The lock file %1 has been deleted or replaced since %2 started, so "
                                     "%2 can no longer keep two users from changing the same record. "
                                     "Nothing can be changed until every copy of %2 using this database "
                                     "has been closed and started again.")
                          .arg(m_path, m_program));
}

void RowLocks::throwLockError(int error) const {
    throw EngineError(ErrLockFailed, QStringLiteral("Cannot take a lock in the lock file %1: %2")
                                         .arg(m_path, QString::fromLocal8Bit(strerror(error))));
}

bool RowLocks::setLock(qint64 offset, short type, bool wait) {
    if (m_fd < 0)
        throw EngineError(ErrLockFailed, QStringLiteral("The lock file is not open"));
    // Only taking a lock re-checks the file, so an unlock still goes through after the file has
    // been replaced.
    if (type != F_UNLCK)
        checkStillInPlace();
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = 1;
    // Open-file-description locks require l_pid to be 0.
    fl.l_pid = 0;
    for (;;) {
        if (::fcntl(m_fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0)
            return true;
        const int error = errno;
        // A signal that interrupts the call, which can happen while waiting, just retries it.
        if (error == EINTR)
            continue;
        if (type != F_UNLCK && !wait && isConflict(error))
            return false;
        if (type == F_UNLCK)
            return false; // closing the file frees whatever an unlock could not
        // Any other errno, and any failure while waiting, throws ErrLockFailed.
        throwLockError(error);
    }
}

bool RowLocks::tryLockRow(int region, qint64 id, const void* owner) {
    const qint64 offset = offsetOf(region, id);
    const auto held = m_rows.constFind(offset);
    // The map answers for rows held here, because the kernel would grant a second lock on this
    // descriptor to any owner. The same owner gets true again, and another owner gets false.
    if (held != m_rows.constEnd())
        return held.value() == owner;
    if (!setLock(offset, F_WRLCK, false))
        return false;
    // Recorded only after the kernel has granted the lock.
    m_rows.insert(offset, owner);
    return true;
}

void RowLocks::unlockRow(int region, qint64 id, const void* owner) {
    const qint64 offset = offsetOf(region, id);
    const auto held = m_rows.find(offset);
    // Only the recorded owner releases a row; calls from anyone else, or for a row not held, do
    // nothing.
    if (held == m_rows.end() || held.value() != owner)
        return;
    m_rows.erase(held);
    if (m_fd >= 0)
        setLock(offset, F_UNLCK, false);
}

bool RowLocks::lockShared(qint64 slot) {
    // Many copies can hold the shared lock together; the call returns false while anyone holds the
    // slot exclusively.
    return setLock(slot, F_RDLCK, false);
}
bool RowLocks::lockExclusive(qint64 slot, bool wait) {
    return setLock(slot, F_WRLCK, wait);
}
void RowLocks::unlock(qint64 slot) {
    if (m_fd >= 0)
        setLock(slot, F_UNLCK, false);
}

bool RowLocks::lockedByOthers(qint64 slot) const {
    // With no file open, nobody is reported.
    if (m_fd < 0)
        return false;
    checkStillInPlace();
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = slot;
    fl.l_len = 1;
    fl.l_pid = 0;
    if (::fcntl(m_fd, F_OFD_GETLK, &fl) != 0)
        throwLockError(errno);
    // The kernel sets l_type to F_UNLCK when no lock through another description would block a
    // write lock. Locks held on this object's own descriptor never count.
    return fl.l_type != F_UNLCK;
}

} // namespace engine
