#pragma once

#include "engine/EngineError.h"
#include "engine/Schema.h"

#include <QStringList>
#include <QVariant>

#include <functional>

class QSqlDatabase;
class QSqlError;

namespace engine {

// What differs from one SQL engine to the next: statement forms, names, connection set-up and
// error codes. The session and the datasets speak only through this.
class Dialect {
  public:
    virtual ~Dialect() = default;

    // The Qt SQL driver.
    virtual QString driverName() const = 0;
    virtual QString connectOptions() const = 0;
    // Settings and helpers of a new connection.
    virtual void setUpConnection(const QSqlDatabase& db) = 0;
    // A statement that fails unless the file or server holds a database of ours to read.
    virtual QString probeStatement() const = 0;
    virtual QString tableNamesStatement() const = 0;
    // Starts a write transaction that takes the write lock at once, so that waiting is still possible.
    virtual QString beginWriteStatement() const = 0;

    virtual QString quoted(const QString& name) const = 0;
    // An ORDER BY term that puts texts in the program's order of titles and names.
    virtual QString textOrder(const QString& expression) const = 0;
    // The column that identifies a row in every table, including tables without an identity.
    virtual QString rowIdColumn() const = 0;

    virtual QString createTableStatement(const TableDef& table) const = 0;
    virtual QStringList createIndexStatements(const TableDef& table) const = 0;
    virtual QString dropTableStatement(const QString& table) const = 0;
    // A SELECT of the definition the engine keeps for the table named by its one bound value;
    // empty when the engine keeps none.
    virtual QString tableDefinitionStatement() const { return {}; }
    // Statements that make the table anew as defined, keeping its rows, their ids and the id counter.
    virtual QStringList rebuildTableStatements(const TableDef& table) const = 0;

    // A failed statement with our codes and the engine's own message.
    virtual EngineError error(const QSqlError& error) const = 0;

    // The value to bind for a parameter, so that the engine stores exactly what was given.
    virtual QVariant boundValue(const QVariant& value) const { return value; }

    // Reads integer columns without building a value object per column; false when this driver
    // cannot, and the caller reads through Qt SQL instead.
    virtual bool selectIntegers(const QSqlDatabase& db, const QString& sql, int columns,
                                const std::function<void(const qint64* row)>& row) const {
        Q_UNUSED(db);
        Q_UNUSED(sql);
        Q_UNUSED(columns);
        Q_UNUSED(row);
        return false;
    }
};

} // namespace engine
