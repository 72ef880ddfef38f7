#pragma once

#include "engine/Schema.h"

#include <QString>

// Vorrel's database as the engine sees it: the nine tables, the files in the Data folder and the
// upgrade of files made by earlier versions.
namespace records {

// Tasks first, then the others, in the order the database is created.
const engine::Catalog& catalog();
const engine::TableDef& table(const QString& name);

QString databaseFileName();
QString lockFileName();
QString databasePath(const QString& dataFolder);
QString lockFilePath(const QString& dataFolder);

} // namespace records
