#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The per-user settings record: one "key=value" entry a line, kept in a file and in a database column.
// Lines that no code reads are carried along untouched, in their order.
class SettingsList {
  public:
    // A missing file is an error; callers that allow it check QFileInfo::exists() first.
    // On failure the list is unchanged and *error names the file.
    bool loadFromFile(const QString& path, QString* error = nullptr);
    // Replaces the file atomically, creating its folder if needed; on failure the old file is untouched.
    bool saveToFile(const QString& path, QString* error = nullptr) const;

    QString text() const; // CR LF after every line, the last one included
    void setText(const QString& text);
    QByteArray toBytes() const; // text() in UTF-8, no byte-order mark
    // UTF-8, or Windows-1252 when the bytes are not valid UTF-8 (a file written on Windows).
    void setBytes(const QByteArray& bytes);

    QStringList lines() const { return m_lines; }
    int count() const { return int(m_lines.size()); }
    void clear() { m_lines.clear(); }

    // Keys match case-insensitively; the first matching line wins. A missing key reads as "".
    bool contains(const QString& key) const;
    QString value(const QString& key) const;
    // An empty value removes the key's lines, duplicates included. Line breaks in a value become blanks, since they would split the line.
    void setValue(const QString& key, const QString& value);

    // "Y" / "N"; only exactly "Y" is true.
    bool flag(const QString& key) const;
    void setFlag(const QString& key, bool on);
    // Decimal, surrounding blanks allowed; anything else, or out of int range, gives def (and a
    // value that is there but not a number counts as unreadable).
    int integer(const QString& key, int def) const;
    void setInteger(const QString& key, int v);
    // Written "-1" / "0"; read: any number (non-zero is on), or True/False in any case; otherwise def.
    bool switchValue(const QString& key, bool def) const;
    void setSwitch(const QString& key, bool on);
    // Items separated by commas or blanks; an item holding a blank, control character, quote or
    // comma is enclosed in double quotes, a quote inside doubled.
    QStringList quotedList(const QString& key) const;
    void setQuotedList(const QString& key, const QStringList& items);

    // What a reader of a list accepts. The value's text may be no longer than such a list written
    // with every character quoted.
    struct ListLimits {
        int maxItems;
        int maxItemLength;
    };
    // The sort order: one entry ("EstComplDate=Y") per sort field, with room for a hand-edited
    // file that repeats some.
    static constexpr ListLimits kSortFieldLimits{16, 32};
    // As quotedList(key), but a list beyond the limits is damaged: it is noted unreadable and
    // reads as no items.
    QStringList quotedList(const QString& key, const ListLimits& limits) const;

    // The keys whose value was there but could not be read as its form, since the last clear, in
    // the order they were met; their readers gave the default.
    QStringList unreadableKeys() const { return m_unreadable; }
    void noteUnreadable(const QString& key) const;
    void clearUnreadableKeys() const { m_unreadable.clear(); }

    static QStringList parseQuotedList(const QString& text);
    static QString formatQuotedList(const QStringList& items);

  private:
    int indexOf(const QString& key) const;

    QStringList m_lines;
    mutable QStringList m_unreadable;
};
