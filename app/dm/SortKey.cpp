#include "dm/SortKey.h"

#include "engine/DateTimeNumber.h"

#include <QDate>

#include <algorithm>

namespace {

constexpr int TitleWidth = 50;
constexpr int AssignedWidth = 30;

// Inversion works on 8-bit codes. Latin-1 characters keep their code; a character above 255 has none
// and is treated as 255, the largest, just as it already sorts after all of Latin-1 ascending.
int eightBitCode(QChar c) {
    return c.unicode() > 255 ? 255 : c.unicode();
}

// Reverses the order of the codes 0..128, which covers ASCII text: 'a' (97) becomes 31 and 'A' (65)
// becomes 63, so the inverted key of "a" sorts before that of "A".
QString inverted(const QString& text) {
    QString out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = QChar(char16_t((128 - eightBitCode(text[i])) & 0xFF));
    return out;
}

QString fitted(const QString& text, int width) {
    return text.left(width).leftJustified(width, QLatin1Char(' '));
}

// Number 0 stands for 30 December 1899 here, so tasks without a date come first ascending.
int dateDigits(double number) {
    const QDate d = number == 0 ? QDate(1899, 12, 30) : engine::dateFromNumber(number);
    return d.year() * 10000 + d.month() * 100 + d.day();
}

QString datePiece(double number, bool descending) {
    const int digits = dateDigits(number);
    // Zero-padded to eight digits so keys stay aligned; for years below 9000 this is plain decimal anyway.
    return QStringLiteral("%1").arg(descending ? 99999999 - digits : digits, 8, 10, QLatin1Char('0'));
}

int compareCodes(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i])
            return a[i].unicode() < b[i].unicode() ? -1 : 1;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

QString SortStr(const QStringList& sortFieldList, const QString& title, int priority, int status,
                const QString& assignedName, double due, double dateComplete, double estComplDate) {
    QString key;
    for (const QString& entry : sortFieldList) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? entry : entry.left(eq);
        const bool desc = eq >= 0 && entry.mid(eq + 1) == QLatin1String("Y");

        if (name == QLatin1String("Title"))
            key += fitted(desc ? inverted(title) : title, TitleWidth);
        else if (name == QLatin1String("Status"))
            key += QString::number(desc ? 9 - status : status);
        else if (name == QLatin1String("Priority"))
            key += QString::number(desc ? 10 - priority : priority - 1);
        else if (name == QLatin1String("Assigned To"))
            key += fitted(desc ? inverted(assignedName) : assignedName, AssignedWidth);
        else if (name == QLatin1String("Due Date"))
            key += datePiece(due, desc);
        else if (name == QLatin1String("Date Completed"))
            key += datePiece(dateComplete, desc);
        else if (name == QLatin1String("Est. Compl. Date"))
            key += datePiece(estComplDate, desc);
    }
    return key;
}

QString UpperSortKey(const QString& key) {
    QString out = key;
    for (QChar& c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(char16_t(c.unicode() - ('a' - 'A')));
    return out;
}

int CompareTaskNodes(const TaskNodeData& a, const TaskNodeData& b) {
    // Equal to itself, so sort algorithms that compare an element with itself stay within bounds.
    if (a.isUnassigned())
        return b.isUnassigned() ? 0 : -1;
    if (b.isUnassigned())
        return 1;
    if (a.isProject())
        return b.isProject() ? compareCodes(a.Title, b.Title) : -1;
    if (b.isProject())
        return 1;
    return compareCodes(a.SortKey, b.SortKey);
}

QStringList DefaultSortFieldList() {
    return {QStringLiteral("Priority=N"), QStringLiteral("Title=N")};
}

QStringList SortFieldNames() {
    return {QStringLiteral("Title"),           QStringLiteral("Priority"), QStringLiteral("Status"),
            QStringLiteral("Assigned To"),     QStringLiteral("Due Date"), QStringLiteral("Date Completed"),
            QStringLiteral("Est. Compl. Date")};
}
