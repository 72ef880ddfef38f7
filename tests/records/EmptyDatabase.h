#pragma once

#include "engine/Database.h"
#include "records/Tables.h"

// Creates the database file in dataFolder with every table of the record layer, empty.
inline void createEmptyDatabase(const QString& dataFolder) {
    engine::Database db(records::catalog(), QStringLiteral("empty-database"));
    db.create(dataFolder);
    for (const engine::TableDef& t : records::catalog().tables)
        db.createTable(t);
}
