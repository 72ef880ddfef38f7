#pragma once

#include "engine/Dialect.h"
#include "engine/EngineError.h"
#include "engine/RowLocks.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <list>
#include <memory>
#include <unordered_map>

namespace engine {

// One session on the shared database of a catalog in a Data folder: the SQL connection, the lock
// file and write transactions that queue behind other writers instead of failing.
class Database {
  public:
    explicit Database(const Catalog& catalog, const QString& connectionName = QStringLiteral("main"));
    Database(const Catalog& catalog, const QString& connectionName, std::unique_ptr<Dialect> dialect);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const Catalog& catalog() const { return m_catalog; }
    QString filePathIn(const QString& dataFolder) const;
    QString lockFilePathIn(const QString& dataFolder) const;
    // Creates the folder with the group rights of the folder it lies in, never writable for others.
    static bool makeDataFolder(const QString& dataFolder);

    // Opens the existing database file of dataFolder; throws EngineError naming the file.
    void open(const QString& dataFolder);
    // Creates the database file: 400 when it exists already, 300 when another copy has the
    // database open. The new database is left open.
    void create(const QString& dataFolder);
    void close();
    bool isOpen() const;
    QString dataFolder() const { return m_dataFolder; }
    QString filePath() const { return filePathIn(m_dataFolder); }
    QSqlDatabase connection() const;
    QString connectionName() const { return m_connectionName; }
    const Dialect& dialect() const { return *m_dialect; }
    // An ORDER BY term for titles and names in the program's order.
    QString textOrder(const QString& expression) const { return m_dialect->textOrder(expression); }

    // Runs one statement with bound values. Statements with values are prepared once per session
    // and kept: the query returned for anything but a SELECT is the kept one, valid until the same
    // text runs again. A SELECT is handed over and must be read or finished by the caller.
    QSqlQuery exec(const QString& sql, const QVariantList& params = {});
    // Runs a SELECT and hands every row to the callback, then finishes the statement.
    void select(const QString& sql, const QVariantList& params,
                const std::function<void(const QSqlQuery&)>& row);
    // Runs a statement and lets read() take what it needs from it, then finishes it; unlike exec,
    // the statement stays prepared for the next time.
    void read(const QString& sql, const QVariantList& params, const std::function<void(QSqlQuery&)>& read);
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    // A SELECT of integer columns only, read straight from SQLite without building a QVariant per
    // value: for the bulk reads of ids that a task list load makes.
    void selectIntegers(const QString& sql, int columns, const std::function<void(const qint64* row)>& row);
    QStringList tableNames();
    bool tableExists(const QString& table);
    // DROP TABLE with the codes of a table in use (300) or missing (401).
    void dropTable(const QString& table);
    // CREATE TABLE and its indexes.
    void createTable(const TableDef& table);
    // The tables of the list that the database lacks, in the list's order.
    QList<TableDef> missingTables(const QList<TableDef>& tables);
    // The definition the engine keeps for a table; empty when it keeps none or there is no table.
    QString storedDefinition(const QString& table);
    // Makes the table anew as defined, keeping its rows, their ids and the id counter; inside
    // the caller's write transaction.
    void rebuildTable(const TableDef& table);

    // Write transactions nest; only the outermost begins and commits. A commit that fails rolls
    // everything back before it throws, so the session is never left inside a transaction.
    void beginWrite();
    void commit();
    void rollback();
    int transactionDepth() const { return m_depth; }

    class Transaction {
      public:
        explicit Transaction(Database& db) : m_db(db) { m_db.beginWrite(); }
        ~Transaction() {
            if (!m_done)
                try {
                    m_db.rollback();
                } catch (...) {
                }
        }
        void commit() {
            m_done = true; // a failed commit has rolled back already
            m_db.commit();
        }

      private:
        Database& m_db;
        bool m_done = false;
    };

    RowLocks& rowLocks() { return m_locks; }
    // Whether another copy of the program has this database open.
    bool otherSessionsActive();

    // How many prepared statements a session keeps.
    static constexpr int kKeptStatements = 96;

  private:
    struct Statement;
    // The kept statement for sql, prepared on first use; a fresh one, held in `once`, when it is
    // not to be kept or the kept one is being read by a caller further up (the same SELECT run
    // again from inside its own row callback).
    Statement& statement(const QString& sql, bool keep, std::unique_ptr<Statement>& once);
    void run(Statement& s, const QVariantList& params);
    void forgetStatements();
    void connect(const QString& dataFolder, bool mustExist);
    Catalog m_catalog;
    QString m_connectionName;
    std::unique_ptr<Dialect> m_dialect;
    QString m_dataFolder;
    RowLocks m_locks;
    int m_depth = 0;
    bool m_failed = false;
    std::list<Statement> m_statements; // most recently used first
    std::unordered_map<QString, std::list<Statement>::iterator> m_statementIndex;
};

} // namespace engine
