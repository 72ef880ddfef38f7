/*
 * Builds and compares the text keys that order the task tree. SortKeyBuilder parses the sort list
 * once into pieces, each with its direction, and adds up the longest key they can give. write then
 * places each piece in turn into a caller's buffer: titles and names at a fixed width, numbers as
 * digits, and dates as eight digits. SetSortKey stores the key together with two 64-bit prefixes
 * of its first eight characters. CompareTaskNodes compares those prefixes before it falls back to
 * the full key.
 */
#include "dm/SortKey.h"

#include "engine/DateTimeNumber.h"

#include <QDate>

#include <algorithm>

namespace {

// A title takes exactly this many characters in a key: it is cut when longer and padded with
// blanks when shorter, so the pieces after it line up.
constexpr int TitleWidth = 50;
constexpr int AssignedWidth = 30;

// Inversion works on 8-bit codes. Latin-1 characters keep their code; a character above 255 has none
// and is treated as 255, the largest, just as it already sorts after all of Latin-1 ascending.
int eightBitCode(QChar c) {
    return c.unicode() > 255 ? 255 : c.unicode();
}

// Number 0 stands for 30 December 1899 here, so tasks without a date come first ascending.
int dateDigits(double number) {
    // The result is year*10000 + month*100 + day, so comparing the numbers is the same as
    // comparing the dates; 30 December 1899 gives 18991230.
    const QDate d = number == 0 ? QDate(1899, 12, 30) : engine::dateFromNumber(number);
    return d.year() * 10000 + d.month() * 100 + d.day();
}

QString datePiece(double number, bool descending) {
    const int digits = dateDigits(number);
    // Zero-padded to eight digits so keys stay aligned; for years below 9000 this is plain decimal anyway.
    return QStringLiteral("%1").arg(descending ? 99999999 - digits : digits, 8, 10, QLatin1Char('0'));
}

int compareCodes(const QString& a, const QString& b) {
    // Code by code, a shorter prefix first: what QString's case-sensitive comparison does.
    const int r = a.compare(b, Qt::CaseSensitive);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

} // namespace

namespace {
// Inverting reverses the order of the codes 0..128, which covers ASCII text: 'a' (97) becomes 31
// and 'A' (65) becomes 63, so the inverted key of "a" sorts before that of "A".
QChar* putFitted(QChar* out, const QString& text, int width, bool invert) {
    // Writes exactly width characters and returns the position just after them. Inverted codes
    // above 128 wrap through & 0xFF, so 200 becomes 184 and 255 becomes 129; all of these still
    // sort after the inverted ASCII range.
    const QChar* in = text.constData();
    const qsizetype n = std::min<qsizetype>(text.size(), width);
    for (qsizetype i = 0; i < n; ++i)
        out[i] = invert ? QChar(char16_t((128 - eightBitCode(in[i])) & 0xFF)) : in[i];
    for (qsizetype i = n; i < width; ++i)
        out[i] = QLatin1Char(' ');
    return out + width;
}

QChar* putText(QChar* out, const QString& text) {
    // out must have room for the whole text, since nothing here checks the length.
    std::copy(text.constBegin(), text.constEnd(), out);
    return out + text.size();
}

QChar* putNumber(QChar* out, int value) {
    // A single digit is written directly without building a string. Other values, including
    // negative ones, take up to NumberWidth characters.
    if (value >= 0 && value <= 9) {
        *out = QChar(char16_t(u'0' + value));
        return out + 1;
    }
    return putText(out, QString::number(value));
}

// -2147483648 has eleven characters. Every number piece and every eight-digit date piece fits
// within this width.
constexpr int NumberWidth = 11; // the longest decimal int

} // namespace

SortKeyBuilder::SortKeyBuilder(const QStringList& sortFieldList) {
    for (const QString& entry : sortFieldList) {
        // An entry without '=' is the whole name and sorts ascending.
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? entry : entry.left(eq);
        const bool desc = eq >= 0 && entry.mid(eq + 1) == QLatin1String("Y");
        static const std::pair<const char*, Piece> names[] = {{"Title", Piece::Title},
                                                              {"Status", Piece::Status},
                                                              {"Priority", Piece::Priority},
                                                              {"Assigned To", Piece::AssignedTo},
                                                              {"Due Date", Piece::Due},
                                                              {"Date Completed", Piece::DateComplete},
                                                              {"Est. Compl. Date", Piece::EstComplDate}};
        // Names must match exactly, case included. A name listed twice adds two pieces, so the
        // default list {"Priority=N", "Title=N"} reserves 11 + 50 = 61 characters.
        for (const auto& [text, piece] : names)
            if (name == QLatin1String(text)) {
                m_entries.push_back({piece, desc});
                m_maxLength += piece == Piece::Title        ? TitleWidth
                               : piece == Piece::AssignedTo ? AssignedWidth
                                                            : NumberWidth;
            }
    }
}

int SortKeyBuilder::write(QChar* out, const QString& title, int priority, int status,
                          const QString& assignedName, double due, double dateComplete, double estComplDate,
                          bool upper) const {
    QChar* p = out;
    for (const Entry& e : m_entries) {
        switch (e.piece) {
        case Piece::Title:
            p = putFitted(p, title, TitleWidth, e.descending);
            break;
        case Piece::Status:
            // Status 0..9 keeps one digit; descending 9 - status turns 0 into 9.
            p = putNumber(p, e.descending ? 9 - status : status);
            break;
        case Piece::Priority:
            // Priority 1..10 becomes one digit: ascending 1 gives '0' and 10 gives '9', and
            // descending reverses this, so 1 gives '9'.
            p = putNumber(p, e.descending ? 10 - priority : priority - 1);
            break;
        case Piece::AssignedTo:
            p = putFitted(p, assignedName, AssignedWidth, e.descending);
            break;
        case Piece::Due:
            p = putText(p, datePiece(due, e.descending));
            break;
        case Piece::DateComplete:
            p = putText(p, datePiece(dateComplete, e.descending));
            break;
        case Piece::EstComplDate:
            p = putText(p, datePiece(estComplDate, e.descending));
            break;
        }
    }
    // Only ASCII a..z change, and the key keeps its length.
    if (upper)
        for (QChar* c = out; c != p; ++c)
            if (*c >= QLatin1Char('a') && *c <= QLatin1Char('z'))
                *c = QChar(char16_t(c->unicode() - ('a' - 'A')));
    // This is at most m_maxLength, and less when numbers take a single digit.
    return int(p - out);
}

QString SortKeyBuilder::key(const QString& title, int priority, int status, const QString& assignedName,
                            double due, double dateComplete, double estComplDate, bool upper) const {
    // The buffer holds the largest possible key, and truncate cuts it to the length write actually
    // used.
    QString key(m_maxLength, Qt::Uninitialized);
    key.truncate(
        write(key.data(), title, priority, status, assignedName, due, dateComplete, estComplDate, upper));
    return key;
}

QString SortStr(const QStringList& sortFieldList, const QString& title, int priority, int status,
                const QString& assignedName, double due, double dateComplete, double estComplDate) {
    // The builder parses the list on every call; building keys for a whole tree should reuse one
    // SortKeyBuilder.
    return SortKeyBuilder(sortFieldList)
        .key(title, priority, status, assignedName, due, dateComplete, estComplDate, false);
}

quint64 SortKeyPrefix(const QString& key, int from) {
    quint64 prefix = 0;
    for (int i = from; i < from + 4; ++i)
        prefix = (prefix << 16) | (i < key.size() ? key.at(i).unicode() : 0);
    return prefix;
}

void SetSortKey(TaskNodeData& node, QString key) {
    // Both prefixes are taken before the key is moved into the node; together they cover
    // characters 0..7.
    node.SortPrefix = SortKeyPrefix(key, 0);
    node.SortPrefix2 = SortKeyPrefix(key, 4);
    node.SortKey = std::move(key);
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
    // Projects compare their titles code by code, so upper case comes before lower case.
    if (a.isProject())
        return b.isProject() ? compareCodes(a.Title, b.Title) : -1;
    if (b.isProject())
        return 1;
    // Where the prefixes differ they decide the order as the full keys would, so the full
    // comparison runs only when the first eight characters are equal.
    if (a.SortPrefix != b.SortPrefix)
        return a.SortPrefix < b.SortPrefix ? -1 : 1;
    if (a.SortPrefix2 != b.SortPrefix2)
        return a.SortPrefix2 < b.SortPrefix2 ? -1 : 1;
    return compareCodes(a.SortKey, b.SortKey);
}

QStringList DefaultSortFieldList() {
    return {QStringLiteral("Priority=N"), QStringLiteral("Title=N")};
}

QStringList SortFieldNames() {
    // The constructor only recognises names from its own table; a name offered here that is
    // missing there adds nothing to keys.
    return {QStringLiteral("Title"),           QStringLiteral("Priority"), QStringLiteral("Status"),
            QStringLiteral("Assigned To"),     QStringLiteral("Due Date"), QStringLiteral("Date Completed"),
            QStringLiteral("Est. Compl. Date")};
}
