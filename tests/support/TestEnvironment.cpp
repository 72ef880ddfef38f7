/*
 * Installs a controlled environment for the program and takes it away again. The constructor makes
 * program/Data and config under one temporary directory, points XDG_CONFIG_HOME and the registry's
 * default root into config, and installs an os::Environment through the scoped environment held in
 * m_os. Every setter writes through osEnvironment() into that installed environment, so the change
 * reaches the program at once and lasts only while this object lives. The destructor undoes the
 * steps in reverse.
 */
#include "support/TestEnvironment.h"

#include "automation/Registry.h"
#include "records/Tables.h"

#include <QDir>

#include <utility>

TestEnvironment::TestEnvironment(const QString& login) {
    QDir(m_dir.path()).mkpath(QStringLiteral("program/Data"));
    QDir(m_dir.path()).mkpath(QStringLiteral("config"));
    // Kept only when the variable is set, so the destructor can unset it instead of leaving it set
    // to an empty value.
    if (qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", configFolder().toLocal8Bit());
    m_registryRoot = configFolder() + QStringLiteral("/VorrelRegistry");
    // setDefaultRoot returns the root it replaces; the destructor puts that one back, even after
    // setRegistryRoot changed it.
    m_oldRegistryRoot = automation::Registry::setDefaultRoot(m_registryRoot);

    os::Environment env;
    env.login = login;
    env.programFolder = programFolder();
    // Read from the environment installed now, which is an enclosing TestEnvironment's when there
    // is one.
    env.clock = os::environment().clock;
    // No test may start a real viewer or browser.
    env.shellOpen = [this](const QString& target) {
        m_opened << target;
        // m_openSucceeds is read at each call, so setShellOpenSucceeds changes the answer for
        // every later open.
        return m_openSucceeds;
    };
    env.libraryFile = programFolder() + QStringLiteral("/libVorrelMail.so");
    m_os.emplace(std::move(env));
}

TestEnvironment::~TestEnvironment() {
    // Scripted dialogs go first, while this environment is still installed, because their
    // destructor reads and checks the boxes shown; then the previous environment comes back.
    m_dialogs.reset();
    m_os.reset();
    automation::Registry::setDefaultRoot(m_oldRegistryRoot);
    if (m_oldConfig)
        qputenv("XDG_CONFIG_HOME", *m_oldConfig);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

QString TestEnvironment::programFolder() const {
    return m_dir.path() + QStringLiteral("/program");
}
QString TestEnvironment::dataFolder() const {
    return programFolder() + QStringLiteral("/Data");
}
QString TestEnvironment::databaseFile() const {
    return records::databasePath(dataFolder());
}
QString TestEnvironment::configFolder() const {
    return m_dir.path() + QStringLiteral("/config");
}

void TestEnvironment::setLogin(const QString& login) {
    osEnvironment().login = login;
}
void TestEnvironment::setProgramFolder(const QString& folder) {
    osEnvironment().programFolder = folder;
}
void TestEnvironment::pinClock(const QDateTime& at) {
    osEnvironment().clock = at;
}

QStringList TestEnvironment::takeOpened() {
    return std::exchange(m_opened, {});
}
void TestEnvironment::setShellOpenSucceeds(bool succeeds) {
    m_openSucceeds = succeeds;
}

QString TestEnvironment::registryRoot() const {
    return m_registryRoot;
}
void TestEnvironment::setRegistryRoot(const QString& root) {
    m_registryRoot = root;
    automation::Registry::setDefaultRoot(root);
}

QString TestEnvironment::libraryFile() const {
    // An unset library file reads as an empty string.
    return m_os->environment().libraryFile.value_or(QString());
}
void TestEnvironment::setLibraryFile(const QString& file) {
    osEnvironment().libraryFile = file;
}

void TestEnvironment::setFixedFilesFolder(const QString& folder) {
    osEnvironment().fixedFilesFolder = folder;
}

void TestEnvironment::setSplashTime(int ms) {
    osEnvironment().splashMs = ms;
}
