/*
 * Keeps a tree of keys with named values as folders under a root. Each hive is a folder named by
 * hiveName, each backslash-separated key segment is a subfolder, and a key's values sit in one
 * text file in its folder. Key lookups ignore case: childFolder first tries the folder name the
 * segment would be written as, then scans the entries. Every value change reads the whole values
 * file into a map keyed by lower-case name, edits the map and writes the file again in full. The
 * only state shared between instances is the default root setting.
 */
#include "automation/Registry.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <map>
#include <utility>

namespace automation {
namespace {
// The leading dot keeps this file apart from key folders, since folderName never yields a name
// starting with ".".
const QString kValuesFile = QStringLiteral(".values");

// Function-local static for the process-wide default root; empty means defaultRoot falls back to
// standardRoot.
QString& defaultRootSetting() {
    static QString root;
    return root;
}

// Empty pieces are dropped, so "\A\\B\" gives A, B, and an empty key gives no segments, meaning
// the hive folder itself.
QStringList segments(const QString& key) {
    QStringList out;
    for (const QString& s : key.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
        out << s;
    return out;
}

// A key name as a folder name: "/" cannot be in one, and a leading "." would hide it or clash
// with the values file.
QString folderName(const QString& segment) {
    // toPercentEncoding leaves letters, digits and "-._~" as they are, along with the listed
    // characters; "/" and "%" are still encoded, so "a/b" becomes "a%2Fb".
    QByteArray enc = QUrl::toPercentEncoding(segment, " {}()-_,;=+&@#$!~[]'");
    // "." is never encoded, so a leading one is encoded here: ".x" becomes "%2Ex", while "x.y"
    // keeps its dot.
    if (enc.startsWith('.'))
        enc = "%2E" + enc.mid(1);
    return QString::fromLatin1(enc);
}

// Decodes the output of both folderName and escaped.
QString keyName(const QString& folder) {
    return QUrl::fromPercentEncoding(folder.toLatin1());
}

// Encodes everything but unreserved characters, so a tab or line break in a name or text becomes
// %09 or %0A and cannot split a line or field.
QString escaped(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// Values by lower-case name; each keeps the name it was written with.
struct Stored {
    QString name;
    RegValue value;
};

// A key with no values file, or one that cannot be opened, reads as having no values.
std::map<QString, Stored> readValues(const QString& folder) {
    std::map<QString, Stored> out;
    QFile f(folder + QLatin1Char('/') + kValuesFile);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    while (!f.atEnd()) {
        QString line = QString::fromLatin1(f.readLine());
        // Only the line end goes: the default value's name is empty, so a line may start with a tab.
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Each line holds an escaped name, a kind and the data; a line without exactly three
        // fields is skipped.
        const QStringList parts = line.split(QLatin1Char('\t'));
        if (parts.size() != 3)
            continue;
        Stored s;
        s.name = keyName(parts.at(0));
        // Any kind other than "dword" is read as a string.
        if (parts.at(1) == QLatin1String("dword")) {
            s.value.kind = RegValue::Kind::Dword;
            s.value.number = parts.at(2).toUInt();
        } else {
            s.value.text = keyName(parts.at(2));
        }
        // A later line whose name matches an earlier one ignoring case replaces it.
        out[s.name.toLower()] = s;
    }
    return out;
}

bool writeValues(const QString& folder, const std::map<QString, Stored>& values) {
    // QSaveFile replaces the old file only on commit, so a failed write leaves the previous values
    // in place; lines come out sorted by lower-case name.
    QSaveFile f(folder + QLatin1Char('/') + kValuesFile);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (const auto& [lower, s] : values) {
        const QString kind =
            s.value.kind == RegValue::Kind::Dword ? QStringLiteral("dword") : QStringLiteral("sz");
        const QString data =
            s.value.kind == RegValue::Kind::Dword ? QString::number(s.value.number) : escaped(s.value.text);
        f.write((escaped(s.name) + QLatin1Char('\t') + kind + QLatin1Char('\t') + data + QLatin1Char('\n'))
                    .toLatin1());
    }
    return f.commit();
}

// The entry of folder whose key name equals segment ignoring case.
QString childFolder(const QString& folder, const QString& segment) {
    // Keys are mostly asked for as they were written: one look, not a listing.
    const QString exact = folder + QLatin1Char('/') + folderName(segment);
    // When two folders differ only in case, the exact spelling wins; otherwise the first match in
    // the listing is taken.
    if (QFileInfo(exact).isDir())
        return exact;
    const QDir dir(folder);
    // Hidden is included so that entries whose names start with a dot are compared too.
    for (const QString& entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        if (keyName(entry).compare(segment, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return {};
}
} // namespace

// cleanPath drops a trailing or doubled "/", so the paths built by appending "/" stay well formed.
Registry::Registry(const QString& root) : m_root(QDir::cleanPath(root)) {}

QString Registry::standardRoot() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/VorrelRegistry");
}

QString Registry::defaultRoot() {
    return defaultRootSetting().isEmpty() ? standardRoot() : defaultRootSetting();
}

QString Registry::setDefaultRoot(const QString& root) {
    // std::exchange stores the new root and hands back the old one, which may be empty.
    return std::exchange(defaultRootSetting(), root);
}

QString Registry::hiveName(Hive hive) {
    switch (hive) {
    case Hive::ClassesRoot:
        return QStringLiteral("HKEY_CLASSES_ROOT");
    case Hive::LocalMachine:
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    case Hive::CurrentUser:
        // CurrentUser falls through to the return below the switch.
        break;
    }
    return QStringLiteral("HKEY_CURRENT_USER");
}

QString Registry::existingPath(Hive hive, const QString& key) const {
    QString folder = m_root + QLatin1Char('/') + hiveName(hive);
    // Lookups never create anything; a missing hive folder means a missing key.
    if (!QFileInfo(folder).isDir())
        return {};
    for (const QString& s : segments(key)) {
        folder = childFolder(folder, s);
        if (folder.isEmpty())
            return {};
    }
    return folder;
}

bool Registry::keyExists(Hive hive, const QString& key) const {
    return !existingPath(hive, key).isEmpty();
}

bool Registry::createKey(Hive hive, const QString& key) {
    QString folder = m_root + QLatin1Char('/') + hiveName(hive);
    // mkpath also creates the root when it does not yet exist.
    if (!QDir().mkpath(folder))
        return false;
    for (const QString& s : segments(key)) {
        QString child = childFolder(folder, s);
        if (child.isEmpty()) {
            child = folder + QLatin1Char('/') + folderName(s);
            // mkdir fails on a folder that already exists; the isDir check accepts one that is
            // there by then.
            if (!QDir().mkdir(child) && !QFileInfo(child).isDir())
                return false;
        }
        folder = child;
    }
    return true;
}

bool Registry::deleteKey(Hive hive, const QString& key) {
    if (segments(key).isEmpty())
        return false; // never a whole hive
    const QString folder = existingPath(hive, key);
    // A missing key counts as deleted and returns true.
    return folder.isEmpty() || QDir(folder).removeRecursively();
}

QStringList Registry::subKeys(Hive hive, const QString& key) const {
    const QString folder = existingPath(hive, key);
    QStringList out;
    if (folder.isEmpty())
        return out;
    for (const QString& entry : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        out << keyName(entry);
    return out;
}

bool Registry::setValue(Hive hive, const QString& key, const QString& name, const RegValue& value) {
    // Writing a value also creates the key and every key above it.
    if (!createKey(hive, key))
        return false;
    const QString folder = existingPath(hive, key);
    auto values = readValues(folder);
    // Writing "Foo" after "foo" leaves a single value, now spelled "Foo".
    values[name.toLower()] = Stored{name, value};
    return writeValues(folder, values);
}

bool Registry::setString(Hive hive, const QString& key, const QString& name, const QString& value) {
    RegValue v;
    v.text = value;
    return setValue(hive, key, name, v);
}

bool Registry::setDword(Hive hive, const QString& key, const QString& name, quint32 value) {
    RegValue v;
    v.kind = RegValue::Kind::Dword;
    v.number = value;
    return setValue(hive, key, name, v);
}

bool Registry::deleteValue(Hive hive, const QString& key, const QString& name) {
    const QString folder = existingPath(hive, key);
    if (folder.isEmpty())
        return true;
    auto values = readValues(folder);
    // A name that is not present needs no rewrite and still succeeds.
    if (values.erase(name.toLower()) == 0)
        return true;
    return writeValues(folder, values);
}

std::optional<RegValue> Registry::value(Hive hive, const QString& key, const QString& name) const {
    const QString folder = existingPath(hive, key);
    if (folder.isEmpty())
        return std::nullopt;
    const auto values = readValues(folder);
    const auto it = values.find(name.toLower());
    if (it == values.end())
        return std::nullopt;
    return it->second.value;
}

QString Registry::stringValue(Hive hive, const QString& key, const QString& name) const {
    const auto v = value(hive, key, name);
    if (!v)
        return {};
    // A dword reads as decimal text: 42 gives "42".
    return v->kind == RegValue::Kind::String ? v->text : QString::number(v->number);
}

QStringList Registry::valueNames(Hive hive, const QString& key) const {
    QStringList out;
    const QString folder = existingPath(hive, key);
    if (folder.isEmpty())
        return out;
    // Map order, so the names come sorted by their lower-case form with the case they were written
    // in.
    for (const auto& [lower, s] : readValues(folder))
        out << s.name;
    return out;
}

} // namespace automation
