// Which tasks a due reminder names, its text, and the once-a-day rule, without widgets or a bus:
// the tasks read from a real database, "today" given by the test.
#include "support/TestFolder.h"

#include "dm/Reminder.h"
#include "dm/dm.h"

#include <QtTest>

#include <memory>

using reminder::DueTask;

namespace {
// The day used both against the database's due dates and as "today" in the text and memory cases.
const QDate kToday(2026, 3, 10);
const qint64 kAlice = 1;

// Builds due tasks numbered 1, 2, 3 and so on in the order of the titles, each due today, for the
// cases where only titles and ids matter.
QList<DueTask> tasksTitled(const QStringList& titles) {
    QList<DueTask> out;
    qint64 id = 0;
    for (const QString& t : titles)
        out.append({++id, t, kToday});
    return out;
}
} // namespace

class TestReminder : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        m_folder = std::make_unique<TestFolder>();
        createDatabaseWith(*m_folder, {{QStringLiteral("alice")}, {QStringLiteral("bob")}});
        // id, title, status, assigned user, due date (null: none)
        const QList<std::tuple<int, const char*, int, int, QVariant>> rows{
            {1, "yesterday", 1, 1, kToday.addDays(-1)},
            {2, "today", 1, 1, kToday},
            {3, "tomorrow", 1, 1, kToday.addDays(1)},
            {4, "no due date", 1, 1, QVariant()},
            {5, "zero date", 1, 1, QDate(1899, 12, 30)},
            {6, "complete", 2, 1, kToday},
            {7, "deleted", 0, 1, kToday},
            {8, "bob's", 1, 2, kToday},
            {9, "on hold", 3, 1, kToday},
            {10, "long ago", 1, 1, kToday.addYears(-3)},
            {11, "Another today", 1, 1, kToday},
        };
        // Due is written as ISO date text, or as NULL for the row with no due date. Priority,
        // Project and Working are the same for every row.
        for (const auto& [id, title, status, user, due] : rows)
            execOn(*m_folder,
                   QStringLiteral("INSERT INTO Tasks (ID, Title, Status, Priority, Project, AssignedTo, Due, "
                                  "Working) VALUES (?, ?, ?, 5, -1, ?, ?, 0)"),
                   {id, QString::fromLatin1(title), status, user,
                    due.isNull() ? QVariant() : QVariant(due.toDate().toString(Qt::ISODate))});
        m_dm = std::make_unique<Tdm1>();
        QVERIFY(m_dm->DataModuleCreate());
    }
    void cleanupTestCase() {
        m_dm.reset();
        m_folder.reset();
    }

    // Alice's incomplete tasks due by the day given, longest overdue first, then by title.
    void dueTasks_data() {
        QTest::addColumn<qint64>("user");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("titles");
        // Only Incomplete tasks (status 1) with a due day up to today qualify. Complete, deleted,
        // on-hold and undated tasks, and the 1899-12-30 row, are left out. The two tasks due today
        // sort by title, so "Another today" comes first.
        QTest::newRow("alice, today") << kAlice << kToday
                                      << QStringList{"long ago", "yesterday", "Another today", "today"};
        // A day later, "tomorrow" is due too, and it comes last because its due day is the latest.
        QTest::newRow("alice, the next day")
            << kAlice << kToday.addDays(1)
            << QStringList{"long ago", "yesterday", "Another today", "today", "tomorrow"};
        QTest::newRow("bob") << qint64(2) << kToday << QStringList{"bob's"};
        // Four years back, even the three-year-old task is not yet due.
        QTest::newRow("alice, years before") << kAlice << kToday.addYears(-4) << QStringList{};
    }
    void dueTasks() {
        QFETCH(qint64, user);
        QFETCH(QDate, today);
        QFETCH(QStringList, titles);
        QStringList got;
        for (const DueTask& t : reminder::readDueTasks(m_dm->EDBDatabase1, user, today)) {
            got << t.title;
            // Each returned task has a real due day no later than the day asked for.
            QVERIFY(t.due.isValid() && t.due <= today);
        }
        QCOMPARE(got, titles);
    }

    // Titles are data: one line each, bounded, at most five and a count of the rest.
    void text_data() {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("body");
        // One task reads "task"; more than one reads "tasks".
        QTest::newRow("one") << QStringList{"Pay rent"} << "Vorrel: 1 task due" << "Pay rent";
        QTest::newRow("five, all named")
            << QStringList{"a", "b", "c", "d", "e"} << "Vorrel: 5 tasks due" << "a\nb\nc\nd\ne";
        // Beyond five titles, the rest are counted in a last line: seven titles give a to e, then
        // "and 2 more".
        QTest::newRow("seven, two counted")
            << QStringList{"a", "b", "c", "d", "e", "f", "g"} << "Vorrel: 7 tasks due"
            << "a\nb\nc\nd\ne\nand 2 more";
        // CR LF, the line separator U+2028 and the tab each become one space, and the trailing
        // control character is dropped. A blank title becomes "(no title)".
        QTest::newRow("line breaks and controls")
            << QStringList{"one\r\ntwo\u2028three\tfour\x01", "  "} << "Vorrel: 2 tasks due"
            << "one two three four\n(no title)";
        // The body keeps markup as plain characters; escaping is done by the separate escapeMarkup
        // call.
        QTest::newRow("markup stays text")
            << QStringList{"<b>bold</b> & <a href=\"x\">link</a>"} << "Vorrel: 1 task due"
            << "<b>bold</b> & <a href=\"x\">link</a>";
        // A long title is cut to kTitleLength - 1 characters plus an ellipsis, kTitleLength
        // characters in all.
        QTest::newRow("100 KB title cut")
            << QStringList{QString(100 * 1024, QLatin1Char('x')), "short"} << "Vorrel: 2 tasks due"
            << QString(reminder::kTitleLength - 1, QLatin1Char('x')) + QChar(0x2026) + "\nshort";
        // A cut never splits a letter beyond the basic plane.
        QTest::newRow("cut before a surrogate pair")
            << QStringList{QString(reminder::kTitleLength - 2, QLatin1Char('y')) + QString::fromUtf8("\U0001F600\U0001F600")}
            << "Vorrel: 1 task due"
            << QString(reminder::kTitleLength - 2, QLatin1Char('y')) + QChar(0x2026);
    }
    void text() {
        QFETCH(QStringList, titles);
        QFETCH(QString, summary);
        QFETCH(QString, body);
        const reminder::Text text = reminder::reminderText(tasksTitled(titles));
        QCOMPARE(text.summary, summary);
        QCOMPARE(text.body, body);
    }

    void escapeMarkup_data() {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("escaped");
        // Only <, > and & change, and an existing entity is escaped again, so "&amp;" becomes
        // "&amp;amp;".
        QTest::newRow("tags and entities") << "<b>x</b> &amp; y" << "&lt;b&gt;x&lt;/b&gt; &amp;amp; y";
        // Quotes and line breaks are left as they are.
        QTest::newRow("nothing to escape") << "a \"quoted\" 'title'\nline" << "a \"quoted\" 'title'\nline";
    }
    void escapeMarkup() {
        QFETCH(QString, plain);
        QFETCH(QString, escaped);
        QCOMPARE(reminder::escapeMarkup(plain), escaped);
    }

    // Steps "day:ids" (day as an offset from today), each announced or not; with a restart, the
    // memory goes through its stored text between steps, as it does between runs.
    void onceADay_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("announced");
        QTest::addColumn<bool>("restart");
        // Every scenario runs twice: once keeping the memory in place, and once passing it through
        // its text between steps.
        for (const bool restart : {false, true}) {
            const char* tag = restart ? " (restarted)" : "";
            QTest::addRow("same set twice%s", tag) << QStringList{"0:1,2", "0:1,2"} << "YN" << restart;
            // Task 3 is new on the second step. Every id in the third step's set was already
            // announced today, so nothing is announced.
            QTest::addRow("set grows%s", tag) << QStringList{"0:1,2", "0:1,2,3", "0:3"} << "YYN" << restart;
            QTest::addRow("set shrinks, then one comes back%s", tag)
                << QStringList{"0:1,2", "0:2", "0:1,2"} << "YNN" << restart;
            // A new day announces the same set again, but only once.
            QTest::addRow("next day%s", tag) << QStringList{"0:1", "1:1", "1:1"} << "YYN" << restart;
            // An empty set is never announced. Task 4 is announced, and on the next day an empty
            // set stays silent.
            QTest::addRow("nothing due%s", tag) << QStringList{"0:", "0:", "0:4", "1:"} << "NNYN" << restart;
        }
    }
    void onceADay() {
        QFETCH(QStringList, steps);
        QFETCH(QString, announced);
        QFETCH(bool, restart);
        reminder::Memory memory;
        QString got;
        for (const QString& step : steps) {
            if (restart) {
                reminder::Memory read;
                // Whatever toText wrote must read back.
                QVERIFY(read.fromText(memory.toText()));
                memory = read;
            }
            QList<DueTask> due;
            // "0:1,2" gives day offset 0 and ids 1 and 2. "0:" gives no ids, because empty parts
            // are skipped.
            for (const QString& id : step.section(u':', 1).split(u',', Qt::SkipEmptyParts))
                due.append({id.toLongLong(), QStringLiteral("t"), kToday});
            got += memory.take(due, kToday.addDays(step.section(u':', 0, 0).toInt())) ? u'Y' : u'N';
        }
        QCOMPARE(got, announced);
    }

    // A damaged stored text remembers nothing, so the next reminder comes rather than none.
    void storedText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");
        QTest::newRow("none") << "" << true;
        QTest::newRow("day only") << "2026-03-10" << true;
        QTest::newRow("day and ids") << "2026-03-10 1,5,9" << true;
        // There is no 30 February, so the day itself fails to parse.
        QTest::newRow("no such day") << "2026-02-30 1" << false;
        QTest::newRow("empty item") << "2026-03-10 1,,2" << false;
        QTest::newRow("not a number") << "2026-03-10 1,x" << false;
        QTest::newRow("words") << "yesterday" << false;
        // This text holds kIdsKept + 1 ids, one more than the memory keeps.
        QTest::newRow("too many ids") << "2026-03-10 " + QString("1,").repeated(reminder::Memory::kIdsKept) + "1"
                                      << false;
    }
    void storedText() {
        QFETCH(QString, text);
        QFETCH(bool, readable);
        reminder::Memory memory;
        // Task 1 is announced first, so the checks below show whether any of that survives a read.
        QVERIFY(memory.take({{1, QStringLiteral("t"), kToday}}, kToday));
        QCOMPARE(memory.fromText(text), readable);
        // Read or not, only what the text says counts: task 1 is new unless the text named it today.
        const bool named = readable && text.startsWith(QLatin1String("2026-03-10 1"));
        QCOMPARE(memory.take({{1, QStringLiteral("t"), kToday}}, kToday), !named);
        // After a take the memory is not empty, whether the text was read or not.
        QCOMPARE(memory.isEmpty(), false);
    }

  private:
    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<Tdm1> m_dm;
};

QTEST_GUILESS_MAIN(TestReminder)
#include "tst_reminder.moc"
