#pragma once

#include <QSaveFile>
#include <QString>

// A user's file written whole or not at all. The bytes go to a temporary file in the same folder,
// which takes the file's place only when every byte was written and flushed; until then, and
// whenever anything fails, the old file stays as it was. A name that is there but is not a regular
// file (a folder, a device, a pipe, or a link to none of these or to nothing) is refused: it
// cannot be replaced that way, and writing into it could hang or destroy what it stands for.
class ReplaceFile {
  public:
    explicit ReplaceFile(const QString& path);
    // Dropped without commit(), the temporary file goes and the old file stays.
    ~ReplaceFile() = default;
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;

    bool open();
    QIODevice& device() { return m_file; }
    // Puts the written file in place; false when any write failed, or the flush or the rename did.
    bool commit();
    // Drops what was written.
    void cancel() { m_file.cancelWriting(); }
    // After a write to device() failed: drops what was written and returns why the write failed.
    // A failed buffered write gives no reason of its own; the flush, which tries it again, does.
    QString cancelAfterFailedWrite();
    // Why open() or commit() failed, in the system's words.
    QString errorString() const { return m_error; }

  private:
    QSaveFile m_file;
    QString m_error;
};
