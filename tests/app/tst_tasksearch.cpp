// "Find Tasks..." without widgets: the full-text index kept by the database's own triggers through
// every change (insert, edit, comment, delete, purge, rollback, a change made outside the
// program), made for a database that lacks it, folding letters as the title comparison does, and
// the words typed never read as query syntax; then what a hit shows.
#include "support/TestFolder.h"

#include "dm/TaskSearch.h"
#include "engine/Database.h"
#include "engine/TextOrder.h"
#include "records/SearchIndex.h"
#include "records/Tables.h"

#include <QtTest>

namespace {

// IDs of the hits, sorted, so the checks do not depend on ranking.
QList<qint64> ids(const TaskSearch::Result& r) {
    QList<qint64> out;
    for (const TaskSearch::Found& f : r.tasks)
        out << f.id;
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

class TestTaskSearch : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void indexFollowsEveryChange();
    void madeForADatabaseWithoutIt();
    void foldsLettersAsTitlesCompare();
    void typedTextIsNeverQuerySyntax_data();
    void typedTextIsNeverQuerySyntax();
    void whatAHitShows();
    void marksAndContext_data();
    void marksAndContext();

  private:
    // Runs a search on the text as typed and returns the sorted IDs.
    QList<qint64> found(const QString& typed) { return ids(TaskSearch::find(*m_db, typed)); }
    // Rows are written with plain SQL, so only the database's own triggers can keep the index up
    // to date.
    void addTask(qint64 id, const QString& title, const QVariant& description = {}, qint64 project = -1,
                 qint64 user = -1, int status = 1) {
        m_db->exec(QStringLiteral("INSERT INTO Tasks (ID, Title, Status, Description, Project, AssignedTo) "
                                  "VALUES (?, ?, ?, ?, ?, ?)"),
                   {id, title, status, description, project, user});
    }
    // The journal's ID column holds the task the comment belongs to; each row is an edit by user
    // 1.
    void addComment(qint64 task, const QString& when, const QVariant& comment) {
        m_db->exec(QStringLiteral("INSERT INTO Activity (ID, ChangeDate, User, ChangeType, Comment) "
                                  "VALUES (?, ?, 1, 'E', ?)"),
                   {task, when, comment});
    }

    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<engine::Database> m_db;
};

void TestTaskSearch::init() {
    m_folder = std::make_unique<TestFolder>(QStringLiteral("alice"));
    createDatabaseWith(*m_folder, {{QStringLiteral("alice")}, {QStringLiteral("bob")}});
    m_db = std::make_unique<engine::Database>(records::catalog(), QStringLiteral("search"));
    m_db->open(m_folder->dataFolder());
}

void TestTaskSearch::cleanup() {
    m_db.reset();
    m_folder.reset();
}

void TestTaskSearch::indexFollowsEveryChange() {
    addTask(1, QStringLiteral("Order paper"), QStringLiteral("for the printer"));
    addTask(2, QStringLiteral("Call the plumber"));
    QCOMPARE(found(QStringLiteral("paper")), QList<qint64>{1});
    QCOMPARE(found(QStringLiteral("printer")), QList<qint64>{1});

    // An edit of the title or the description replaces what was indexed.
    m_db->exec(QStringLiteral("UPDATE Tasks SET Title = 'Order toner', Description = NULL WHERE ID = 1"));
    QCOMPARE(found(QStringLiteral("paper")), QList<qint64>{});
    QCOMPARE(found(QStringLiteral("printer")), QList<qint64>{});
    QCOMPARE(found(QStringLiteral("toner")), QList<qint64>{1});

    // Comments of the journal count; journal rows without one do not disturb them.
    addComment(2, QStringLiteral("2024-03-05 09:00:00.000"), QStringLiteral("leaking radiator"));
    // A journal row with a null comment.
    addComment(2, QStringLiteral("2024-03-05 10:00:00.000"), {});
    addComment(2, QStringLiteral("2024-03-05 11:00:00.000"), QStringLiteral("booked for Friday"));
    QCOMPARE(found(QStringLiteral("radiator friday")), QList<qint64>{2});
    // A later title edit keeps the comments.
    m_db->exec(QStringLiteral("UPDATE Tasks SET Title = 'Call a plumber' WHERE ID = 2"));
    QCOMPARE(found(QStringLiteral("radiator")), QList<qint64>{2});
    // Removing one comment drops only its words; the other comment still finds the task.
    m_db->exec(QStringLiteral("DELETE FROM Activity WHERE ID = 2 AND Comment = 'leaking radiator'"));
    QCOMPARE(found(QStringLiteral("radiator")), QList<qint64>{});
    QCOMPARE(found(QStringLiteral("friday")), QList<qint64>{2});

    // Rolled back: nothing of it stays in the index.
    {
        // The transaction is never committed, so it rolls back when tx leaves scope, while the
        // index already sees the uncommitted rows inside it.
        engine::Database::Transaction tx(*m_db);
        addTask(3, QStringLiteral("Rollback candidate"));
        addComment(1, QStringLiteral("2024-03-06 09:00:00.000"), QStringLiteral("candidate comment"));
        QCOMPARE(found(QStringLiteral("candidate")), (QList<qint64>{1, 3}));
    }
    QCOMPARE(found(QStringLiteral("candidate")), QList<qint64>{});

    // A purge deletes the task, then its journal.
    m_db->exec(QStringLiteral("DELETE FROM Tasks WHERE ID = 2"));
    m_db->exec(QStringLiteral("DELETE FROM Activity WHERE ID = 2"));
    QCOMPARE(found(QStringLiteral("plumber")), QList<qint64>{});
    QCOMPARE(found(QStringLiteral("friday")), QList<qint64>{});

    // A change made with another connection (the sqlite3 shell, another copy) is indexed as well.
    execOn(*m_folder, QStringLiteral("INSERT INTO Tasks (ID, Title, Status) VALUES (4, 'Outside job', 1)"));
    QCOMPARE(found(QStringLiteral("outside")), QList<qint64>{4});
    // Two index rows remain, matching the two tasks left, 1 and 4.
    QCOMPARE(scalarOn(*m_folder, QStringLiteral("SELECT count(*) FROM TaskSearch")).toInt(), 2);
}

void TestTaskSearch::madeForADatabaseWithoutIt() {
    addTask(1, QStringLiteral("Older task"), QStringLiteral("with a description"));
    addComment(1, QStringLiteral("2024-03-05 09:00:00.000"), QStringLiteral("and a comment"));
    // The database is closed so the outside connection works on the file alone.
    m_db.reset();
    // As an earlier version left the file; then a trigger lost by hand.
    for (const char* sql :
         {"DROP TABLE TaskSearch", "DROP TRIGGER TaskSearchInsert", "DROP TRIGGER TaskSearchUpdate",
          "DROP TRIGGER TaskSearchDelete", "DROP TRIGGER TaskSearchComment",
          "DROP TRIGGER TaskSearchCommentChange", "DROP TRIGGER TaskSearchCommentGone"})
        execOn(*m_folder, QString::fromLatin1(sql));
    execOn(*m_folder,
           QStringLiteral("INSERT INTO Tasks (ID, Title, Status) VALUES (2, 'Added unindexed', 1)"));
    m_db = std::make_unique<engine::Database>(records::catalog(), QStringLiteral("search"));
    m_db->open(m_folder->dataFolder());
    // Both words were stored before the index was dropped, so reopening rebuilds the index from
    // the existing descriptions and comments.
    QCOMPARE(found(QStringLiteral("description comment")), QList<qint64>{1});
    QCOMPARE(found(QStringLiteral("unindexed")), QList<qint64>{2});

    m_db.reset();
    // Only the delete trigger is lost this time; reopening must make it again.
    execOn(*m_folder, QStringLiteral("DROP TRIGGER TaskSearchDelete"));
    m_db = std::make_unique<engine::Database>(records::catalog(), QStringLiteral("search"));
    m_db->open(m_folder->dataFolder());
    m_db->exec(QStringLiteral("DELETE FROM Tasks WHERE ID = 2"));
    QCOMPARE(found(QStringLiteral("unindexed")), QList<qint64>{});
    // The six triggers dropped above are all back.
    QCOMPARE(scalarOn(*m_folder, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' "
                                                "AND name LIKE 'TaskSearch%'"))
                 .toInt(),
             6);
}

// Every letter of the Latin, Greek and Cyrillic blocks, in a word of a title: the word as typed,
// in upper and in lower case where the title comparison takes them for it, and as the comparison
// folds it, all find that title. The index folds by rules of its own; where they differ from the
// comparison's, this lists the letters. A few rare letters are found as written but not by their
// base letter (the index folds only so many); they are named here.
void TestTaskSearch::foldsLettersAsTitlesCompare() {
    // Letters found only as written and not by their folded base form; for these the folded typing
    // is not tried.
    const QString foundAsWritten =
        QStringLiteral("ǠǡǢǣǮǯǼǽǾǿʹϓϔЀЃЌЍѐѓќѝѶѷӁӂӐӑӒӓӖӗӚӛӜӝӞӟӢӣӤӥӦӧӪӫӬӭӮӯӰӱӲӳӴӵӸӹ");
    // Inclusive ranges of the Latin, Greek and Cyrillic blocks named above.
    QList<std::pair<char16_t, char16_t>> blocks = {
        {0xC0, 0x24F}, {0x370, 0x3FF}, {0x400, 0x4FF}, {0x1E00, 0x1EFF}};
    QStringList words;
    {
        // All inserts in one transaction, committed at 801.
        engine::Database::Transaction tx(*m_db);
        for (auto [first, last] : blocks)
            for (char16_t u = first; u <= last; ++u) {
                const QChar c(u);
                // A letter newer than the index's tables is a word of its own to it, found only as written.
                if (!c.isLetter() || c.unicodeVersion() > QChar::Unicode_6_1 ||
                    TaskSearch::words(QString(c)) != QStringList{engine::foldText(QString(c))})
                    continue;
                // The q and z keep the letter inside a word; task IDs are the word's position plus
                // one, which the search loop relies on.
                const QString word = QStringLiteral("q") + c + QStringLiteral("z");
                addTask(words.size() + 1, QStringLiteral("Title with ") + word + QStringLiteral(" inside"));
                words << word;
            }
        tx.commit();
    }
    // Ensures the skips above left most of the blocks under test.
    QVERIFY(words.size() > 800);
    QStringList missed;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& w = words.at(i);
        // As written, upper case and lower case, and folded unless the letter is listed above.
        QStringList typings{w, w.toUpper(), w.toLower()};
        if (!foundAsWritten.contains(w.at(1)))
            typings << engine::foldText(w);
        for (const QString& typed : typings)
            if (engine::foldText(typed) == engine::foldText(w) && !found(typed).contains(i + 1)) {
                // The letter, its code as four hex digits, and the typing that missed.
                missed << QStringLiteral("%1 (U+%2) typed as %3")
                              .arg(w.mid(1, 1))
                              .arg(w.at(1).unicode(), 4, 16, QLatin1Char('0'))
                              .arg(typed);
                break;
            }
    }
    QVERIFY2(missed.isEmpty(), qPrintable(missed.join(QStringLiteral("\n"))));
}

// Each row is searched against task 1, "Report on the budget", and task 2, "And or not near".
void TestTaskSearch::typedTextIsNeverQuerySyntax_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<qint64>>("expected");
    QTest::newRow("quote") << QStringLiteral("\"report") << QList<qint64>{1};
    QTest::newRow("operators are words") << QStringLiteral("and or not near") << QList<qint64>{2};
    QTest::newRow("column filter") << QStringLiteral("budget:report") << QList<qint64>{1};
    QTest::newRow("star and parentheses") << QStringLiteral("*) (report") << QList<qint64>{1};
    QTest::newRow("minus and caret") << QStringLiteral("-report ^budget") << QList<qint64>{1};
    // Signs alone give no words, no hits and no error.
    QTest::newRow("nothing but signs") << QStringLiteral("\"*:()^-+") << QList<qint64>{};
    // Matching is by word start: "eport" lies inside "Report" and finds nothing.
    QTest::newRow("a word that starts no word") << QStringLiteral("eport") << QList<qint64>{};
    // Prefix matching with case and accent folded: "RÉPO" finds "Report".
    QTest::newRow("prefix, accents folded") << QStringLiteral("RÉPO") << QList<qint64>{1};
}

void TestTaskSearch::typedTextIsNeverQuerySyntax() {
    QFETCH(QString, typed);
    QFETCH(QList<qint64>, expected);
    addTask(1, QStringLiteral("Report on the budget"));
    addTask(2, QStringLiteral("And or not near"));
    QCOMPARE(found(typed), expected);
}

void TestTaskSearch::whatAHitShows() {
    m_db->exec(QStringLiteral("INSERT INTO Projects (ID, Title) VALUES (7, 'Office move')"));
    // Twenty sentences on each side push the match deep into the text, so its context piece is cut
    // at both ends.
    const QString longText = QStringLiteral("Start of a long description. ").repeated(20) +
                             QStringLiteral("Then the crates arrive\non Monday. ") +
                             QStringLiteral("And more text after it. ").repeated(20);
    addTask(1, QStringLiteral("Pack the crates"), {}, 7, 2, 2);
    // Task 2 has no project and no user, so both are left empty in its hit.
    addTask(2, QStringLiteral("Book the van"), longText, -1, -1, 0);
    addTask(3, QStringLiteral("Label boxes"), QStringLiteral("nothing here"), 7, 1, 3);
    addComment(3, QStringLiteral("2024-03-05 09:00:00.000"), QStringLiteral("crates go first"));

    const TaskSearch::Result r = TaskSearch::find(*m_db, QStringLiteral("crates"));
    QCOMPARE(r.more, false);
    // The title match ranks first.
    QCOMPARE(r.tasks.size(), 3);
    // Task 1 is user 2, the second user created in init, with status 2 shown as Complete.
    const TaskSearch::Found& pack = r.tasks.first();
    QCOMPARE(pack.id, 1);
    QCOMPARE(pack.statusText, QStringLiteral("Complete"));
    QCOMPARE(pack.projectTitle, QStringLiteral("Office move"));
    QCOMPARE(pack.assignee, QStringLiteral("bob"));
    // "Pack the crates": the word starts at offset 9 and has 6 letters.
    QCOMPARE(pack.titleMarks, (TaskSearch::Marks{{9, 6}}));
    // A match in the title gives no context piece.
    QCOMPARE(pack.context, QString());
    for (const TaskSearch::Found& f : r.tasks) {
        if (f.id == 2) {
            QCOMPARE(f.statusText, QStringLiteral("Deleted"));
            QVERIFY(f.projectTitle.isEmpty() && f.assignee.isEmpty());
            // A piece cut from longer text starts and ends with an ellipsis, and the line break
            // inside it shows as a blank.
            QVERIFY2(f.context.startsWith(QChar(0x2026)) && f.context.endsWith(QChar(0x2026)),
                     qPrintable(f.context));
            QVERIFY(f.context.contains(QStringLiteral("crates arrive on Monday")));
            QCOMPARE(f.contextMarks.size(), 1);
            // The mark's offsets index into the context piece, not the description.
            QCOMPARE(f.context.mid(f.contextMarks[0].first, f.contextMarks[0].second),
                     QStringLiteral("crates"));
        } else if (f.id == 3) {
            QCOMPARE(f.statusText, QStringLiteral("On Hold"));
            // A match in a comment shows the comment, marked from offset 0 for 6 letters.
            QCOMPARE(f.context, QStringLiteral("crates go first"));
            QCOMPARE(f.contextMarks, (TaskSearch::Marks{{0, 6}}));
        }
    }

    // With a limit of 2, two of the three hits come back and more says there are others; under the
    // default limit at 853 more is false.
    const TaskSearch::Result limited = TaskSearch::find(*m_db, QStringLiteral("crates"), 2);
    QCOMPARE(limited.tasks.size(), 2);
    QVERIFY(limited.more);
}

// Marks fall only at word starts, fold case and accents, and line breaks and tabs show as blanks;
// text with no match gives an empty piece and no marks.
void TestTaskSearch::marksAndContext_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("piece");
    QTest::addColumn<QStringList>("marked");
    QTest::newRow("word starts only")
        << QStringLiteral("report, reports; preport") << QStringLiteral("repo")
        << QStringLiteral("report, reports; preport") << QStringList{"report", "reports"};
    QTest::newRow("accents and case")
        << QStringLiteral("Die STRÄßE, l'École") << QStringLiteral("straße ecole")
        << QStringLiteral("Die STRÄßE, l'École") << QStringList{"STRÄßE", "École"};
    QTest::newRow("lines become blanks") << QStringLiteral("one\ntwo\tthree") << QStringLiteral("two")
                                         << QStringLiteral("one two three") << QStringList{"two"};
    QTest::newRow("no mark, no piece")
        << QStringLiteral("nothing") << QStringLiteral("else") << QString() << QStringList{};
}

void TestTaskSearch::marksAndContext() {
    QFETCH(QString, text);
    QFETCH(QString, typed);
    QFETCH(QString, piece);
    QFETCH(QStringList, marked);
    // The typed text is split with TaskSearch::words; inContext returns the piece shown and the
    // start and length of each mark within it.
    const auto [shown, marks] = TaskSearch::inContext(text, TaskSearch::words(typed));
    QCOMPARE(shown, piece);
    QStringList seen;
    // Each mark is turned back into the text it covers, so the expected lists name the marked
    // words.
    for (const auto& [start, length] : marks)
        seen << shown.mid(start, length);
    QCOMPARE(seen, marked);
}

QTEST_GUILESS_MAIN(TestTaskSearch)
#include "tst_tasksearch.moc"
