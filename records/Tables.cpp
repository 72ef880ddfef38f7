#include "records/Tables.h"

#include "records/Upgrade.h"

#include <QDir>

namespace records {

using engine::ColumnDef;
using engine::ColumnType;
using engine::IndexDef;
using engine::TableDef;

namespace {
using T = ColumnType;

QList<TableDef> buildSchema() {
    const QString now = QStringLiteral("CURRENT_TIMESTAMP");
    QList<TableDef> tables;

    tables.append({QStringLiteral("Tasks"),
                   {{"ID", T::Identity, 0, {}, true},
                    {"Title", T::VarChar, 80, {}, true},
                    {"Status", T::SmallInt, 0, {}, true},
                    {"Priority", T::Integer, 0, "-1", true},
                    {"Description", T::TextBlob},
                    {"Project", T::Integer, 0, "-1", true},
                    {"AssignedTo", T::Integer, 0, "-1", true},
                    {"EstComplDate", T::Date},
                    {"Working", T::SmallInt},
                    {"DateComplete", T::Date},
                    {"Due", T::Date},
                    {"RequestedBy", T::Integer, 0, "-1", true}},
                   {{"Primary", {"ID"}}},
                   {{"ByTitle", {"Title"}},
                    {"ByAssignedTo", {"AssignedTo", "Status"}},
                    {"Project", {"Project", "Status", "AssignedTo"}},
                    {"Status", {"Status ASC", "AssignedTo ASC", "Priority ASC"}}},
                   1});

    const QList<ColumnDef> journalColumns = {{"ID", T::Integer, 0, {}, true},
                                             {"ChangeDate", T::Timestamp, 0, now},
                                             {"User", T::Integer, 0, {}, true},
                                             {"ChangeType", T::Char, 1, {}, true},
                                             {"Changes", T::Clob},
                                             {"Comment", T::VarChar, 80}};
    const QList<IndexDef> journalIndexes = {{"DateDesc", {"ID", "ChangeDate"}},
                                            {"User", {"User", "ChangeDate"}}};
    tables.append({QStringLiteral("Activity"),
                   journalColumns,
                   {{"Primary", {"ID", "ChangeDate", "User"}}},
                   journalIndexes,
                   4});
    tables.append({QStringLiteral("ProjectActivity"),
                   journalColumns,
                   {{"Primary", {"ID", "ChangeDate", "User"}}},
                   journalIndexes,
                   5});

    tables.append({QStringLiteral("Predecessors"),
                   {{"TaskID", T::Integer, 0, {}, true}, {"PredecessorID", T::Integer, 0, {}, true}},
                   {{"Primary", {"TaskID", "PredecessorID"}}},
                   {{"ByPredecessor", {"PredecessorID", "TaskID"}}},
                   6});

    tables.append({QStringLiteral("Projects"),
                   {{"ID", T::Identity, 0, {}, true},
                    {"Title", T::VarChar, 50},
                    {"StartDate", T::Date},
                    {"DueDate", T::Date},
                    {"DateComplete", T::Date},
                    {"Status", T::SmallInt, 0, "1"},
                    {"AssignedTo", T::Integer, 0, "-1"},
                    {"Parent", T::Integer, 0, "-1", true}},
                   {{"Primary", {"ID"}}},
                   {{"Title", {"Title"}}, {"Status", {"Status", "Title"}}},
                   2});

    tables.append({QStringLiteral("Users"),
                   {{"ID", T::Identity, 0, {}, true},
                    {"Username", T::VarChar, 50},
                    {"LastName", T::VarChar, 50},
                    {"FirstName", T::VarChar, 50},
                    {"DisplayName", T::VarChar, 50},
                    {"Administrator", T::SmallInt, 0, "0"},
                    {"Enabled", T::SmallInt, 0, "0"},
                    {"ProjectAdmin", T::SmallInt, 0, "0"},
                    {"EMail", T::VarChar, 100}},
                   {{"Primary", {"ID"}}, {"Username", {"Username"}}},
                   {{"LastName", {"LastName", "FirstName"}},
                    {"DisplayName", {"DisplayName"}},
                    {"Admin", {"Administrator", "Username"}}},
                   3});

    tables.append({QStringLiteral("StatusDescs"),
                   {{"StatusCode", T::Integer, 0, {}, true}, {"Description", T::VarChar, 20}},
                   {{"StatusCode", {"StatusCode"}}},
                   {},
                   7});

    tables.append({QStringLiteral("Views"),
                   {{"UserID", T::Integer, 0, {}, true},
                    {"Title", T::VarChar, 80, {}, true},
                    {"Settings", T::TextBlob}},
                   {{"View", {"UserID", "Title"}}},
                   {},
                   8});

    tables.append({QStringLiteral("Templates"),
                   {{"Title", T::VarChar, 80, {}, true}, {"TemplateData", T::Blob}},
                   {{"Title", {"Title"}}},
                   {},
                   9});
    return tables;
}
} // namespace

const engine::Catalog& catalog() {
    static const engine::Catalog vorrel{QStringLiteral("Vorrel"), databaseFileName(), lockFileName(),
                                        buildSchema(), upgradeEarlierFile};
    return vorrel;
}

const TableDef& table(const QString& name) {
    const TableDef* found = catalog().table(name);
    Q_ASSERT_X(found, "records::table", "no such table");
    return *found;
}

QString databaseFileName() {
    return QStringLiteral("Vorrel.db");
}

QString lockFileName() {
    return QStringLiteral("Vorrel.lck");
}

QString databasePath(const QString& dataFolder) {
    return QDir::cleanPath(dataFolder + QLatin1Char('/') + databaseFileName());
}

QString lockFilePath(const QString& dataFolder) {
    return QDir(dataFolder).filePath(lockFileName());
}

} // namespace records
