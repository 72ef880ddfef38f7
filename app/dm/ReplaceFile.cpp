#include "dm/ReplaceFile.h"

#include <QFileInfo>

ReplaceFile::ReplaceFile(const QString& path) : m_file(path) {}

bool ReplaceFile::open() {
    m_error.clear();
    const QFileInfo target(m_file.fileName());
    if (target.isSymLink() && !target.exists()) {
        m_error = QStringLiteral("it is a link to a file that does not exist");
        return false;
    }
    if (target.exists() && !target.isFile()) {
        m_error =
            target.isDir() ? QStringLiteral("it is a folder") : QStringLiteral("it is not a regular file");
        return false;
    }
    if (!m_file.open(QIODevice::WriteOnly)) {
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

bool ReplaceFile::commit() {
    // The last buffered bytes are written here, so that their failure is seen before the rename.
    if (!m_file.flush() || m_file.error() != QFileDevice::NoError) {
        m_error = m_file.errorString();
        m_file.cancelWriting();
        return false;
    }
    if (!m_file.commit()) {
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

QString ReplaceFile::cancelAfterFailedWrite() {
    m_file.flush();
    m_error = m_file.errorString();
    m_file.cancelWriting();
    return m_error;
}
