/*
 * Opens and checks files in the shared data folder, refusing symbolic links and anything but
 * regular files, and derives the permissions that new files and folders get. openSharedFile tries
 * exclusive creation, falls back to opening what is there, and retries when the file vanishes in
 * between. It then records the file's device and inode for later identity checks. checkSharedFile
 * answers the same questions with lstat alone, without opening anything.
 */
#include "engine/SharedFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {

QString notRegular(const QString& path, const QString& what, const QString& program) {
    return QStringLiteral("The %1 %2 is a symbolic link or not a regular file, so %3 does not use it. "
                          "Ask your administrator to remove it.")
        .arg(what, path, program);
}

QString cannotOpen(const QString& path, const QString& what, int error) {
    return QStringLiteral("Cannot open the %1 %2: %3")
        .arg(what, path, QString::fromLocal8Bit(strerror(error)));
}

mode_t modeOf(const QString& path, mode_t fallback) {
    struct stat st {};
    // A path that cannot be examined gives the fallback, which the callers here pass as 0, adding
    // no rights.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return fallback;
    return st.st_mode;
}

} // namespace

mode_t sharedFileMode(const QString& folder) {
    // A folder with mode 0775 gives 0600 | 0060 = 0660, and a folder with 0755 gives 0600: only
    // the group's read and write are copied, and others get nothing.
    return 0600 | (modeOf(folder, 0) & 0060);
}

mode_t sharedFolderMode(const QString& parent) {
    // A parent with mode 02775 gives 0700 | 02000 | 0070 | 0005 = 02775, and one with 0777 gives
    // 0775: others never get write, and set-user-id is never copied.
    return 0700 | (modeOf(parent, 0) & (S_ISGID | 0070 | 0005));
}

SharedFile openSharedFile(const QString& path, bool create, const QString& what, const QString& program,
                          QString* error) {
    const QByteArray name = QFile::encodeName(path);
    // The permissions follow the folder that actually holds the file.
    const mode_t mode = sharedFileMode(QFileInfo(path).absolutePath());
    SharedFile file;
    // Closes any descriptor, resets the result to fd -1, and stores the message when the caller
    // asked for one.
    auto fail = [&](const QString& text) {
        if (file.fd >= 0)
            ::close(file.fd);
        file = SharedFile();
        if (error)
            *error = text;
        return file;
    };
    // A file deleted between the two opens is created on the next round.
    for (int round = 0; round < 3 && file.fd < 0; ++round) {
        if (create) {
            // O_CREAT with O_EXCL fails when anything is already at the path, a symbolic link
            // included, so only a brand-new file takes this branch.
            file.fd =
                ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
            if (file.fd >= 0) {
                file.created = true;
                // Only a file made just now: the umask may have narrowed its group rights.
                ::fchmod(file.fd, mode);
                break;
            }
            // Only an existing file falls through to the plain open.
            if (errno != EEXIST)
                return fail(cannotOpen(path, what, errno));
        }
        // Non-blocking, so that a pipe planted at the path cannot hold the start.
        file.fd = ::open(name.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (file.fd >= 0)
            break;
        // Each of these errors means that something other than a plain file sits at the path.
        if (errno == ELOOP || errno == EISDIR || errno == ENXIO)
            return fail(notRegular(path, what, program));
        // ENOENT while creating means the file vanished after EEXIST; the loop tries again, three
        // rounds at most.
        if (!(create && errno == ENOENT))
            return fail(cannotOpen(path, what, errno));
    }
    // Reached only when the file kept vanishing through all three rounds.
    if (file.fd < 0)
        return fail(cannotOpen(path, what, ENOENT));
    struct stat st {};
    if (::fstat(file.fd, &st) != 0)
        return fail(cannotOpen(path, what, errno));
    // Checked on the opened descriptor itself, so a special file that did open is still refused
    // and closed.
    if (!S_ISREG(st.st_mode))
        return fail(notRegular(path, what, program));
    file.device = st.st_dev;
    file.inode = st.st_ino;
    return file;
}

bool checkSharedFile(const QString& path, const QString& what, const QString& program, bool* exists,
                     SharedFile* identity, QString* error) {
    struct stat st {};
    *exists = false;
    // A missing path counts as success with exists false; any other lstat failure is an error.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        if (errno == ENOENT)
            return true;
        if (error)
            *error = cannotOpen(path, what, errno);
        return false;
    }
    *exists = true;
    if (!S_ISREG(st.st_mode)) {
        if (error)
            *error = notRegular(path, what, program);
        return false;
    }
    // Identity is optional; when given, only its device and inode are filled.
    if (identity) {
        identity->device = st.st_dev;
        identity->inode = st.st_ino;
    }
    return true;
}

} // namespace engine
