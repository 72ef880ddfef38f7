#pragma once

#include "engine/Schema.h"

#include <QStringList>

class QSqlDatabase;

namespace engine {

// Everything that is particular to SQLite: statement forms, the collation, connection settings.
// A server dialect would sit beside this one.
namespace sqlite {

QString createTableStatement(const TableDef& table);
QStringList createIndexStatements(const TableDef& table);
QString dropTableStatement(const QString& table);
// SQLite keeps index names in one namespace per database; ours repeat across tables.
QString indexName(const TableDef& table, const IndexDef& index);

// Settings that make several processes, possibly on a network share, safe together.
QString connectOptions();
QStringList sessionPragmas();

// The "UNI" collation of task titles: Unicode-aware and the same on every machine, so an index
// built by one copy is valid for all.
bool registerCollations(const QSqlDatabase& db);
int compareUnicode(const QString& a, const QString& b);

} // namespace sqlite
} // namespace engine
