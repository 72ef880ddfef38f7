#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace engine {

class Database;

enum class ColumnType { Identity, Integer, SmallInt, VarChar, Char, Blob, TextBlob, Clob, Date, Timestamp };

struct ColumnDef {
    QString name;
    ColumnType type;
    int size = 0;         // declared length of VARCHAR and CHAR; 0 elsewhere
    QString defaultValue; // SQL text of the default, empty for none
    bool notNull = false;
};

struct ConstraintDef {
    QString name;
    QStringList columns;
};

struct IndexDef {
    QString name;
    QStringList columns; // a column may carry " ASC"
};

struct TableDef {
    QString name;
    QList<ColumnDef> columns;
    QList<ConstraintDef> constraints;
    QList<IndexDef> indexes;
    int lockRegion = 0; // where this table's rows lie in the row-lock file

    const ColumnDef* column(const QString& columnName) const;
};

// What an application keeps in its database: the database file and the lock file in the data
// folder, the tables in the order they are created, and how a file made by an earlier version of
// the application is brought up to date.
struct Catalog {
    QString programName; // names the application in messages about its files
    QString fileName;
    QString lockFileName;
    QList<TableDef> tables;
    // Runs at every open, before anything reads the tables; none when empty.
    std::function<void(Database&)> upgrade;

    const TableDef* table(const QString& name) const;
};

} // namespace engine
