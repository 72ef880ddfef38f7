#pragma once

#include <QString>

class AppContext;
class QTextStream;

// The calendar of `vorrel --ics FILE`, written without a window (for a job that publishes a team's
// calendar): the login running it signs in as the window's start does, the tasks the main window
// would load for that user with the user's settings are read, and FILE is replaced with their
// calendar at once. What the window would show in a box goes to err. Unlike the window, it never
// creates the database. 0 when the file was written; 1 when the database, the login or the file
// refused.
int PublishCalendar(AppContext& app, const QString& path, QTextStream& err);
