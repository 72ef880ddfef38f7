#pragma once

#include "dm/TaskList.h"

#include <QLocale>
#include <QString>

class QIODevice;

// Writes the loaded task tree as tab-delimited text for spreadsheets: a header line, then one line
// of eight fields per task node in tree order (collapsed branches included, group nodes skipped).
// UTF-8 without byte-order mark, every line ending in CR LF. Each field goes to the device as soon
// as it is formed, so a failure keeps every complete field before it on the device; a file, though,
// is replaced only by a complete export.
class TabExport {
  public:
    explicit TabExport(const QLocale& locale = QLocale::system());

    // False at the first write that fails; errorString() says why.
    bool write(const TaskTreeStore& tree, QIODevice& device);
    // Creates or replaces the file with the whole export. When anything fails, a file that was
    // there stays as it was, and none is left behind where there was none.
    bool writeFile(const TaskTreeStore& tree, const QString& path);
    QString errorString() const { return m_error; }

    // A text as it goes into a field: tabs, carriage returns and line feeds each become a blank,
    // so that every line keeps its eight fields.
    static QString fieldText(const QString& value);
    // A date-time number as a field: the short date, empty for no date (0 or 30 December 1899).
    QString dateText(double number) const;

  private:
    bool writeField(QIODevice& device, const QString& text, bool last);

    QLocale m_locale;
    QString m_error;
};
