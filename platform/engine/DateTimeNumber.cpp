/*
 * Converts dates and timestamps to and from day numbers counted from kEpoch, with the whole part
 * as the day and the fraction as the time of day. It also writes and reads the ISO text the
 * database stores. Day number 0 means no date: an invalid date gives 0, and 0 gives an invalid
 * date, so kEpoch itself cannot be represented. Hand-written parsers read the exact forms written
 * here and fall back to QDate and QDateTime::fromString.
 */
#include "engine/DateTimeNumber.h"

#include <QVariant>
#include <cmath>

namespace engine {
namespace {
const QDate kEpoch(1899, 12, 30);

// The digits of s from `from`, or -1 when one is not a digit.
int digitsAt(const QString& s, int from, int count) {
    int n = 0;
    for (int i = from; i < from + count; ++i) {
        const char16_t c = s.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

// "yyyy-MM-dd" at the start of s, read without the general parser: every row read parses dates.
QDate isoDateAtStart(const QString& s) {
    if (s.size() < 10 || s.at(4) != QLatin1Char('-') || s.at(7) != QLatin1Char('-'))
        return {};
    const int y = digitsAt(s, 0, 4), m = digitsAt(s, 5, 2), d = digitsAt(s, 8, 2);
    if (y < 0 || m < 0 || d < 0)
        return {};
    // A month or day out of range yields an invalid QDate, the same result as malformed text.
    return QDate(y, m, d);
}
} // namespace

double toDateTimeNumber(const QDate& date) {
    if (!date.isValid())
        return 0;
    return double(kEpoch.daysTo(date));
}

double toDateTimeNumber(const QDateTime& dateTime) {
    if (!dateTime.isValid())
        return 0;
    const double days = double(kEpoch.daysTo(dateTime.date()));
    // The fraction is milliseconds over a full day; for example, day 3 at 06:00 gives 3.25.
    return days + dateTime.time().msecsSinceStartOfDay() / 86400000.0;
}

QDate dateFromNumber(double number) {
    if (number == 0)
        return {};
    // floor puts a negative fraction on the earlier day: -0.5 gives day -1.
    return kEpoch.addDays(qint64(std::floor(number)));
}

QDateTime dateTimeFromNumber(double number) {
    if (number == 0)
        return {};
    const double whole = std::floor(number);
    // Rounding a fraction just below 1 can reach 86400000 ms; the clamp keeps the last millisecond
    // of the same day instead of an invalid time.
    const int ms = int(std::llround((number - whole) * 86400000.0));
    return QDateTime(kEpoch.addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(std::min(ms, 86399999)));
}

QString dateToSql(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString timestampToSql(const QDateTime& dateTime) {
    return dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QDate dateFromSql(const QVariant& value) {
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    const QString text = value.toString();
    const QDate date = isoDateAtStart(text);
    // The fallback parses only the first ten characters, so trailing time text does not matter.
    return date.isValid() ? date : QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
}

double dateNumberFromSql(const QVariant& v) {
    if (v.isNull())
        return 0;
    const QDate date = isoDateAtStart(v.toString());
    // Subtracting Julian days gives the same count as daysTo; unreadable text gives 0, the same as
    // null.
    static const qint64 epoch = kEpoch.toJulianDay();
    return date.isValid() ? double(date.toJulianDay() - epoch) : 0;
}

QDateTime timestampFromSql(const QVariant& value) {
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    const QString text = value.toString();
    // The form this program writes, read without the general parser.
    if ((text.size() == 19 || text.size() == 23) && text.at(10) == QLatin1Char(' ') &&
        text.at(13) == QLatin1Char(':') && text.at(16) == QLatin1Char(':') &&
        (text.size() == 19 || text.at(19) == QLatin1Char('.'))) {
        const QDate date = isoDateAtStart(text);
        const int h = digitsAt(text, 11, 2), m = digitsAt(text, 14, 2), sec = digitsAt(text, 17, 2);
        const int ms = text.size() == 23 ? digitsAt(text, 20, 3) : 0;
        const QTime time(h, m, sec, ms);
        if (date.isValid() && h >= 0 && m >= 0 && sec >= 0 && ms >= 0 && time.isValid())
            return QDateTime(date, time);
    }
    QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!dt.isValid())
        dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // As a last resort the value is midnight of the leading date; if that date is unreadable too,
    // the result is invalid.
    if (!dt.isValid())
        dt = QDateTime(QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    return dt;
}

} // namespace engine
