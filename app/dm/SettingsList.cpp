#include "dm/SettingsList.h"

#include "os/TextEncoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <limits>

namespace {

const QChar separator = u'=';
const QChar quote = u'"';
const QChar comma = u',';

// Outside quotes every character from NUL up to ' ' separates items.
bool isBlank(QChar c) {
    return c.unicode() <= u' ';
}

bool parseInt(QStringView text, int* result) {
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return false;
    qint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        magnitude = magnitude * 10 + (c - u'0');
        if (magnitude > qint64(std::numeric_limits<int>::max()) + 1)
            return false; // stops the accumulator long before it could overflow
    }
    const qint64 v = negative ? -magnitude : magnitude;
    if (v > std::numeric_limits<int>::max())
        return false;
    *result = int(v);
    return true;
}

bool hasKey(const QString& line, const QString& key) {
    const qsizetype eq = line.indexOf(separator);
    return eq >= 0 && QStringView(line).left(eq).compare(key, Qt::CaseInsensitive) == 0;
}

QString fileError(const QString& what, const QString& path, const QString& reason) {
    return QStringLiteral("%1 \"%2\": %3").arg(what, QDir::toNativeSeparators(path), reason);
}

} // namespace

bool SettingsList::loadFromFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = fileError(QStringLiteral("Cannot open the settings file"), path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = fileError(QStringLiteral("Cannot read the settings file"), path, file.errorString());
        return false;
    }
    setBytes(bytes);
    return true;
}

bool SettingsList::saveToFile(const QString& path, QString* error) const {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = fileError(
                QStringLiteral("Cannot save the settings file"), path,
                QStringLiteral("the folder \"%1\" cannot be created").arg(QDir::toNativeSeparators(folder)));
        return false;
    }
    // QSaveFile writes a temporary file and renames it over the old one only when everything was written.
    QSaveFile file(path);
    const QByteArray bytes = toBytes();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = fileError(QStringLiteral("Cannot save the settings file"), path, file.errorString());
        return false;
    }
    return true;
}

QString SettingsList::text() const {
    QString result;
    for (const QString& line : m_lines) {
        result += line;
        result += QLatin1String("\r\n");
    }
    return result;
}

void SettingsList::setText(const QString& text) {
    m_lines.clear();
    // CR, LF or CR LF end a line; text after the last break is a line too.
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype start = i;
        while (i < n && text[i] != u'\r' && text[i] != u'\n')
            ++i;
        m_lines.append(text.mid(start, i - start));
        if (i < n && text[i] == u'\r')
            ++i;
        if (i < n && text[i] == u'\n')
            ++i;
    }
}

QByteArray SettingsList::toBytes() const {
    return text().toUtf8();
}

// UTF-8, or Windows-1252 for a file or view written on Windows in its ANSI code page. Leading
// byte-order marks, which an editor may have added by hand, would otherwise become part of the
// first key; all of them go, since one left in would be written back as a mark the next read drops.
void SettingsList::setBytes(const QByteArray& bytes) {
    static const QByteArray bom("\xEF\xBB\xBF");
    qsizetype start = 0;
    while (QByteArrayView(bytes).sliced(start).startsWith(bom))
        start += bom.size();
    setText(os::decodeUtf8OrCp1252(bytes.mid(start)));
}

int SettingsList::indexOf(const QString& key) const {
    for (int i = 0; i < m_lines.size(); ++i)
        if (hasKey(m_lines[i], key))
            return i;
    return -1;
}

bool SettingsList::contains(const QString& key) const {
    return indexOf(key) >= 0;
}

QString SettingsList::value(const QString& key) const {
    const int i = indexOf(key);
    if (i < 0)
        return {};
    const QString& line = m_lines[i];
    return line.mid(line.indexOf(separator) + 1);
}

void SettingsList::setValue(const QString& key, const QString& value) {
    Q_ASSERT_X(!key.contains(separator) && !key.contains(u'\r') && !key.contains(u'\n'), "SettingsList",
               "a key cannot hold '=' or a line break");
    if (value.isEmpty()) {
        // Every line of the key goes: a later one, hidden until now, would otherwise come back.
        m_lines.removeIf([&key](const QString& line) { return hasKey(line, key); });
        return;
    }
    const int i = indexOf(key);
    QString oneLine = value;
    oneLine.replace(u'\r', u' ').replace(u'\n', u' ');
    const QString line = key + separator + oneLine;
    if (i >= 0)
        m_lines[i] = line;
    else
        m_lines.append(line);
}

bool SettingsList::flag(const QString& key) const {
    return value(key) == QLatin1String("Y");
}

void SettingsList::setFlag(const QString& key, bool on) {
    setValue(key, on ? QStringLiteral("Y") : QStringLiteral("N"));
}

void SettingsList::noteUnreadable(const QString& key) const {
    if (!m_unreadable.contains(key, Qt::CaseInsensitive))
        m_unreadable.append(key);
}

int SettingsList::integer(const QString& key, int def) const {
    int v = 0;
    const QString text = value(key);
    if (parseInt(text, &v))
        return v;
    if (!text.trimmed().isEmpty())
        noteUnreadable(key);
    return def;
}

void SettingsList::setInteger(const QString& key, int v) {
    setValue(key, QString::number(v));
}

bool SettingsList::switchValue(const QString& key, bool def) const {
    // A number (decimal point '.', exponent allowed) is on when not zero; True and False in any case.
    static const QRegularExpression number(
        QStringLiteral(R"(^[+-]?(?:([0-9]+)(?:\.([0-9]*))?|\.([0-9]+))(?:[eE][+-]?[0-9]+)?$)"));
    const QString text = value(key).trimmed();
    const QRegularExpressionMatch m = number.match(text);
    if (m.hasMatch()) {
        const QString mantissa = m.captured(1) + m.captured(2) + m.captured(3);
        return std::any_of(mantissa.begin(), mantissa.end(), [](QChar c) { return c != u'0'; });
    }
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    if (!text.isEmpty())
        noteUnreadable(key);
    return def;
}

void SettingsList::setSwitch(const QString& key, bool on) {
    setValue(key, on ? QStringLiteral("-1") : QStringLiteral("0"));
}

QStringList SettingsList::quotedList(const QString& key) const {
    return parseQuotedList(value(key));
}

QStringList SettingsList::quotedList(const QString& key, const ListLimits& limits) const {
    const QString text = value(key);
    // Checked before parsing, so that a huge value costs no more than its length to refuse.
    const qsizetype longest = qsizetype(limits.maxItems) * (2 * qsizetype(limits.maxItemLength) + 3);
    QStringList items;
    if (text.size() <= longest)
        items = parseQuotedList(text);
    if (text.size() > longest || items.size() > limits.maxItems ||
        std::any_of(items.cbegin(), items.cend(),
                    [&limits](const QString& item) { return item.size() > limits.maxItemLength; })) {
        noteUnreadable(key);
        return {};
    }
    return items;
}

void SettingsList::setQuotedList(const QString& key, const QStringList& items) {
    setValue(key, formatQuotedList(items));
}

// Files written on Windows rely on these rules: blanks delimit unquoted items, text right after a
// closing quote starts a new item, a comma at the very end adds an empty item but a comma followed
// only by blanks does not, a NUL ends the text, and an unterminated quote takes the rest of it.
QStringList SettingsList::parseQuotedList(const QString& text) {
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    const QStringView s = QStringView(text).left(nul < 0 ? text.size() : nul);
    const qsizetype n = s.size();
    QStringList items;
    qsizetype i = 0;
    while (i < n && isBlank(s[i]))
        ++i;
    while (i < n) {
        QString item;
        if (s[i] == quote) {
            ++i;
            while (i < n) {
                if (s[i] == quote) {
                    if (i + 1 < n && s[i + 1] == quote) {
                        item += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += s[i++];
            }
        } else {
            const qsizetype start = i;
            while (i < n && !isBlank(s[i]) && s[i] != comma)
                ++i;
            item = s.mid(start, i - start).toString();
        }
        items.append(item);
        while (i < n && isBlank(s[i]))
            ++i;
        if (i < n && s[i] == comma) {
            if (i + 1 == n)
                items.append(QString());
            do
                ++i;
            while (i < n && isBlank(s[i]));
        }
    }
    return items;
}

// Only an item holding a blank, control character, quote or comma is quoted, and every empty item is
// written as "", so that it is not lost between two commas.
QString SettingsList::formatQuotedList(const QStringList& items) {
    QStringList parts;
    parts.reserve(items.size());
    for (const QString& item : items) {
        const bool needsQuotes = item.isEmpty() || std::any_of(item.begin(), item.end(), [](QChar c) {
                                     return isBlank(c) || c == quote || c == comma;
                                 });
        if (needsQuotes) {
            QString quoted = item;
            quoted.replace(quote, QStringLiteral("\"\""));
            parts.append(quote + quoted + quote);
        } else {
            parts.append(item);
        }
    }
    return parts.join(comma);
}
