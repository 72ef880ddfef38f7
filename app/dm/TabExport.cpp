/*
 * Turns the task tree into tab-delimited UTF-8 text. write sends the header and then one
 * eight-field row for each task node, following firstNode and nextNode. writeField stops the
 * export at the first short write and keeps the device's reason. writeFile runs write inside a
 * ReplaceFile and commits it only after the last row.
 */
#include "dm/TabExport.h"

#include "dm/ReplaceFile.h"
#include "engine/DateTimeNumber.h"
#include "records/Journal.h"

#include <iterator>

namespace {
// The order here must match the order of the fields in write, and kFields decides which field ends
// its line with CR LF.
const char* const kHeader[] = {"Title", "Status",           "Priority",      "Assigned To",
                               "Due",   "Est. Compl. Date", "Date Complete", "Project"};
constexpr int kFields = int(std::size(kHeader));
} // namespace

TabExport::TabExport(const QLocale& locale) : m_locale(locale) {}

QString TabExport::fieldText(const QString& value) {
    // The text is changed character by character, so its length stays the same.
    QString text = value;
    for (QChar& c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return text;
}

QString TabExport::dateText(double number) const {
    const QDate date = engine::dateFromNumber(number);
    // The scratchpad and the mail add-in store "no date" as the first day of the calendar.
    if (!date.isValid() || date == QDate(1899, 12, 30))
        return QString();
    return m_locale.toString(date, QLocale::ShortFormat);
}

bool TabExport::writeField(QIODevice& device, const QString& text, bool last) {
    QByteArray bytes = fieldText(text).toUtf8();
    bytes += last ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\t");
    // A short write counts as a failure just as an error does.
    if (device.write(bytes) == bytes.size())
        return true;
    m_error = device.errorString();
    return false;
}

bool TabExport::write(const TaskTreeStore& tree, QIODevice& device) {
    // The error is cleared so that errorString reports only this call.
    m_error.clear();
    for (int i = 0; i < kFields; ++i)
        if (!writeField(device, QString::fromLatin1(kHeader[i]), i == kFields - 1))
            return false;
    for (controls::NodeId n = tree.firstNode(); n != controls::NoNode; n = tree.nextNode(n)) {
        const TaskNodeData& task = tree.record(n);
        // Project and group nodes are skipped; only task nodes produce rows.
        if (!task.isTask())
            continue;
        // Formed one at a time so that each reaches the device before the next is built.
        if (!writeField(device, task.Title, false) ||
            !writeField(device, records::StatusWord(task.Status), false) ||
            !writeField(device, QString::number(task.Priority), false) ||
            !writeField(device, task.AssignedName, false) || !writeField(device, dateText(task.Due), false) ||
            !writeField(device, dateText(task.EstComplDate), false) ||
            !writeField(device, dateText(task.DateComplete), false) ||
            !writeField(device, task.ProjectTitle, true))
            return false;
    }
    return true;
}

bool TabExport::writeFile(const TaskTreeStore& tree, const QString& path) {
    ReplaceFile file(path);
    if (!file.open()) {
        m_error = file.errorString();
        return false;
    }
    if (!write(tree, file.device())) {
        // cancel throws away the partial file; m_error already holds the reason write gave.
        file.cancel();
        return false;
    }
    // The old file is replaced only here, after every field has been written.
    if (!file.commit()) {
        m_error = file.errorString();
        return false;
    }
    return true;
}
