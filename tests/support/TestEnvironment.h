#pragma once

#include "os/Os.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class ScriptedDialogs;

// All that a test cannot control, set up by one object for as long as it lives: a temporary
// program folder with its Data folder, a temporary configuration folder ($XDG_CONFIG_HOME), the
// login, the clock, a recorder of what the program asks the desktop to open, the registry of
// add-ins, the file the add-in takes for its library, and, in tests that link widgets, the
// program's boxes answered by script. All it changed comes back when it goes.
//
//     TestEnvironment env(QStringLiteral("alice")); // GuiFixture and AddinFixture build on it
//     env.pinClock(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
//     ...                                           // run the program
//     QCOMPARE(env.takeOpened(), QStringList{url});
//
// Environments nest: one made inside another starts at that one's clock, so that a test class can
// hold one with the clock pinned for all its cases while each case makes its own.
class TestEnvironment {
  public:
    explicit TestEnvironment(const QString& login = QStringLiteral("alice"));
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    // The folders made here.
    QString programFolder() const;
    QString dataFolder() const;
    QString databaseFile() const;
    QString configFolder() const;

    void setLogin(const QString& login);
    // Where the program finds itself, as after a user moved it; programFolder() stays the one made here.
    void setProgramFolder(const QString& folder);
    // Stops the clock at a moment; an invalid one lets it run.
    void pinClock(const QDateTime& at);

    // What the program asked the desktop to open since the last call, oldest first.
    QStringList takeOpened();
    // Whether the desktop starts a program for what it is asked to open (it does, unless told here).
    void setShellOpenSucceeds(bool succeeds);

    // The registry stand-in that add-ins register into: "VorrelRegistry" in the configuration folder.
    QString registryRoot() const;
    void setRegistryRoot(const QString& root);
    // The file the add-in takes for its library, its database beside it: libVorrelMail.so in the
    // program folder; "" when it cannot find its file.
    QString libraryFile() const;
    void setLibraryFile(const QString& file);

    // Where the program reads its installed fixed files (the scratchpad's tree.dat); "" the usual place.
    void setFixedFilesFolder(const QString& folder);
    // How long the start-up picture stays, in milliseconds.
    void setSplashTime(int ms);

    // For tests that link widgets (vorrel_testdialogs): from now on every box is answered by
    // script, and a box the test never took fails it when the environment goes.
    void scriptDialogs();
    // The texts of the boxes shown since the last call, oldest first; they count as expected.
    QStringList takeShown();

  private:
    os::Environment& osEnvironment() { return m_os->environment(); }

    QTemporaryDir m_dir;
    std::optional<QByteArray> m_oldConfig;
    QString m_oldRegistryRoot;
    QString m_registryRoot;
    QStringList m_opened;
    bool m_openSucceeds = true;
    std::optional<os::ScopedEnvironment> m_os;
    std::unique_ptr<ScriptedDialogs, void (*)(ScriptedDialogs*)> m_dialogs{nullptr, nullptr};
};
