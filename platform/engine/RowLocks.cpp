#include "engine/RowLocks.h"

#include <QFileInfo>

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
    close();
    // New files take the folder's permissions, so that every user who may write the folder
    // may take locks in it.
    mode_t mode = 0666;
    struct stat folder {};
    if (::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) == 0)
        mode = folder.st_mode & 0666;
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, mode);
    if (m_fd < 0) {
        if (error)
            *error = QStringLiteral("Cannot open the lock file %1: %2")
                         .arg(path, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    ::fchmod(m_fd, mode); // the umask may have narrowed it; fails harmlessly on other owners' files
    return true;
}

void RowLocks::close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_rows.clear();
}

qint64 RowLocks::offsetOf(int region, qint64 id) {
    // Region 0 holds the session slots; each table's rows follow in a region of their own.
    return (qint64(region) << 40) + id + 16;
}

bool RowLocks::setLock(qint64 offset, short type, bool wait) {
    if (m_fd < 0)
        return false;
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = 1;
    fl.l_pid = 0;
    for (;;) {
        if (::fcntl(m_fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

bool RowLocks::tryLockRow(int region, qint64 id, const void* owner) {
    const qint64 offset = offsetOf(region, id);
    const auto held = m_rows.constFind(offset);
    if (held != m_rows.constEnd())
        return held.value() == owner;
    if (!setLock(offset, F_WRLCK, false))
        return false;
    m_rows.insert(offset, owner);
    return true;
}

void RowLocks::unlockRow(int region, qint64 id, const void* owner) {
    const qint64 offset = offsetOf(region, id);
    const auto held = m_rows.find(offset);
    if (held == m_rows.end() || held.value() != owner)
        return;
    m_rows.erase(held);
    setLock(offset, F_UNLCK, false);
}

bool RowLocks::lockShared(qint64 slot) {
    return setLock(slot, F_RDLCK, false);
}
bool RowLocks::lockExclusive(qint64 slot, bool wait) {
    return setLock(slot, F_WRLCK, wait);
}
void RowLocks::unlock(qint64 slot) {
    setLock(slot, F_UNLCK, false);
}

bool RowLocks::lockedByOthers(qint64 slot) const {
    if (m_fd < 0)
        return false;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = slot;
    fl.l_len = 1;
    fl.l_pid = 0;
    if (::fcntl(m_fd, F_OFD_GETLK, &fl) != 0)
        return false;
    return fl.l_type != F_UNLCK;
}

} // namespace engine
