#pragma once

#include "engine/Dialect.h"

namespace engine {

// SQLite on a file that several processes, possibly on a network share, use at once.
class SqliteDialect : public Dialect {
  public:
    QString driverName() const override;
    QString connectOptions() const override;
    // Registers the "UNI" collation (compareText) for the program's own statements; the stored
    // schema never names it, so that the standard sqlite3 shell can use the file.
    void setUpConnection(const QSqlDatabase& db) override;
    QString probeStatement() const override;
    QString tableNamesStatement() const override;
    QString beginWriteStatement() const override;
    QString quoted(const QString& name) const override;
    QString textOrder(const QString& expression) const override;
    QString rowIdColumn() const override;
    QString createTableStatement(const TableDef& table) const override;
    QStringList createIndexStatements(const TableDef& table) const override;
    QString dropTableStatement(const QString& table) const override;
    QString tableDefinitionStatement() const override;
    QStringList rebuildTableStatements(const TableDef& table) const override;
    EngineError error(const QSqlError& error) const override;
    QVariant boundValue(const QVariant& value) const override;
    bool selectIntegers(const QSqlDatabase& db, const QString& sql, int columns,
                        const std::function<void(const qint64* row)>& row) const override;

    // SQLite keeps index names in one namespace per database; ours repeat across tables.
    static QString indexName(const TableDef& table, const IndexDef& index);
    static EngineError errorFromCode(int resultCode, const QString& text);
};

} // namespace engine
