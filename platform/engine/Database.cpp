/*
 * Opens, creates and closes one named Qt SQL connection to a database file in a data folder,
 * checking the folder, file and journal against planted links and swapped files, taking a shared
 * session slot in a lock file and running the catalog's upgrade. Every query goes through
 * statement(), which keeps prepared statements with bound values in a most-recently-used list
 * indexed by their text and builds one-shot ones otherwise; run() executes them, and exec, read,
 * select, scalar and the table helpers build on those two. beginWrite, commit and rollback nest
 * through a depth counter so that only the outermost level talks to the engine. connect must
 * succeed before any statement runs.
 */
#include "engine/Database.h"

#include "engine/SharedFile.h"
#include "engine/SqliteDialect.h"
#include "engine/TextOrder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

// One statement's text and query; busy marks one a caller is still reading through read(), so
// statement() neither hands it out again nor evicts it, and prepared is false for one-shot texts
// run with exec(sql).
struct Database::Statement {
    QString sql;
    QSqlQuery query;
    bool busy = false;
    bool prepared = true;
};

Database::Database(const Catalog& catalog, const QString& connectionName)
    : Database(catalog, connectionName, std::make_unique<SqliteDialect>()) {}

Database::Database(const Catalog& catalog, const QString& connectionName, std::unique_ptr<Dialect> dialect)
    : m_catalog(catalog), m_connectionName(connectionName), m_dialect(std::move(dialect)),
      m_locks(catalog.programName) {}

// Through close(), an open transaction is rolled back and the connection and lock file are
// released.
Database::~Database() {
    close();
}

QString Database::filePathIn(const QString& dataFolder) const {
    return QDir::cleanPath(dataFolder + QLatin1Char('/') + m_catalog.fileName);
}

QString Database::lockFilePathIn(const QString& dataFolder) const {
    return QDir(dataFolder).filePath(m_catalog.lockFileName);
}

// True when the folder exists or was made: the parents get default modes, the folder itself 0700,
// which is then widened to sharedFolderMode(parent) through a descriptor; if that open fails the
// folder keeps 0700 and true is still returned.
bool Database::makeDataFolder(const QString& dataFolder) {
    if (QFileInfo(dataFolder).isDir())
        return true;
    const QString parent = QFileInfo(dataFolder).absolutePath();
    if (!QDir().mkpath(parent))
        return false;
    const QByteArray name = QFile::encodeName(dataFolder);
    // A folder that appeared between the check and mkdir still counts, but only if it is a
    // directory.
    if (::mkdir(name.constData(), 0700) != 0)
        return errno == EEXIST && QFileInfo(dataFolder).isDir();
    // Set on the folder made just now, never on whatever a link planted meanwhile leads to.
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        ::fchmod(fd, sharedFolderMode(parent));
        ::close(fd);
    }
    return true;
}

QSqlDatabase Database::connection() const {
    return QSqlDatabase::database(m_connectionName, false);
}

// contains() is asked first so that connection() never looks up a name that was never added.
bool Database::isOpen() const {
    return QSqlDatabase::contains(m_connectionName) && connection().isOpen();
}

void Database::open(const QString& dataFolder) {
    connect(dataFolder, true);
}

// An existing file always ends in an exception, yet the connection stays open: ErrLocked when
// another session holds the session slot, ErrDatabaseExists otherwise.
void Database::create(const QString& dataFolder) {
    if (QFileInfo::exists(filePathIn(dataFolder))) {
        // Opening it lets the caller go on with the existing file, as the engine would.
        connect(dataFolder, true);
        if (otherSessionsActive())
            throw EngineError(ErrLocked,
                              QStringLiteral("The database %1 is open in another session").arg(filePath()));
        throw EngineError(ErrDatabaseExists,
                          QStringLiteral("The database %1 already exists").arg(filePath()));
    }
    connect(dataFolder, false);
}

void Database::connect(const QString& dataFolder, bool mustExist) {
    close();
    const QString path = filePathIn(dataFolder);
    const QString what = QStringLiteral("database file");
    if (!makeDataFolder(dataFolder))
        throw EngineError(ErrCannotOpen,
                          QStringLiteral("Cannot create the database folder %1").arg(dataFolder));
    bool exists = false;
    // before keeps the device and inode of the checked file for the comparison after the engine
    // has opened it.
    SharedFile before;
    QString error;
    const QString& program = m_catalog.programName;
    if (!checkSharedFile(path, what, program, &exists, &before, &error))
        throw EngineError(ErrCannotOpen, error);
    // The engine writes its journal beside the database, following a link planted there as well.
    bool journal = false;
    if (!checkSharedFile(path + QStringLiteral("-journal"), QStringLiteral("journal file"), program, &journal,
                         nullptr, &error))
        throw EngineError(ErrCannotOpen, error);
    if (mustExist && !exists)
        throw EngineError(ErrCannotOpen, QStringLiteral("The database file %1 does not exist").arg(path));
    // An existing file must be writable too; a new one only needs a writable folder.
    if (!QFileInfo(dataFolder).isWritable() || (exists && !QFileInfo(path).isWritable()))
        throw EngineError(
            ErrCannotOpen,
            QStringLiteral("The database %1 cannot be written: the folder or the file is read-only")
                .arg(path));

    QString lockError;
    // The lock file is opened before the database file is made, so each failure below closes it
    // again before throwing.
    if (!m_locks.open(lockFilePathIn(dataFolder), &lockError))
        throw EngineError(ErrCannotOpen, lockError);
    if (!exists) {
        // Made here rather than by the engine, which would follow a link planted at the path. An
        // empty file is an empty database to the engine.
        const SharedFile made = openSharedFile(path, true, what, program, &error);
        if (made.fd < 0) {
            m_locks.close();
            throw EngineError(ErrCannotOpen, error);
        }
        ::close(made.fd);
        // The comparison after opening is then made against the file just created.
        before = made;
    }

    QSqlDatabase db = QSqlDatabase::addDatabase(m_dialect->driverName(), m_connectionName);
    db.setDatabaseName(path);
    db.setConnectOptions(m_dialect->connectOptions());
    // On failure the local handle is dropped before removeDatabase, for the same reason as in the
    // catch below.
    if (!db.open()) {
        const EngineError e = m_dialect->error(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        m_locks.close();
        throw EngineError(ErrCannotOpen,
                          QStringLiteral("Cannot open the database %1: %2").arg(path, e.message()));
    }
    m_dataFolder = dataFolder;
    try {
        // What the engine opened must be the file checked above, not one swapped in meanwhile.
        SharedFile after;
        bool stillThere = false;
        if (!checkSharedFile(path, what, program, &stillThere, &after, &error))
            throw EngineError(ErrCannotOpen, error);
        if (!stillThere || after.device != before.device || after.inode != before.inode)
            throw EngineError(ErrCannotOpen,
                              QStringLiteral("The database file was replaced while it was being opened"));
        m_dialect->setUpConnection(db);
        // Reading the schema proves the file is a database before anything relies on it.
        scalar(m_dialect->probeStatement());
        if (m_catalog.upgrade)
            m_catalog.upgrade(*this);
        // Without the session lock, other copies could not tell that this one runs.
        if (!m_locks.lockShared(RowLocks::kSessionSlot))
            throw EngineError(ErrLockFailed, QStringLiteral("Another program holds the session lock in %1")
                                                 .arg(lockFilePathIn(dataFolder)));
    } catch (const EngineError& e) {
        db = QSqlDatabase(); // our handle would keep the connection alive past its removal
        close();
        // A message that already names the path is passed on as it is, others get the path added;
        // either way the error leaves as ErrCannotOpen.
        if (e.message().contains(path))
            throw EngineError(ErrCannotOpen, e.message());
        throw EngineError(ErrCannotOpen,
                          QStringLiteral("Cannot open the database %1: %2").arg(path, e.message()));
    }
}

// Kept statements are dropped first so no query outlives the connection; the inner block ends the
// local handle before removeDatabase. Depth and the failed flag are reset whatever state the
// transaction was in.
void Database::close() {
    forgetStatements();
    if (QSqlDatabase::contains(m_connectionName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
            if (db.isOpen()) {
                if (m_depth > 0)
                    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    m_locks.close();
    m_depth = 0;
    m_failed = false;
}

void Database::forgetStatements() {
    m_statementIndex.clear();
    m_statements.clear();
}

// Three outcomes: with keep false a one-shot, unprepared statement in once; with the text kept and
// idle, the kept one moved to the front; with it kept but busy (a read() of the same text still
// running), a freshly prepared copy in once that is never cached; otherwise a new prepared
// statement stored at the front. Callers pass keep as whether there are values to bind.
Database::Statement& Database::statement(const QString& sql, bool keep, std::unique_ptr<Statement>& once) {
    if (!isOpen())
        throw EngineError(ErrNotOpen, QStringLiteral("The database is not open"));
    if (!keep) {
        // Without values to bind, a text is mostly built for one run (ids written into it), and
        // preparing would only make the driver rewrite it first.
        once.reset(new Statement{sql, QSqlQuery(connection())});
        once->query.setForwardOnly(true);
        once->prepared = false;
        return *once;
    }
    const auto found = m_statementIndex.find(sql);
    const bool kept = found != m_statementIndex.end();
    if (kept && !found->second->busy) {
        m_statements.splice(m_statements.begin(), m_statements, found->second);
        return m_statements.front();
    }
    Statement made{sql, QSqlQuery(connection())};
    made.query.setForwardOnly(true);
    if (!made.query.prepare(sql))
        throw m_dialect->error(made.query.lastError());
    if (kept) {
        once = std::make_unique<Statement>(std::move(made));
        return *once;
    }
    // The loop walks from the oldest entry towards the newest; when every kept statement is busy
    // nothing is evicted and the list grows past kKeptStatements.
    if (int(m_statements.size()) >= kKeptStatements) {
        // Evict the least recently used one that no caller is reading.
        for (auto it = std::prev(m_statements.end());; --it) {
            if (!it->busy) {
                m_statementIndex.erase(it->sql);
                m_statements.erase(it);
                break;
            }
            if (it == m_statements.begin())
                break;
        }
    }
    m_statements.push_front(std::move(made));
    m_statementIndex.emplace(sql, m_statements.begin());
    return m_statements.front();
}

// Values are bound by position, so params[0] fills the first placeholder; one-shot statements run
// their text directly and take no values. On failure finish() releases the query before the error
// is thrown.
void Database::run(Statement& s, const QVariantList& params) {
    QSqlQuery& q = s.query;
    bool ok = false;
    if (s.prepared) {
        for (int i = 0; i < params.size(); ++i)
            q.bindValue(i, m_dialect->boundValue(params.at(i)));
        ok = q.exec();
    } else {
        ok = q.exec(s.sql);
    }
    if (!ok) {
        const EngineError e = m_dialect->error(q.lastError());
        q.finish();
        throw e;
    }
}

QSqlQuery Database::exec(const QString& sql, const QVariantList& params) {
    std::unique_ptr<Statement> once;
    Statement& s = statement(sql, !params.isEmpty(), once);
    run(s, params);
    // The returned copy shares the query's result, so it stays readable after the kept entry is
    // erased or once is destroyed; kept statements that are not selects stay cached.
    QSqlQuery q = s.query;
    if (!once && q.isSelect()) {
        // The caller reads it at its own pace; a kept statement left mid-read would hold the
        // database's read lock until the same text ran again.
        const auto it = m_statementIndex.find(sql);
        m_statements.erase(it->second);
        m_statementIndex.erase(it);
    }
    return q;
}

void Database::read(const QString& sql, const QVariantList& params,
                    const std::function<void(QSqlQuery&)>& read) {
    std::unique_ptr<Statement> once;
    Statement& s = statement(sql, !params.isEmpty(), once);
    run(s, params);
    // Release runs however the callback ends, exceptions included, so busy is always cleared and
    // the query finished.
    struct Release {
        Statement& s;
        ~Release() {
            s.busy = false;
            s.query.finish(); // a statement left mid-read would keep the read lock
        }
    } release{s};
    s.busy = true;
    read(s.query);
}

void Database::select(const QString& sql, const QVariantList& params,
                      const std::function<void(const QSqlQuery&)>& row) {
    read(sql, params, [&](QSqlQuery& q) {
        while (q.next())
            row(q);
        // next() returns false both at the end of the rows and on a failure; only the error tells
        // them apart.
        if (q.lastError().isValid())
            throw m_dialect->error(q.lastError());
    });
}

void Database::selectIntegers(const QString& sql, int columns,
                              const std::function<void(const qint64* row)>& row) {
    if (!isOpen())
        throw EngineError(ErrNotOpen, QStringLiteral("The database is not open"));
    // The dialect may read the rows itself; when it returns false the generic path below reads
    // them.
    if (m_dialect->selectIntegers(connection(), sql, columns, row))
        return;
    // At least one slot, so data() points at storage even when columns is 0.
    std::vector<qint64> values(size_t(std::max(columns, 1)));
    select(sql, {}, [&](const QSqlQuery& q) {
        for (int c = 0; c < columns; ++c)
            values[size_t(c)] = q.value(c).toLongLong();
        row(values.data());
    });
}

// The first row's first column; an empty result gives an invalid QVariant, and any further rows
// are read but ignored.
QVariant Database::scalar(const QString& sql, const QVariantList& params) {
    QVariant value;
    bool first = true;
    select(sql, params, [&](const QSqlQuery& q) {
        if (first)
            value = q.value(0);
        first = false;
    });
    return value;
}

QStringList Database::tableNames() {
    QStringList names;
    select(m_dialect->tableNamesStatement(), {}, [&](const QSqlQuery& q) { names << q.value(0).toString(); });
    return names;
}

// Names are compared case-insensitively, so "Items" finds a table stored as "items".
bool Database::tableExists(const QString& table) {
    for (const QString& name : tableNames())
        if (name.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// False when the lock file is not open, i.e. before a successful connect or after close.
bool Database::otherSessionsActive() {
    if (!m_locks.isOpen())
        return false;
    return m_locks.lockedByOthers(RowLocks::kSessionSlot);
}

void Database::dropTable(const QString& table) {
    // SQLite would drop a table under another copy's feet; the session lock says whether one runs.
    if (otherSessionsActive())
        throw EngineError(ErrLocked, QStringLiteral("Table %1 is in use by another session").arg(table));
    exec(m_dialect->dropTableStatement(table));
}

QList<TableDef> Database::missingTables(const QList<TableDef>& tables) {
    const QStringList present = tableNames();
    QList<TableDef> missing;
    for (const TableDef& t : tables)
        if (!present.contains(t.name, Qt::CaseInsensitive))
            missing << t;
    return missing;
}

void Database::createTable(const TableDef& table) {
    exec(m_dialect->createTableStatement(table));
    for (const QString& index : m_dialect->createIndexStatements(table))
        exec(index);
}

// A dialect with no such statement gives an empty string; otherwise the statement takes the table
// name as its one bound value.
QString Database::storedDefinition(const QString& table) {
    const QString sql = m_dialect->tableDefinitionStatement();
    return sql.isEmpty() ? QString() : scalar(sql, {table}).toString();
}

void Database::rebuildTable(const TableDef& table) {
    for (const QString& step : m_dialect->rebuildTableStatements(table))
        exec(step);
}

// Only the outermost call begins a transaction; if that throws, the depth stays 0. Example:
// beginWrite, beginWrite, rollback, commit: the inner rollback sets m_failed and leaves depth 1,
// so the commit rolls back and throws ErrAborted.
void Database::beginWrite() {
    if (m_depth == 0) {
        exec(m_dialect->beginWriteStatement());
        m_failed = false;
    }
    ++m_depth;
}

// A commit without a transaction does nothing; inner levels only count down.
void Database::commit() {
    if (m_depth == 0)
        return;
    if (m_depth > 1) {
        --m_depth;
        return;
    }
    if (m_failed) {
        rollback();
        throw EngineError(ErrAborted, QStringLiteral("The transaction was rolled back"));
    }
    try {
        exec(QStringLiteral("COMMIT"));
    } catch (const EngineError&) {
        // A COMMIT that found the file busy leaves the transaction open; everything after it
        // would nest inside and be lost at the end, so it is undone now.
        m_depth = 1;
        try {
            rollback();
        } catch (const EngineError&) {
        }
        m_depth = 0;
        throw;
    }
    m_depth = 0;
}

void Database::rollback() {
    if (m_depth == 0)
        return;
    if (m_depth > 1) {
        // Only the outermost level can undo; it will roll back instead of committing.
        m_failed = true;
        --m_depth;
        return;
    }
    // The counter is reset before ROLLBACK runs, so even if it throws, the next beginWrite starts
    // a new transaction.
    m_depth = 0;
    m_failed = false;
    exec(QStringLiteral("ROLLBACK"));
}

} // namespace engine
