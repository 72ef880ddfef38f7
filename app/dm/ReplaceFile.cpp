#include "dm/ReplaceFile.h"

#include <QFileInfo>

// Collects small writes into large ones for the unbuffered file below it, and takes a short write
// as a reason to write the rest: only then does the system say why it fails (a full disk, a file
// too large), where a buffered file device would report an unknown error.
class ReplaceFile::Writer : public QIODevice {
  public:
    explicit Writer(QSaveFile& file) : m_file(file) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

    bool isSequential() const override { return true; }
    // Whatever comes after this is dropped.
    void drop() {
        m_failed = true;
        m_buffer.clear();
    }

    bool flushBuffer() {
        const char* data = m_buffer.constData();
        qint64 left = m_buffer.size();
        while (left > 0 && !m_failed) {
            const qint64 written = m_file.write(data, left);
            if (written <= 0) {
                m_failed = true;
                setErrorString(m_file.errorString());
                break;
            }
            data += written;
            left -= written;
        }
        m_buffer.clear();
        return !m_failed;
    }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override {
        if (m_failed)
            return -1;
        m_buffer.append(data, length);
        if (m_buffer.size() >= kChunk && !flushBuffer())
            return -1;
        return length;
    }

  private:
    static constexpr qsizetype kChunk = 64 * 1024;
    QSaveFile& m_file;
    QByteArray m_buffer;
    bool m_failed = false;
};

ReplaceFile::ReplaceFile(const QString& path) : m_file(path), m_writer(std::make_unique<Writer>(m_file)) {}

ReplaceFile::~ReplaceFile() = default;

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
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

QIODevice& ReplaceFile::device() {
    return *m_writer;
}

bool ReplaceFile::commit() {
    if (!m_writer->flushBuffer()) {
        m_error = m_writer->errorString();
        m_file.cancelWriting();
        return false;
    }
    if (!m_file.commit()) {
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

void ReplaceFile::cancel() {
    m_writer->drop();
    m_file.cancelWriting();
}
