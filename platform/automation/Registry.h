#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace automation {

enum class Hive { ClassesRoot, LocalMachine, CurrentUser };

struct RegValue {
    enum class Kind { String, Dword };
    Kind kind = Kind::String;
    QString text;
    quint32 number = 0;
};

// The registry stand-in: a tree of keys with named values, kept as folders under a root the host
// chooses, one folder per key and the key's values in a file ".values" inside it. Key names
// compare without regard to case and keep the case they were created with; "\" separates them.
// The value named "" is the key's default value.
class Registry {
  public:
    explicit Registry(const QString& root);

    // Where a registry lives when the host names none: "VorrelRegistry" in the user's
    // configuration folder ($XDG_CONFIG_HOME, else ~/.config).
    static QString standardRoot();
    // The registry that in-process servers register themselves into; the host sets its root
    // before it loads them. Until then, or after "" is set, it is standardRoot(). Setting it
    // returns the root set before ("" for none), so that a caller can put that back.
    static QString defaultRoot();
    static QString setDefaultRoot(const QString& root);
    static Registry standard() { return Registry(defaultRoot()); }

    const QString& root() const { return m_root; }
    static QString hiveName(Hive hive);

    bool keyExists(Hive hive, const QString& key) const;
    // Creates the key and the keys above it; false when the store cannot be written.
    bool createKey(Hive hive, const QString& key);
    // Deletes the key with everything below it; a missing key is not an error.
    bool deleteKey(Hive hive, const QString& key);
    QStringList subKeys(Hive hive, const QString& key) const;

    bool setString(Hive hive, const QString& key, const QString& name, const QString& value);
    bool setDword(Hive hive, const QString& key, const QString& name, quint32 value);
    bool deleteValue(Hive hive, const QString& key, const QString& name);
    std::optional<RegValue> value(Hive hive, const QString& key, const QString& name) const;
    QString stringValue(Hive hive, const QString& key, const QString& name = {}) const;
    QStringList valueNames(Hive hive, const QString& key) const;

  private:
    QString existingPath(Hive hive, const QString& key) const; // empty when the key is missing
    bool setValue(Hive hive, const QString& key, const QString& name, const RegValue& value);

    QString m_root;
};

} // namespace automation
