// The report's extra lines read from the database: description, dependency lists and journal,
// each only when wanted, and nothing for a task that is gone.
#include "dm/ReportExtras.h"
#include "engine/Database.h"
#include "records/Tables.h"
#include "support/TestFolder.h"

#include <QtTest>

namespace {

// The expected history dates in everything() come out day first, as "04/03/2024 16:45", which
// follows from passing this locale to ReadReportExtras and DatabaseReportExtras.
const QLocale British(QLocale::English, QLocale::UnitedKingdom);

// Users 1 alice "Alice A.", 2 bob "Bob B.", 3 carol (row deleted later). Task 1 "Write" has
// predecessors 2 and 3 and successor 4; task 5 has no links, no description and no journal.
void createDatabase(const TestFolder& f) {
    createDatabaseWith(f, {UserRow{"alice"}, UserRow{"bob"}, UserRow{"carol"}});
    // Only alice and bob get display names, and every expected link and history line compares
    // against these names.
    execOn(f, "UPDATE Users SET DisplayName = 'Alice A.' WHERE ID = 1");
    execOn(f, "UPDATE Users SET DisplayName = 'Bob B.' WHERE ID = 2");
    // Task 3 is assigned to -1 and later shows with an empty name ("3 Unowned "). Task 5 passes
    // nullptr, which binds a null QVariant, so its Description column is NULL rather than an empty
    // string.
    for (auto [id, title, status, user, description] :
         {std::tuple{1, "Write", 1, 1, "First line\r\nSecond line"},
          {2, "Design", 2, 2, ""},
          {3, "Unowned", 3, -1, ""},
          {4, "Ship", 1, 1, ""},
          {5, "Lonely", 1, 2, nullptr}})
        execOn(
            f,
            "INSERT INTO Tasks (ID, Title, Status, Priority, AssignedTo, Description) VALUES (?, ?, ?, 5, ?, "
            "?)",
            {id, title, status, user, description ? QVariant(QString::fromUtf8(description)) : QVariant()});
    // Each pair is (task, predecessor), so task 1 waits on 2 and 3. The pair {4, 1} makes task 4
    // the single successor of task 1.
    for (auto [task, predecessor] : {std::pair{1, 2}, {1, 3}, {4, 1}})
        execOn(f, "INSERT INTO Predecessors (TaskID, PredecessorID) VALUES (?, ?)", {task, predecessor});
    // All four rows carry task ID 1. The stamps are inserted out of order so the test checks
    // sorting by date rather than by insertion. "X" is no known change type, and an empty comment
    // leaves a trailing field.
    for (auto [stamp, user, type, comment] : {std::tuple{"2024-03-01 10:00:00.000", 1, "I", "created"},
                                              {"2024-03-04 16:45:30.250", 2, "E", "reworded"},
                                              {"2024-03-02 09:15:00.000", 1, "X", ""},
                                              {"2024-03-03 12:00:00.000", 3, "E", "by a gone user"}})
        execOn(f,
               "INSERT INTO Activity (ID, ChangeDate, User, ChangeType, Changes, Comment) VALUES (1, ?, ?, "
               "?, '', ?)",
               {stamp, user, type, comment});
    // The user row goes after the Activity rows point at it, so one activity row refers to a user
    // that no longer exists; everything() expects that row left out.
    execOn(f, "DELETE FROM Users WHERE ID = 3");
}

// Only the four print switches are set; every other ReportOptions field keeps its default.
ReportOptions wanting(bool description, bool predecessors, bool successors, bool history) {
    ReportOptions o;
    o.PrintDescription = description;
    o.PrintPredecessors = predecessors;
    o.PrintSuccessors = successors;
    o.PrintHistory = history;
    return o;
}

// Each link becomes "status title name", for example {2, "Design", "Bob B."} gives "2 Design Bob
// B.", and an empty name leaves a trailing blank. The list is sorted so the comparison does not
// depend on the order in which links are returned.
QStringList links(const std::vector<ReportLink>& list) {
    QStringList out;
    for (const ReportLink& l : list)
        out << QStringLiteral("%1 %2 %3").arg(l.Status).arg(l.Title, l.DisplayName);
    out.sort();
    return out;
}

// Unlike links(), this keeps the order it is given, so the newest-first order of ReadReportExtras
// is what gets compared. An empty comment ends the line with "|".
QStringList history(const std::vector<ReportHistoryRow>& rows) {
    QStringList out;
    for (const ReportHistoryRow& r : rows)
        out << QStringList{r.ChangeDate, r.ChangeDesc, r.DisplayName, r.Comment}.join('|');
    return out;
}

} // namespace

class TestReportExtras : public QObject {
    Q_OBJECT

  private slots:
    void everything();
    void onlyWhatIsWanted_data();
    void onlyWhatIsWanted();
    void missingAndBareTasks();
    void callbackReadsTheNodesTask();
};

void TestReportExtras::everything() {
    TestFolder f;
    createDatabase(f);
    engine::Database db(records::catalog(), "extras");
    db.open(f.dataFolder());
    // Task 1 is the one with every kind of extra in the fixture, and all four kinds are asked for.
    const ReportTaskExtras e = ReadReportExtras(db, 1, wanting(true, true, true, true), British);
    QVERIFY(e.found);
    QCOMPARE(e.Description, QStringLiteral("First line\r\nSecond line"));
    // Status, title and the assignee's display name; an unassigned predecessor has none.
    QCOMPARE(links(e.predecessors), (QStringList{"2 Design Bob B.", "3 Unowned "}));
    QCOMPARE(links(e.successors), (QStringList{"1 Ship Alice A."}));
    // Newest first, with the action word (an unknown code as it is); the row of a deleted user is
    // left out, as the history page leaves it out.
    QCOMPARE(history(e.history),
             (QStringList{"04/03/2024 16:45|Changed|Bob B.|reworded", "02/03/2024 09:15|X|Alice A.|",
                          "01/03/2024 10:00|Added|Alice A.|created"}));
}

void TestReportExtras::onlyWhatIsWanted_data() {
    QTest::addColumn<ReportOptions>("wanted");
    QTest::newRow("description") << wanting(true, false, false, false);
    QTest::newRow("predecessors") << wanting(false, true, false, false);
    QTest::newRow("successors") << wanting(false, false, true, false);
    QTest::newRow("history") << wanting(false, false, false, true);
}

void TestReportExtras::onlyWhatIsWanted() {
    QFETCH(ReportOptions, wanted);
    TestFolder f;
    createDatabase(f);
    engine::Database db(records::catalog(), "extras");
    db.open(f.dataFolder());
    const ReportTaskExtras e = ReadReportExtras(db, 1, wanted, British);
    QVERIFY(e.found);
    // Task 1's description is not empty, so whether it is empty tracks the switch exactly.
    QCOMPARE(!e.Description.isEmpty(), wanted.PrintDescription);
    // The counts 2, 1 and 3 follow from the fixture: two predecessors, one successor, and four
    // activity rows less the one by the deleted user.
    QCOMPARE(e.predecessors.size(), size_t(wanted.PrintPredecessors ? 2 : 0));
    QCOMPARE(e.successors.size(), size_t(wanted.PrintSuccessors ? 1 : 0));
    QCOMPARE(e.history.size(), size_t(wanted.PrintHistory ? 3 : 0));
}

void TestReportExtras::missingAndBareTasks() {
    TestFolder f;
    createDatabase(f);
    engine::Database db(records::catalog(), "extras");
    db.open(f.dataFolder());
    const ReportOptions all = wanting(true, true, true, true);

    // No task has ID 99, so found must be false and every list empty even with all four kinds
    // wanted.
    const ReportTaskExtras gone = ReadReportExtras(db, 99, all, British);
    QVERIFY(!gone.found);
    QVERIFY(gone.Description.isEmpty() && gone.predecessors.empty() && gone.successors.empty() &&
            gone.history.empty());

    // Links of other tasks and a NULL description give nothing for this one.
    const ReportTaskExtras bare = ReadReportExtras(db, 5, all, British);
    // Task 5 exists, so found is true even though it yields nothing: other tasks' links are not
    // its own, and a NULL description reads as empty.
    QVERIFY(bare.found);
    QVERIFY(bare.Description.isEmpty() && bare.predecessors.empty() && bare.successors.empty() &&
            bare.history.empty());
}

void TestReportExtras::callbackReadsTheNodesTask() {
    TestFolder f;
    createDatabase(f);
    engine::Database db(records::catalog(), "extras");
    db.open(f.dataFolder());
    // The callable returned here is what the report calls per node; the test checks that it reads
    // the database by the node's ID.
    const auto extras = DatabaseReportExtras(db, British);
    TaskNodeData node;
    node.ID = 4;
    // The title does not match the database; the expected predecessor line names task 1 as
    // "Write", read from the table rather than from the node.
    node.Title = "a stale title in the tree";
    // Only predecessors are wanted. Task 4's single predecessor is task 1.
    const ReportTaskExtras e = extras(node, wanting(false, true, false, false));
    QVERIFY(e.found);
    QCOMPARE(links(e.predecessors), QStringList{"1 Write Alice A."});
}

QTEST_GUILESS_MAIN(TestReportExtras)
#include "tst_reportextras.moc"
