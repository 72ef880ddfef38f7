#pragma once

#include "dm/dm.h"
#include "support/TestEnvironment.h"

#include <QStringList>

// The name the data tests know the environment by: they mostly want its folder.
using TestFolder = TestEnvironment;

// Collects the messages a data module shows once watched.
class RecordingHost : public QObject {
  public:
    RecordingHost() = default;
    explicit RecordingHost(Tdm1& dm) { watch(dm); }
    void watch(Tdm1& dm) {
        connect(&dm.events(), &DataEvents::message, this, [this](const QString& text, MessageKind kind) {
            messages << text;
            kinds << kind;
        });
    }
    QStringList messages;
    QList<MessageKind> kinds;
};

// Runs one statement on the database file of folder with a connection of its own.
void execOn(const TestFolder& folder, const QString& sql, const QVariantList& params = {});
QVariant scalarOn(const TestFolder& folder, const QString& sql, const QVariantList& params = {});
// The first column of every row, as text, in the statement's order.
QStringList columnOn(const TestFolder& folder, const QString& sql, const QVariantList& params = {});
// The journal rows of table (Activity or ProjectActivity), oldest first: "type|id|changes", then
// "|comment" when withComment.
QStringList journalOn(const TestFolder& folder, const char* table = "Activity", bool withComment = true);
// A created database whose Users table holds the given rows: login, display name, enabled,
// administrator, project administrator (a null QVariant writes NULL).
struct UserRow {
    QString login;
    QVariant enabled = 1;
    QVariant administrator = 0;
    QVariant projectAdmin = 0;
};
void createDatabaseWith(const TestFolder& folder, const QList<UserRow>& users);
// The vorrel_peer helper beside the test executables.
QString peerProgram();
