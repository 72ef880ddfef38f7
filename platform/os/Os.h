#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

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

// Seams for tests: what the real services would report, and where shell requests go.
void setLoginNameForTesting(const QString& name);
// Pins the clock; an invalid value lets it run again.
void setClockForTesting(const QDateTime& pinned);
void setProgramFolderForTesting(const QString& folder);
void setShellOpenHandlerForTesting(std::function<bool(const QString&)> handler);

} // namespace os
