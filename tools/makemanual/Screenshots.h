#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// Starts the real main window on the database of the environment in force (the demo's) and
// saves pictures of it and of the other windows into folder as PNG files, named as the manual's
// Markdown names them. Returns the names written; an empty list when the window did not start or
// a picture could not be taken, with the reason on err.
QStringList TakeScreenshots(const QString& folder, QTextStream& err);
