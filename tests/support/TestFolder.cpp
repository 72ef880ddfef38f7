/*
 * Reads and writes a test folder's database outside the program's data module. execOn, scalarOn
 * and columnOn each open a fresh engine::Database on the folder's Data folder, under a connection
 * name of its own, and drop it on return. journalOn and createDatabaseWith are built on them.
 */
#include "support/TestFolder.h"

#include "engine/Database.h"
#include "records/Tables.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlQuery>

namespace {
// Counts every connection made here, so the names run test-exec-1, test-scalar-2 and so on and
// never repeat within a run.
int g_connection = 0;
}

void execOn(const TestFolder& folder, const QString& sql, const QVariantList& params) {
    engine::Database db(records::catalog(), QStringLiteral("test-exec-%1").arg(++g_connection));
    db.open(folder.dataFolder());
    db.exec(sql, params);
}

QVariant scalarOn(const TestFolder& folder, const QString& sql, const QVariantList& params) {
    engine::Database db(records::catalog(), QStringLiteral("test-scalar-%1").arg(++g_connection));
    db.open(folder.dataFolder());
    return db.scalar(sql, params);
}

QStringList columnOn(const TestFolder& folder, const QString& sql, const QVariantList& params) {
    engine::Database db(records::catalog(), QStringLiteral("test-column-%1").arg(++g_connection));
    db.open(folder.dataFolder());
    QStringList out;
    // Called once per row; only the first column is kept, as text.
    db.select(sql, params, [&](const QSqlQuery& q) { out << q.value(0).toString(); });
    return out;
}

QStringList journalOn(const TestFolder& folder, const char* table, bool withComment) {
    // With the defaults this selects ChangeType || '|' || ID || '|' || ifnull(Changes, '') || '|'
    // || ifnull(Comment, '') FROM Activity. The ifnull calls keep a NULL column from turning the
    // whole joined value NULL, as SQLite's || does.
    return columnOn(folder, QStringLiteral("SELECT ChangeType || '|' || ID || '|' || ifnull(Changes, '')%1 "
                                           "FROM %2 ORDER BY rowid")
                                .arg(withComment ? QStringLiteral(" || '|' || ifnull(Comment, '')") : QString(),
                                     QLatin1String(table)));
}

void createDatabaseWith(const TestFolder& folder, const QList<UserRow>& users) {
    // The data module creates the database and is destroyed at the closing brace, before the rows
    // below are written through separate connections. Any messages it shows go to host.
    RecordingHost host;
    {
        Tdm1 dm;
        host.watch(dm);
        dm.CreateLocalDatabase();
    }
    // Each user's display name is its login.
    for (const UserRow& u : users)
        execOn(
            folder,
            QStringLiteral("INSERT INTO Users (Username, DisplayName, Enabled, Administrator, ProjectAdmin) "
                           "VALUES (?, ?, ?, ?, ?)"),
            {u.login, u.login, u.enabled, u.administrator, u.projectAdmin});
    // Four status codes, 0 to 3, each written as one two-column row.
    for (auto [code, text] : {std::pair{0, "Deleted"}, {1, "Incomplete"}, {2, "Complete"}, {3, "On Hold"}})
        execOn(folder, QStringLiteral("INSERT INTO StatusDescs VALUES (?, ?)"),
               {code, QString::fromLatin1(text)});
}

QString peerProgram() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/vorrel_peer");
}
