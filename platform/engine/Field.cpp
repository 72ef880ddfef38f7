/*
 * Converts a field's current value between the variant it holds and the typed forms that callers
 * read and write. Reads turn a null into an empty text, zero or an invalid date, and otherwise
 * convert from whichever held type is present. Every write goes through normalized, which coerces
 * the value to the field's declared type, and is then handed to the owning dataset's
 * setFieldValue.
 */
#include "engine/Field.h"

#include "engine/Dataset.h"
#include "engine/DateTimeNumber.h"

namespace engine {

Field::Field(Dataset* owner, const QString& name, FieldType type, FieldKind kind, int size)
    : m_owner(owner), m_name(name), m_type(type), m_kind(kind), m_size(size) {}

QString Field::asString() const {
    if (m_value.isNull())
        return {};
    // Bytes are decoded with the local 8-bit encoding, and dates and timestamps come out in the
    // text form of DATE and TIMESTAMP columns. Anything else uses QVariant's own conversion.
    switch (m_value.typeId()) {
    case QMetaType::QByteArray:
        return QString::fromLocal8Bit(m_value.toByteArray());
    case QMetaType::QDate:
        return dateToSql(m_value.toDate());
    case QMetaType::QDateTime:
        return timestampToSql(m_value.toDateTime());
    default:
        return m_value.toString();
    }
}

qint64 Field::asInteger() const {
    if (m_value.isNull())
        return 0;
    bool ok = false;
    const qint64 v = m_value.toLongLong(&ok);
    // A value that is not an integer, such as the text "2.7", is read as a double and truncated
    // toward zero, giving 2.
    return ok ? v : qint64(m_value.toDouble());
}

double Field::asFloat() const {
    return m_value.isNull() ? 0.0 : m_value.toDouble();
}

double Field::asDateTime() const {
    if (m_value.isNull())
        return 0;
    switch (m_value.typeId()) {
    case QMetaType::QDate:
        return toDateTimeNumber(m_value.toDate());
    case QMetaType::QDateTime:
        return toDateTimeNumber(m_value.toDateTime());
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::Int:
        return m_value.toDouble();
    default: {
        const QString text = m_value.toString();
        // Text longer than ten characters is parsed as a timestamp; shorter text is parsed as a
        // date.
        return text.size() > 10 ? toDateTimeNumber(timestampFromSql(text))
                                : toDateTimeNumber(dateFromSql(text));
    }
    }
}

QDate Field::asDate() const {
    // Goes through the day number so that every held form works; a null gives 0, which
    // dateFromNumber turns into an invalid QDate.
    return dateFromNumber(asDateTime());
}

QByteArray Field::asBytes() const {
    // Bytes are returned as held; any other value becomes its text in the local 8-bit encoding.
    if (m_value.typeId() == QMetaType::QByteArray)
        return m_value.toByteArray();
    return asString().toLocal8Bit();
}

void Field::setAsDateTime(double number) {
    // Zero is the number for no date, so it clears the field instead of storing day zero.
    if (number == 0)
        setValue(QVariant());
    else if (m_type == FieldType::DateTime)
        setValue(dateTimeFromNumber(number));
    else
        setValue(dateFromNumber(number));
}

QVariant Field::normalized(const QVariant& v) const {
    // A null and an invalid variant both become the single null form, SQL NULL.
    if (v.isNull() || !v.isValid())
        return QVariant();
    switch (m_type) {
    case FieldType::Integer: {
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        // A value that is not an integer falls back to a truncated double, as in asInteger.
        return ok ? QVariant::fromValue(n) : QVariant::fromValue(qint64(v.toDouble()));
    }
    case FieldType::Float:
        return v.toDouble();
    case FieldType::Text:
    case FieldType::Memo:
        return v.typeId() == QMetaType::QByteArray ? QString::fromLocal8Bit(v.toByteArray()) : v.toString();
    case FieldType::Blob:
        return v.typeId() == QMetaType::QString ? v.toString().toLocal8Bit() : v.toByteArray();
    case FieldType::Date:
        // A number for a Date field is a day count; 0, or any number that makes no valid date,
        // becomes NULL.
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong ||
            v.typeId() == QMetaType::Int) {
            const QDate d = dateFromNumber(v.toDouble());
            return d.isValid() ? QVariant(d) : QVariant();
        }
        {
            // Anything else is read as stored date text, and text that gives no valid date becomes
            // NULL rather than being kept.
            const QDate d = dateFromSql(v);
            return d.isValid() ? QVariant(d) : QVariant();
        }
    case FieldType::DateTime:
        // Only a double is taken as a day number here; an integer value goes through
        // timestampFromSql like text.
        if (v.typeId() == QMetaType::Double) {
            const QDateTime d = dateTimeFromNumber(v.toDouble());
            return d.isValid() ? QVariant(d) : QVariant();
        }
        {
            const QDateTime d = timestampFromSql(v);
            return d.isValid() ? QVariant(d) : QVariant();
        }
    case FieldType::Unknown:
        break;
    }
    // Unknown fields, as built for query columns, keep the value exactly as given.
    return v;
}

void Field::setValue(const QVariant& value) {
    // Normalizing before the dataset sees the value means a typed field's value reaches
    // setFieldValue already in that field's form.
    m_owner->setFieldValue(*this, normalized(value));
}

} // namespace engine
