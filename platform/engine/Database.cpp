#include "engine/Database.h"

#include "engine/SqliteDialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

#include <sqlite3.h>
#include <sys/stat.h>

namespace engine {
namespace {
// The team shares the program folder; what we create in it must be as shared as its parent.
void inheritPermissions(const QString& path, bool folder) {
    struct stat parent {};
    if (::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &parent) != 0)
        return;
    const mode_t mode = folder ? (parent.st_mode & 07777) : (parent.st_mode & 0666);
    ::chmod(QFile::encodeName(path).constData(), mode);
}
} // namespace

Database::Database(const QString& connectionName) : m_connectionName(connectionName) {}

Database::~Database() {
    close();
}

QString Database::filePathIn(const QString& dataFolder) {
    return QDir::cleanPath(dataFolder + QLatin1Char('/') + fileName());
}

bool Database::makeDataFolder(const QString& dataFolder) {
    if (QFileInfo(dataFolder).isDir())
        return true;
    if (!QDir().mkpath(dataFolder))
        return false;
    inheritPermissions(dataFolder, true);
    return true;
}

QSqlDatabase Database::connection() const {
    return QSqlDatabase::database(m_connectionName, false);
}

bool Database::isOpen() const {
    return QSqlDatabase::contains(m_connectionName) && connection().isOpen();
}

void Database::open(const QString& dataFolder) {
    connect(dataFolder, true);
}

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
    if (!makeDataFolder(dataFolder))
        throw EngineError(ErrCannotOpen,
                          QStringLiteral("Cannot create the database folder %1").arg(dataFolder));
    const bool newFile = !QFileInfo::exists(path);
    if (mustExist && !QFileInfo::exists(path))
        throw EngineError(ErrCannotOpen, QStringLiteral("The database file %1 does not exist").arg(path));
    if (QFileInfo(path).isDir())
        throw EngineError(ErrCannotOpen, QStringLiteral("The database file %1 is a folder").arg(path));
    if (!QFileInfo(dataFolder).isWritable() || (QFileInfo::exists(path) && !QFileInfo(path).isWritable()))
        throw EngineError(
            ErrCannotOpen,
            QStringLiteral("The database %1 cannot be written: the folder or the file is read-only")
                .arg(path));

    QString lockError;
    if (!m_locks.open(QDir(dataFolder).filePath(lockFileName()), &lockError))
        throw EngineError(ErrCannotOpen, lockError);

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(path);
    db.setConnectOptions(sqlite::connectOptions());
    if (!db.open()) {
        const EngineError e = EngineError::fromSql(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        m_locks.close();
        throw EngineError(ErrCannotOpen,
                          QStringLiteral("Cannot open the database %1: %2").arg(path, e.message()));
    }
    m_dataFolder = dataFolder;
    try {
        if (!sqlite::registerCollations(db))
            throw EngineError(ErrCannotOpen,
                              QStringLiteral("The SQLite driver gives no access to its connection"));
        for (const QString& pragma : sqlite::sessionPragmas())
            exec(pragma);
        // Reading the schema proves the file is a database before anything relies on it.
        scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const EngineError& e) {
        db = QSqlDatabase(); // our handle would keep the connection alive past its removal
        close();
        throw EngineError(e.code() == ErrCannotOpen ? e.code() : ErrCannotOpen,
                          QStringLiteral("Cannot open the database %1: %2").arg(path, e.message()));
    }
    if (newFile)
        inheritPermissions(path, false);
    m_locks.lockShared(RowLocks::kSessionSlot);
}

void Database::close() {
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

QSqlQuery Database::exec(const QString& sql, const QVariantList& params) {
    if (!isOpen())
        throw EngineError(ErrNotOpen, QStringLiteral("The database is not open"));
    QSqlQuery q(connection());
    q.setForwardOnly(true);
    if (params.isEmpty()) {
        // Without values to bind, preparing would only make the driver rewrite the text first.
        if (!q.exec(sql))
            throw EngineError::fromSql(q.lastError(), sql);
        return q;
    }
    if (!q.prepare(sql))
        throw EngineError::fromSql(q.lastError(), sql);
    for (const QVariant& p : params)
        q.addBindValue(p);
    if (!q.exec())
        throw EngineError::fromSql(q.lastError(), sql);
    return q;
}

void Database::select(const QString& sql, const QVariantList& params,
                      const std::function<void(const QSqlQuery&)>& row) {
    QSqlQuery q = exec(sql, params);
    while (q.next())
        row(q);
    if (q.lastError().isValid())
        throw EngineError::fromSql(q.lastError(), sql);
    q.finish();
}

void Database::selectIntegers(const QString& sql, int columns,
                              const std::function<void(const qint64* row)>& row) {
    if (!isOpen())
        throw EngineError(ErrNotOpen, QStringLiteral("The database is not open"));
    const QVariant handle = connection().driver()->handle();
    sqlite3* db = handle.isValid() ? *static_cast<sqlite3* const*>(handle.data()) : nullptr;
    if (!db)
        throw EngineError(ErrNotOpen, QStringLiteral("The database is not open"));
    auto fail = [db](int rc) { return EngineError::fromSqlite(rc, QString::fromUtf8(sqlite3_errmsg(db))); };
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr);
    if (rc != SQLITE_OK)
        throw fail(rc);
    std::vector<qint64> values(size_t(std::max(columns, 1)));
    try {
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c)
                values[size_t(c)] = sqlite3_column_int64(stmt, c);
            row(values.data());
        }
    } catch (...) {
        sqlite3_finalize(stmt);
        throw;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw fail(rc);
}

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
    select(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"),
           {}, [&](const QSqlQuery& q) { names << q.value(0).toString(); });
    return names;
}

bool Database::tableExists(const QString& table) {
    for (const QString& name : tableNames())
        if (name.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool Database::otherSessionsActive() {
    if (!m_locks.isOpen())
        return false;
    return m_locks.lockedByOthers(RowLocks::kSessionSlot);
}

void Database::dropTable(const QString& table) {
    // SQLite would drop a table under another copy's feet; the session lock says whether one runs.
    if (otherSessionsActive())
        throw EngineError(ErrLocked, QStringLiteral("Table %1 is in use by another session").arg(table));
    exec(sqlite::dropTableStatement(table));
}

void Database::beginWrite() {
    if (m_depth == 0)
        // IMMEDIATE takes the write lock now, while waiting is still possible; a reader that
        // upgrades later would fail at once with "database is locked".
        exec(QStringLiteral("BEGIN IMMEDIATE"));
    ++m_depth;
}

void Database::commit() {
    if (m_depth == 0)
        return;
    if (m_depth == 1) {
        if (m_failed) {
            rollback();
            throw EngineError(1000 + 4, QStringLiteral("The transaction was rolled back"));
        }
        exec(QStringLiteral("COMMIT"));
    }
    --m_depth;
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
    m_depth = 0;
    m_failed = false;
    exec(QStringLiteral("ROLLBACK"));
}

} // namespace engine
