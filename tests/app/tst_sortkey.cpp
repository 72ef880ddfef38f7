/*
 * Tests the building and comparing of task sort keys. SortStr joins one fixed-width piece per
 * known field, in the order of the field list. Descending pieces are inverted, so that a plain
 * code-by-code comparison of the whole string gives the wanted order. UpperSortKey upper-cases the
 * key, and CompareTaskNodes puts the unassigned node first, then projects by title, then tasks by
 * their key. The helpers build nodes of each kind and the inverted characters that are hard to
 * type.
 */
#include "dm/SortKey.h"
#include "engine/DateTimeNumber.h"

#include <QtTest>

namespace {

// Pieces are right-padded with spaces to their fixed width.
QString blanks(int n) {
    return QString(n, QLatin1Char(' '));
}

// Builds a string from raw UTF-16 code units, for inverted characters such as 31 or 151.
QString codes(std::initializer_list<int> list) {
    QString s;
    for (int c : list)
        s += QChar(char16_t(c));
    return s;
}

double day(int y, int m, int d) {
    return engine::toDateTimeNumber(QDate(y, m, d));
}

// ID -1 with Project -1 is the node the compare rows expect before every project and task.
TaskNodeData unassignedNode() {
    TaskNodeData n;
    n.ID = -1;
    n.Project = -1;
    n.Title = QStringLiteral("Unassigned Tasks");
    return n;
}

// ID -1 with a real project number makes a project node, ordered by its Title.
TaskNodeData projectNode(const QString& title) {
    TaskNodeData n;
    n.ID = -1;
    n.Project = 7;
    n.Title = title;
    return n;
}

// A positive ID makes a task node, ordered by the key stored through SetSortKey.
TaskNodeData taskNode(const QString& sortKey) {
    TaskNodeData n;
    n.ID = 12;
    n.Project = 7;
    SetSortKey(n, sortKey);
    return n;
}

// A task whose key is built the way the tree builds it.
TaskNodeData keyedTask(const QStringList& list, const QString& title, double due = 0) {
    TaskNodeData n = taskNode({});
    n.Title = title;
    SetSortKey(n, UpperSortKey(SortStr(list, title, 3, 0, {}, due, 0, 0)));
    return n;
}

// CompareTaskNodes may return any magnitude, so results are reduced to -1, 0 or 1 before
// comparing.
int sign(int v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

} // namespace

// Needed so TaskNodeData can be a test-data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(TaskNodeData)

class TestSortKey : public QObject {
    Q_OBJECT

  private slots:
    void sortStr_data() {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("priority");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("assigned");
        QTest::addColumn<QString>("expected");

        const QString sixty = QStringLiteral("0123456789").repeated(6);
        // Priority becomes the single digit priority-1, so priority 3 gives "2". The 8-character
        // title is padded with 42 blanks to 50.
        QTest::newRow("default list") << DefaultSortFieldList() << "Buy milk" << 3 << 0 << ""
                                      << "2Buy milk" + blanks(42);
        QTest::newRow("empty list") << QStringList() << "Buy milk" << 3 << 4 << "Kim"
                                    << "";
        // Names match case-sensitively, so "Project" and "title" add nothing and only Status 4
        // gives "4".
        QTest::newRow("unknown name adds nothing")
            << QStringList{"Project=Y", "Status=N", "title=N"} << "x" << 3 << 4 << "Kim"
            << "4";
        QTest::newRow("title cut to 50") << QStringList{"Title=N"} << sixty << 1 << 0 << "" << sixty.left(50);
        // A descending title character c becomes 128-c, so 'a' (97) gives 31 and 'A' (65) gives
        // 63. The padding blanks stay spaces.
        QTest::newRow("title desc: inverted, blanks not")
            << QStringList{"Title=Y"} << "aA" << 1 << 0 << "" << codes({31, 63}) + blanks(48);
        QTest::newRow("title desc: cut after inverting")
            << QStringList{"Title=Y"} << QString(60, QLatin1Char('0')) << 1 << 0 << ""
            << QString(50, QChar(char16_t(128 - '0')));
        // Inverting wraps modulo 256: 0xE9 (233) gives 128-233+256 = 151, and 0x80 gives 0.
        QTest::newRow("title desc: 8-bit wrap")
            << QStringList{"Title=Y"} << QString(QChar(0xE9)) + QChar(0x80) << 1 << 0 << ""
            << codes({151, 0}) + blanks(48);
        // Characters above 0xFF count as 255, so 0x141 gives 128-255+256 = 129.
        QTest::newRow("title desc: above Latin-1 as 255")
            << QStringList{"Title=Y"} << QString(QChar(0x141)) << 1 << 0 << "" << codes({129}) + blanks(49);
        // Descending single digits become 9-d. Status 2 gives "2" ascending and "7" descending.
        // Priority 4 gives "3" ascending and 9-3 = "6" descending.
        QTest::newRow("only exactly Y is descending")
            << QStringList{"Status=y", "Priority=", "Status=Y", "Priority=Y"} << "" << 4 << 2 << ""
            << "2376";
        QTest::newRow("status and priority extremes")
            << QStringList{"Status=N", "Status=Y", "Priority=N", "Priority=Y"} << "" << 1 << 0 << ""
            << "0909";
        QTest::newRow("assigned asc") << QStringList{"Assigned To=N"} << "" << 1 << 0 << "Kim"
                                      << "Kim" + blanks(27);
        // Assigned To is padded to 30. Descending inverts only the name's characters, not the 27
        // blanks.
        QTest::newRow("assigned desc") << QStringList{"Assigned To=Y"} << "" << 1 << 0 << "Kim"
                                       << codes({128 - 'K', 128 - 'i', 128 - 'm'}) + blanks(27);
        QTest::newRow("assigned cut to 30")
            << QStringList{"Assigned To=N"} << "" << 1 << 0 << sixty << sixty.left(30);
        // Pieces join in list order with no separator: 30 for Assigned To, 1 for Priority, then 50
        // for Title.
        QTest::newRow("pieces in list order")
            << QStringList{"Assigned To=N", "Priority=N", "Title=N"} << "T" << 5 << 0 << "Al"
            << "Al" + blanks(28) + "4T" + blanks(49);
    }
    void sortStr() {
        QFETCH(QStringList, list);
        QFETCH(QString, title);
        QFETCH(int, priority);
        QFETCH(int, status);
        QFETCH(QString, assigned);
        QFETCH(QString, expected);
        QCOMPARE(SortStr(list, title, priority, status, assigned, 0, 0, 0), expected);
    }

    // Each date field reads its own argument; the time of day is ignored and no date is 30 Dec 1899.
    void dates_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<double>("due");
        QTest::addColumn<double>("complete");
        QTest::addColumn<double>("estimate");
        QTest::addColumn<QString>("expected");
        const double a = day(2024, 3, 5) + 0.75, b = day(2023, 11, 30), c = day(2025, 1, 2);
        QTest::newRow("due asc") << "Due Date=N" << a << b << c << "20240305";
        // A descending date replaces each digit d of yyyymmdd with 9-d, so 20240305 becomes
        // 79759694, the same as 99999999 minus the date.
        QTest::newRow("due desc") << "Due Date=Y" << a << b << c << "79759694";
        QTest::newRow("completed asc") << "Date Completed=N" << a << b << c << "20231130";
        QTest::newRow("completed desc") << "Date Completed=Y" << a << b << c << "79768869";
        QTest::newRow("estimate asc") << "Est. Compl. Date=N" << a << b << c << "20250102";
        QTest::newRow("estimate desc") << "Est. Compl. Date=Y" << a << b << c << "79749897";
        // A zero date is written as 18991230 ascending and 81008769 descending.
        QTest::newRow("no date asc") << "Due Date=N" << 0.0 << b << c << "18991230";
        QTest::newRow("no date desc") << "Due Date=Y" << 0.0 << b << c << "81008769";
    }
    void dates() {
        QFETCH(QString, entry);
        QFETCH(double, due);
        QFETCH(double, complete);
        QFETCH(double, estimate);
        QFETCH(QString, expected);
        QCOMPARE(SortStr({entry}, "t", 1, 0, "", due, complete, estimate), expected);
    }

    void noDateFirstAscendingLastDescending_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("undatedVsDated");
        QTest::newRow("ascending") << "Due Date=N" << -1;
        QTest::newRow("descending") << "Due Date=Y" << 1;
    }
    // Undated 18991230 sorts below dated 19000101 ascending. Descending, 81008769 sorts above
    // 80999898, so undated tasks come last.
    void noDateFirstAscendingLastDescending() {
        QFETCH(QString, entry);
        QFETCH(int, undatedVsDated);
        const TaskNodeData undated = keyedTask({entry}, "a", 0);
        const TaskNodeData dated = keyedTask({entry}, "a", day(1900, 1, 1));
        QCOMPARE(sign(CompareTaskNodes(undated, dated)), undatedVsDated);
        QCOMPARE(sign(CompareTaskNodes(dated, undated)), -undatedVsDated);
    }

    // Upper-cased keys make titles compare without regard to case, both ways; descending, "a" goes
    // before "A" since inverting turns them into 31 and 63.
    void titleOrder_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("expected");
        QTest::newRow("asc ignores case") << "Title=N"
                                          << "apple"
                                          << "Banana" << -1;
        QTest::newRow("asc: A and a equal") << "Title=N"
                                            << "A"
                                            << "a" << 0;
        QTest::newRow("desc ignores case") << "Title=Y"
                                           << "banana"
                                           << "Apple" << -1;
        QTest::newRow("desc reverses") << "Title=Y"
                                       << "pear"
                                       << "apple" << -1;
        QTest::newRow("desc puts a before A") << "Title=Y"
                                              << "a"
                                              << "A" << -1;
    }
    void titleOrder() {
        QFETCH(QString, entry);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, expected);
        const TaskNodeData x = keyedTask({entry}, first), y = keyedTask({entry}, second);
        QCOMPARE(sign(CompareTaskNodes(x, y)), expected);
        QCOMPARE(sign(CompareTaskNodes(y, x)), -expected);
    }

    void upperSortKey() {
        // Only a to z are raised. The backtick and brace beside them, Latin-1 letters and control
        // codes pass through unchanged.
        const QString in = QStringLiteral("az`{AZ09 ") + QChar(0xE9) + QChar(0xFF) + QChar(31);
        const QString out = QStringLiteral("AZ`{AZ09 ") + QChar(0xE9) + QChar(0xFF) + QChar(31);
        QCOMPARE(UpperSortKey(in), out);
    }

    void compare_data() {
        QTest::addColumn<TaskNodeData>("a");
        QTest::addColumn<TaskNodeData>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("unassigned before project") << unassignedNode() << projectNode("A") << -1;
        QTest::newRow("project after unassigned") << projectNode("A") << unassignedNode() << 1;
        QTest::newRow("unassigned before task") << unassignedNode() << taskNode(" ") << -1;
        QTest::newRow("task after unassigned") << taskNode(" ") << unassignedNode() << 1;
        QTest::newRow("unassigned equals itself") << unassignedNode() << unassignedNode() << 0;
        QTest::newRow("project before task") << projectNode("Z") << taskNode("A") << -1;
        QTest::newRow("task after project") << taskNode("A") << projectNode("Z") << 1;
        // Project titles are compared by character code without case folding, so "B" (66) comes
        // before "a" (97).
        QTest::newRow("project titles by code") << projectNode("B") << projectNode("a") << -1;
        QTest::newRow("project titles by code, reversed") << projectNode("a") << projectNode("B") << 1;
        // When one title is a prefix of the other, the shorter one sorts first.
        QTest::newRow("project title prefix first")
            << projectNode("Home") << projectNode("Home office") << -1;
        QTest::newRow("project title prefix, reversed")
            << projectNode("Home office") << projectNode("Home") << 1;
        QTest::newRow("equal project titles") << projectNode("Home") << projectNode("Home") << 0;
        QTest::newRow("task keys by code") << taskNode("2ABD") << taskNode("2ABC") << 1;
        QTest::newRow("task key prefix first") << taskNode("2AB") << taskNode("2ABC") << -1;
        // Task keys compare by code unit beyond ASCII too, so 129 sorts after '~' (126).
        QTest::newRow("task key beyond ASCII") << taskNode(codes({129})) << taskNode("~") << 1;
        QTest::newRow("equal task keys") << taskNode("2ABC") << taskNode("2ABC") << 0;
    }
    void compare() {
        QFETCH(TaskNodeData, a);
        QFETCH(TaskNodeData, b);
        QFETCH(int, expected);
        QCOMPARE(sign(CompareTaskNodes(a, b)), expected);
    }

    void fieldLists() {
        // The default list is Priority then Title, both ascending. The names list fixes the order
        // in which the form offers available fields.
        QCOMPARE(DefaultSortFieldList(), (QStringList{"Priority=N", "Title=N"}));
        QCOMPARE(SortFieldNames(), (QStringList{"Title", "Priority", "Status", "Assigned To", "Due Date",
                                                "Date Completed", "Est. Compl. Date"}));
    }
};

// The key tests need no window, so no GUI application object is created.
QTEST_GUILESS_MAIN(TestSortKey)
#include "tst_sortkey.moc"
