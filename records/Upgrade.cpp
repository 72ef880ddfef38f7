#include "records/Upgrade.h"

#include "records/SearchIndex.h"
#include "records/Tables.h"

#include "engine/Database.h"

namespace records {
namespace {

// Earlier versions stored a collation of their own in the Tasks table, which the standard sqlite3
// shell cannot use; the table is rebuilt without it, rows, ids and id counter kept.
bool tasksNameTheirCollation(engine::Database& db) {
    return db.storedDefinition(QStringLiteral("Tasks"))
        .contains(QLatin1String("COLLATE UNI"), Qt::CaseInsensitive);
}

void rebuildTasksWithoutCollation(engine::Database& db) {
    if (!tasksNameTheirCollation(db))
        return;
    engine::Database::Transaction tx(db);
    // Another copy may have rebuilt it while this one waited for the write lock.
    if (tasksNameTheirCollation(db))
        db.rebuildTable(table(QStringLiteral("Tasks")));
    tx.commit();
}

} // namespace

void upgradeEarlierFile(engine::Database& db) {
    rebuildTasksWithoutCollation(db);
    // After the rebuild, which takes the triggers on Tasks with the old table.
    ensureSearchIndex(db);
}

} // namespace records
