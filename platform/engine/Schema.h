#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace engine {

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

// The nine tables, in the order the database is created: Tasks first, then the others.
const QList<TableDef>& schemaTables();
const TableDef* findTable(const QString& name);

} // namespace engine
