#include "os/Os.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <pwd.h>
#include <unistd.h>

namespace os {
namespace {
QString& loginOverride() {
    static QString s;
    return s;
}
QString& programFolderOverride() {
    static QString s;
    return s;
}
std::function<bool(const QString&)>& shellHandler() {
    static std::function<bool(const QString&)> h;
    return h;
}
QDateTime& pinnedClock() {
    static QDateTime t;
    return t;
}
} // namespace

QDateTime now() {
    return pinnedClock().isValid() ? pinnedClock() : QDateTime::currentDateTime();
}

QDate today() {
    return now().date();
}

void setClockForTesting(const QDateTime& pinned) {
    pinnedClock() = pinned;
}

QString loginName() {
    QString name = loginOverride();
    if (name.isEmpty()) {
        // The effective account, so that a copy started with sudo -u acts as that user.
        if (const passwd* pw = getpwuid(geteuid()))
            name = QString::fromLocal8Bit(pw->pw_name);
    }
    return name.left(255);
}

QString tempFolder() {
    return QDir::tempPath();
}

QString configFolder() {
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.config"));
}

QString settingsFilePath() {
    return configFolder() + QStringLiteral("/Vorrel.ini");
}

QString programFolder() {
    if (!programFolderOverride().isEmpty())
        return programFolderOverride();
    return QCoreApplication::applicationDirPath();
}

QString dataFolder() {
    return QDir::cleanPath(programFolder() + QStringLiteral("/Data"));
}

bool shellOpen(const QString& target) {
    if (shellHandler())
        return shellHandler()(target);
    const QString arg = QDir::isAbsolutePath(target) ? QUrl::fromLocalFile(target).toString() : target;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {arg});
}

void setLoginNameForTesting(const QString& name) {
    loginOverride() = name;
}
void setProgramFolderForTesting(const QString& folder) {
    programFolderOverride() = folder;
}
void setShellOpenHandlerForTesting(std::function<bool(const QString&)> handler) {
    shellHandler() = std::move(handler);
}

} // namespace os
