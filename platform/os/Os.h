#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace os {

// The operating-system account of the person running the program, at most 255 characters.
// Taken from the account database, never from the environment.
QString loginName();
QString tempFolder();
// The per-user configuration folder ($XDG_CONFIG_HOME, else ~/.config).
QString configFolder();
// "Vorrel.ini" in the configuration folder.
QString settingsFilePath();
// The folder that holds the executable; the database lives in its "Data" subfolder.
QString programFolder();
QString dataFolder();

// Asks the desktop to open a document or a web address with its default handler.
// Returns false when no handler could be started.
bool shellOpen(const QString& target);

// The program's one clock: completion dates, overdue marks and date editors all read it.
QDateTime now();
QDate today();

// Asks which file holds code: the shared library it was loaded from, or the executable. Empty when
// that cannot be told.
QString libraryFile(const void* code);

// What the program asks of the system that a test must be able to decide. An empty field leaves
// the real service in charge.
struct Environment {
    QString login;
    QString programFolder;
    QDateTime clock; // valid: the clock stands still at this moment
    std::function<bool(const QString&)> shellOpen;
    std::optional<QString> libraryFile; // reported for any code; "" cannot be told
    QString fixedFilesFolder;           // non-empty: where the installed fixed files are read from
    std::optional<int> splashMs;        // how long the start-up picture stays
};

// The environment in force: the one of the innermost ScopedEnvironment, else an empty one.
const Environment& environment();

// Puts an environment in force for as long as it lives; the one before comes back when it goes.
// Scopes nest, and end in the reverse order of their start.
class ScopedEnvironment {
  public:
    explicit ScopedEnvironment(Environment environment);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    // A change is in force at once, or, under a scope started later, once that one has ended.
    Environment& environment() { return m_environment; }
    const Environment& environment() const { return m_environment; }

  private:
    Environment m_environment;
    ScopedEnvironment* m_outer;
};

} // namespace os
