#pragma once

namespace engine {
class Database;
}

namespace records {

// Brings a database file made by an earlier version of Vorrel up to date; nothing when it is.
// Runs as the file is opened, before anything reads the tables.
void upgradeEarlierFile(engine::Database& db);

} // namespace records
