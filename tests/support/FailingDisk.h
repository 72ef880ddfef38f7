#pragma once

// Places where writing a file fails part-way, as on a full disk, for tests of what a failed write
// leaves behind. Header-only, so that tests with or without widgets can use it.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>

// A small tmpfs mounted on an empty folder and filled until only `room` bytes are left. Mounting
// needs root (or the right to mount); mounted() says whether it worked.
class FullFileSystem {
  public:
    FullFileSystem(const QString& folder, qint64 room) : m_folder(folder) {
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k") != 0)
            return;
        m_mounted = true;
        // Filled to the last byte, then given back `room`, so that the free space does not depend
        // on how the file system counts its blocks.
        QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'f');
        while (filler.write(block) > 0) {
        }
        filler.resize(std::max<qint64>(0, filler.size() - room));
    }
    ~FullFileSystem() {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;
    bool mounted() const { return m_mounted; }
    // The system's words for it.
    static QString error() { return QStringLiteral("No space left on device"); }

  private:
    QString m_folder;
    bool m_mounted = false;
};

// While it lives, no file of this process can grow past `bytes`: a write beyond fails with
// EFBIG, whoever runs the test, root included (file permissions would not stop root).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN); // the write fails instead of ending the process
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool set() const { return m_set; }
    static QString error() { return QStringLiteral("File too large"); }

  private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_set = false;
};
