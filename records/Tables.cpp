/*
 * Describes the database's tables as engine::TableDef values and hands them to one
 * engine::Catalog, together with the database and lock file names and the upgrade routine. Each
 * table helper returns the table's name, its columns (name, type, size, default text and a flag),
 * its key list, its secondary indexes and a number. buildSchema puts them in creation order.
 * catalog() builds that list once and keeps it, and table() looks up single definitions in it. The
 * path helpers join a data folder with the fixed file names.
 */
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

// Project, AssignedTo and RequestedBy default to -1, the same value NewTask starts assignedTo and
// project at.
TableDef tasksTable() {
    // The Status index writes ASC into its column texts, which are passed on as written; the other
    // indexes give bare column names.
    return {QStringLiteral("Tasks"),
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
            1};
}

// The task and the project journal share their layout.
TableDef journalTable(const QString& name, int number) {
    // CURRENT_TIMESTAMP is an SQL default, so a row inserted without ChangeDate, as
    // addTaskJournalRow inserts it, gets the time of its insert.
    const QString now = QStringLiteral("CURRENT_TIMESTAMP");
    // ID holds the journaled item's own id, not an identity, because a journal keeps many rows per
    // item; they are told apart by the key of ID, ChangeDate and User.
    return {name,
            {{"ID", T::Integer, 0, {}, true},
             {"ChangeDate", T::Timestamp, 0, now},
             {"User", T::Integer, 0, {}, true},
             {"ChangeType", T::Char, 1, {}, true},
             {"Changes", T::Clob},
             {"Comment", T::VarChar, 80}},
            {{"Primary", {"ID", "ChangeDate", "User"}}},
            {{"DateDesc", {"ID", "ChangeDate"}}, {"User", {"User", "ChangeDate"}}},
            number};
}

// Parent -1 marks a top-level project, which is how projectChoices reports it. Status defaults to
// 1.
TableDef projectsTable() {
    return {QStringLiteral("Projects"),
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
            2};
}

// The key list has two entries, ID and Username. The flag columns default to 0, and findLoginUser
// counts only 1 as set, so a new user is neither enabled nor an administrator.
TableDef usersTable() {
    return {QStringLiteral("Users"),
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
            3};
}

// The list order is the creation order. The trailing numbers are distinct, 1 to 9, but they do not
// follow the list: Projects is fifth in it and carries 2.
QList<TableDef> buildSchema() {
    return {tasksTable(),
            journalTable(QStringLiteral("Activity"), 4),
            journalTable(QStringLiteral("ProjectActivity"), 5),
            {QStringLiteral("Predecessors"),
             {{"TaskID", T::Integer, 0, {}, true}, {"PredecessorID", T::Integer, 0, {}, true}},
             {{"Primary", {"TaskID", "PredecessorID"}}},
             {{"ByPredecessor", {"PredecessorID", "TaskID"}}},
             6},
            projectsTable(),
            usersTable(),
            {QStringLiteral("StatusDescs"),
             {{"StatusCode", T::Integer, 0, {}, true}, {"Description", T::VarChar, 20}},
             {{"StatusCode", {"StatusCode"}}},
             {},
             7},
            {QStringLiteral("Views"),
             {{"UserID", T::Integer, 0, {}, true},
              {"Title", T::VarChar, 80, {}, true},
              {"Settings", T::TextBlob}},
             {{"View", {"UserID", "Title"}}},
             {},
             8},
            {QStringLiteral("Templates"),
             {{"Title", T::VarChar, 80, {}, true}, {"TemplateData", T::Blob}},
             {{"Title", {"Title"}}},
             {},
             9}};
}
} // namespace

const engine::Catalog& catalog() {
    // A function-local static, so it is built on the first call (once, even if first calls
    // overlap) and every later call returns the same object.
    static const engine::Catalog vorrel{QStringLiteral("Vorrel"), databaseFileName(), lockFileName(),
                                        buildSchema(), upgradeEarlierFile};
    return vorrel;
}

const TableDef& table(const QString& name) {
    // Precondition: name is one of the nine tables. The assertion checks this only in debug
    // builds.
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
    // cleanPath removes a doubled separator, so a folder given as "Data/" yields "Data/Vorrel.db".
    return QDir::cleanPath(dataFolder + QLatin1Char('/') + databaseFileName());
}

QString lockFilePath(const QString& dataFolder) {
    return QDir(dataFolder).filePath(lockFileName());
}

} // namespace records
