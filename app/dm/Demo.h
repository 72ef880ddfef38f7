#pragma once

#include <QDate>
#include <QString>

class QTextStream;

// `vorrel --demo FOLDER`: a small team's database in FOLDER/Data, FOLDER being a program folder.
// The login running it is its administrator, so that Vorrel started with FOLDER as its program
// folder signs in. Everything is stored through the record rules, as a user at the window stores
// it, so the journals read as a team's history. The same day gives the same database: dates are
// counted from it and the journal's time stamps are set from it, not from the clock.
namespace demo {

// The day the demo's dates are counted from when none is given.
QDate defaultDay();

// 0 when the database was made; 1, with the reason on err, when FOLDER holds a database already
// or the database could not be made.
int MakeDemoDatabase(const QString& folder, const QDate& today, QTextStream& err);

} // namespace demo
