#pragma once

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QString>
#include <QTemporaryDir>
#include <QTextDocument>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A named pipe that nothing should ever open: a text naming it, such as <img src="PIPE">, is read
// as markup when something opens it. Opening a pipe for reading waits for a writer, which would hang
// the test; a thread stands by as that writer, lets any reader go at once with an empty read, and
// records that it happened.
class FifoTrap {
  public:
    FifoTrap() {
        m_path = QDir(m_dir.path()).filePath(QStringLiteral("pipe"));
        m_ready = m_dir.isValid() && ::mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0;
        if (m_ready)
            m_writer = std::thread([this] { standBy(); });
    }
    ~FifoTrap() {
        m_stop = true;
        if (m_writer.joinable())
            m_writer.join();
    }
    FifoTrap(const FifoTrap&) = delete;
    FifoTrap& operator=(const FifoTrap&) = delete;

    bool ready() const { return m_ready; }
    QString path() const { return m_path; }
    // Whether anything opened the pipe for reading.
    bool opened() const { return m_opened; }

  private:
    void standBy() {
        const QByteArray path = QFile::encodeName(m_path);
        while (!m_stop) {
            // Without a reader this fails at once; with one it succeeds and lets the reader go.
            const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_opened = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    QTemporaryDir m_dir;
    QString m_path;
    bool m_ready = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_opened{false};
    std::thread m_writer;
};

// What a label shows, read as Qt reads it to draw it: a text that it takes for markup (by its
// format, or by its guess when left to guess) shows as that markup's text.
inline QString shownText(const QLabel* label) {
    const QString text = label->text();
    const Qt::TextFormat format = label->textFormat();
    if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument doc;
        doc.setHtml(text);
        return doc.toPlainText();
    }
    return text;
}
