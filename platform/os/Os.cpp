/*
 * Gives the program its clock, account name, folders, document opening and library lookup, each
 * first taking the matching field of the environment in force and falling back to the real service
 * when that field is empty. Scoped environments form a stack: each one remembers the previous top
 * in m_outer, its constructor makes itself the top and its destructor puts the previous one back,
 * so environment() sees the most recently started live scope.
 */
#include "os/Os.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

namespace os {
namespace {
// The top of the scope stack; null while no scope lives.
ScopedEnvironment* g_innermost = nullptr;
} // namespace

const Environment& environment() {
    // Default-built, so every field is empty and each service below uses the real system.
    static const Environment none;
    return g_innermost ? g_innermost->environment() : none;
}

ScopedEnvironment::ScopedEnvironment(Environment environment)
    : m_environment(std::move(environment)), m_outer(g_innermost) {
    g_innermost = this;
}

ScopedEnvironment::~ScopedEnvironment() {
    // Ending out of order would leave g_innermost pointing at a scope that is gone, so the program
    // stops instead.
    if (g_innermost != this)
        qFatal("os::ScopedEnvironment: scopes must end in the reverse order of their start");
    g_innermost = m_outer;
}

QDateTime now() {
    const QDateTime& pinned = environment().clock;
    // A default QDateTime is invalid, so an unset clock reads the system time.
    return pinned.isValid() ? pinned : QDateTime::currentDateTime();
}

QDate today() {
    return now().date();
}

QString loginName() {
    QString name = environment().login;
    if (name.isEmpty()) {
        // The effective account, so that a copy started with sudo -u acts as that user.
        if (const passwd* pw = getpwuid(geteuid()))
            name = QString::fromLocal8Bit(pw->pw_name);
    }
    // getpwuid may find no entry, in which case the name stays empty.
    return name.left(255);
}

QString tempFolder() {
    return QDir::tempPath();
}

QString configFolder() {
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value is ignored, as the XDG base directory rules ask.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.config"));
}

QString settingsFilePath() {
    return configFolder() + QStringLiteral("/Vorrel.ini");
}

QString programFolder() {
    const QString& folder = environment().programFolder;
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

QString dataFolder() {
    return QDir::cleanPath(programFolder() + QStringLiteral("/Data"));
}

bool shellOpen(const QString& target) {
    if (const auto& handler = environment().shellOpen)
        return handler(target);
    // Absolute paths become file URLs; web addresses and other text go to xdg-open unchanged.
    const QString arg = QDir::isAbsolutePath(target) ? QUrl::fromLocalFile(target).toString() : target;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {arg});
}

QString libraryFile(const void* code) {
    if (const auto& file = environment().libraryFile)
        return *file;
    Dl_info info{};
    // dladdr returns 0 when the address lies in no loaded object.
    if (::dladdr(code, &info) == 0 || !info.dli_fname)
        return {};
    const QFileInfo file(QFile::decodeName(info.dli_fname));
    return file.exists() ? file.absoluteFilePath() : QString();
}

} // namespace os
