#pragma once

#include <QString>
#include <QStringList>

namespace engine {
class Database;
}

// The full-text index of the tasks: each task's title, description and journal comments, kept by
// triggers in the same transaction as every change, so that no search ever sees a stale entry.
// Built only from what the standard sqlite3 shell has too, so a change made there keeps it as well.
namespace records {

QString searchTableName();

// Makes the index, its triggers and its rows when any of them is missing or differs from this
// version's, in one write transaction; nothing when all is in place, or when the database has no
// task tables yet. Runs as the file is opened.
void ensureSearchIndex(engine::Database& db);

// The text as the index is given it: the letters its tokenizer would keep apart replaced as the
// title comparison folds them. A word typed in this form meets the index's own tokens.
QString searchStoredText(const QString& text);

// The statements that make the index and fill it from the tasks, in order.
QStringList searchIndexStatements();

} // namespace records
