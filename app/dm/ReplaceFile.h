#pragma once

#include <QSaveFile>
#include <QString>

#include <memory>

// A user's file written whole or not at all. The bytes go to a temporary file in the same folder,
// which takes the file's place only when every byte was written; until then, and whenever
// anything fails, the old file stays as it was. A name that is there but is not a regular file (a
// folder, a device, a pipe, or a link to none of these or to nothing) is refused: it cannot be
// replaced that way, and writing into it could hang or destroy what it stands for.
class ReplaceFile {
  public:
    explicit ReplaceFile(const QString& path);
    // Dropped without commit(), the temporary file goes and the old file stays.
    ~ReplaceFile();
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;

    bool open();
    // Where the bytes go, from before open() on. A write that fails returns -1 with the system's
    // reason as the device's error string, and so does every write after it.
    QIODevice& device();
    // Puts the written file in place; false when any write failed, or the rename did.
    bool commit();
    // Drops what was written.
    void cancel();
    // Why open() or commit() failed, in the system's words.
    QString errorString() const { return m_error; }

  private:
    class Writer;

    QSaveFile m_file;
    std::unique_ptr<Writer> m_writer;
    QString m_error;
};
