// The iCalendar export without widgets: tasks of every status, with and without dates, and with
// hostile texts, loaded as the window loads them, written, and read back with libical, every field
// checked; the folding of long lines; and two exports of unchanged data alike to the byte.
#include "support/TestFolder.h"

#include "dm/CalendarExport.h"
#include "dm/TaskList.h"
#include "engine/DateTimeNumber.h"
#include "os/TextEncoding.h"

#include <QTemporaryDir>
#include <QtTest>

#include <libical/ical.h>

namespace {

// Hostile texts: line breaks of every kind, the characters iCalendar escapes, control characters,
// and 100 KB of accented and non-Latin letters that a fold must not split (a title in the database
// holds at most 80 characters; the tree may hold any).
const QString kBreaks =
    QStringLiteral("Line one\r\nLine two, with; semi\\colon\rthree\nfour\x01\x1f\x7f end");
const QString kBreaksRead = QStringLiteral("Line one\nLine two, with; semi\\colon\nthree\nfour    end");
QString hugeText() {
    QString text;
    while (text.size() < 100 * 1024)
        text += QStringLiteral("Z\u00FCrich \u2713 \u65E5\u672C; a,b\\c ");
    // libical's reader drops blanks at the end of a value.
    return text + QStringLiteral("end");
}

// A journal time of the database (local time) as iCalendar writes it: in UTC.
QString utc(const QDateTime& local) {
    return local.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

struct ParsedCalendar {
    icalcomponent* root = nullptr;
    explicit ParsedCalendar(const QByteArray& bytes) : root(icalparser_parse_string(bytes.constData())) {}
    ~ParsedCalendar() {
        if (root)
            icalcomponent_free(root);
    }
    QList<icalcomponent*> todos() const {
        QList<icalcomponent*> out;
        for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VTODO_COMPONENT); c;
             c = icalcomponent_get_next_component(root, ICAL_VTODO_COMPONENT))
            out << c;
        return out;
    }
    icalcomponent* todo(const QString& uid) const {
        for (icalcomponent* c : todos())
            if (QString::fromUtf8(icalcomponent_get_uid(c)) == uid)
                return c;
        return nullptr;
    }
};

// A property's value as written (text unescaped), null when the to-do has none.
QString valueOf(icalcomponent* todo, icalproperty_kind kind) {
    icalproperty* p = icalcomponent_get_first_property(todo, kind);
    if (!p)
        return QString();
    if (kind == ICAL_SUMMARY_PROPERTY)
        return QString::fromUtf8(icalproperty_get_summary(p));
    if (kind == ICAL_DESCRIPTION_PROPERTY)
        return QString::fromUtf8(icalproperty_get_description(p));
    return QString::fromUtf8(icalproperty_get_value_as_string(p));
}

} // namespace

class TestCalendarExport : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();
    void todoFields_data();
    void todoFields();
    void onlyTasksWithADateInTreeOrder();
    void validAndFolded_data();
    void validAndFolded();
    void sameDataSameBytes();
    void unwritableFile();

  private:
    QByteArray exportAll();

    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<Tdm1> m_dm;
    QByteArray m_file;
};

void TestCalendarExport::initTestCase() {
    m_folder = std::make_unique<TestFolder>(QStringLiteral("alice"));
    createDatabaseWith(*m_folder, {{QStringLiteral("alice")}, {QStringLiteral("bob")}});
    const QString huge = hugeText();
    const QVariant none;
    // id, title, status, priority, due, estimated completion, completed, assigned user, description
    const QList<QVariantList> tasks = {
        {1, "Plain", 1, 1, "2024-04-01", none, none, 1, "First line\r\nsecond"},
        {2, kBreaks, 2, 10, none, "2024-03-25", "2024-03-20", 1, kBreaks},
        {3, "Paused, waiting", 3, 6, "2024-05-02", "2024-06-01", none, 2, none},
        {4, "Thrown away", 0, 5, "2024-07-01", none, none, 1, ""},
        {5, "No dates at all", 1, 5, none, none, none, 1, none},
        {6, "Day zero is no date", 1, 5, "1899-12-30", "1899-12-30", none, 1, none},
        {7, huge.left(80), 1, 3, "2024-08-08", none, none, 1, huge},
        {8, "Odd numbers", 9, 0, "2024-09-09", none, none, 2, none},
        {9, "Done, no day", 2, 2, "2024-10-10", none, none, 1, none},
    };
    for (const QVariantList& t : tasks)
        execOn(*m_folder,
               "INSERT INTO Tasks (ID, Title, Status, Priority, Due, EstComplDate, DateComplete, AssignedTo, "
               "Description) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
               t);
    // Task 4 has no journal row; task 1's rows are out of order on purpose.
    const QList<QVariantList> journal = {
        {1, "2024-03-06 10:30:15.000", 1, "E"}, {1, "2024-03-05 09:00:00.123", 1, "I"},
        {2, "2024-03-01 08:00:00.000", 1, "I"}, {2, "2024-03-20 17:45:00.500", 2, "E"},
        {3, "2024-02-29 23:59:59.999", 2, "I"}, {7, "2024-01-02 03:04:05.006", 1, "I"},
        {8, "2024-01-01 00:00:00.000", 2, "I"}, {9, "2024-01-03 12:00:00.000", 1, "I"},
        {5, "2024-01-03 12:00:00.000", 1, "I"},
    };
    for (const QVariantList& j : journal)
        execOn(*m_folder, "INSERT INTO Activity (ID, ChangeDate, User, ChangeType) VALUES (?, ?, ?, ?)", j);
    m_dm = std::make_unique<Tdm1>();
    QVERIFY(m_dm->DataModuleCreate());
    m_file = exportAll();
    QVERIFY(!m_file.isEmpty());
}

void TestCalendarExport::cleanupTestCase() {
    m_dm.reset();
    m_folder.reset();
}

QByteArray TestCalendarExport::exportAll() {
    TaskTreeStore tree(8);
    BuildTaskTree(*m_dm, tree, false, {}, {QStringLiteral("Title=N")}, {});
    return CalendarExport(m_dm->EDBDatabase1).calendar(tree);
}

void TestCalendarExport::todoFields_data() {
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("description"); // null: no DESCRIPTION
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("priority");
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("completed");
    QTest::addColumn<QString>("changed"); // LAST-MODIFIED and DTSTAMP; null: no journal row
    const QString none;
    auto at = [](int y, int mo, int d, int h, int mi, int s) {
        return utc(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
    };
    QTest::newRow("incomplete, most urgent, due") << "vorrel-task-1-20240305090000123"
                                                  << "Plain"
                                                  << "First line\nsecond"
                                                  << "NEEDS-ACTION"
                                                  << "1"
                                                  << "20240401" << none << at(2024, 3, 6, 10, 30, 15);
    QTest::newRow("complete, least urgent, only an estimate, hostile texts")
        << "vorrel-task-2-20240301080000000" << kBreaksRead << kBreaksRead << "COMPLETED"
        << "9"
        << "20240325" << utc(QDate(2024, 3, 20).startOfDay()) << at(2024, 3, 20, 17, 45, 0);
    QTest::newRow("on hold, due before its estimate") << "vorrel-task-3-20240229235959999"
                                                      << "Paused, waiting" << none << "NEEDS-ACTION"
                                                      << "5"
                                                      << "20240502" << none << at(2024, 2, 29, 23, 59, 59);
    QTest::newRow("deleted, no journal row, empty description") << "vorrel-task-4-0"
                                                                << "Thrown away" << none << "CANCELLED"
                                                                << "5"
                                                                << "20240701" << none << none;
    QTest::newRow("100 KB of text") << "vorrel-task-7-20240102030405006" << hugeText().left(80) << hugeText()
                                    << "NEEDS-ACTION"
                                    << "3"
                                    << "20240808" << none << at(2024, 1, 2, 3, 4, 5);
    QTest::newRow("status and priority out of range")
        << "vorrel-task-8-20240101000000000"
        << "Odd numbers" << none << none << none << "20240909" << none << at(2024, 1, 1, 0, 0, 0);
    QTest::newRow("complete without a completion date") << "vorrel-task-9-20240103120000000"
                                                        << "Done, no day" << none << "COMPLETED"
                                                        << "2"
                                                        << "20241010" << none << at(2024, 1, 3, 12, 0, 0);
}

void TestCalendarExport::todoFields() {
    QFETCH(QString, uid);
    QFETCH(QString, summary);
    QFETCH(QString, description);
    QFETCH(QString, status);
    QFETCH(QString, priority);
    QFETCH(QString, due);
    QFETCH(QString, completed);
    QFETCH(QString, changed);
    const ParsedCalendar calendar(m_file);
    QVERIFY(calendar.root);
    icalcomponent* todo = calendar.todo(uid);
    QVERIFY2(todo, qPrintable(uid));
    QCOMPARE(valueOf(todo, ICAL_SUMMARY_PROPERTY), summary);
    QCOMPARE(valueOf(todo, ICAL_DESCRIPTION_PROPERTY), description);
    QCOMPARE(valueOf(todo, ICAL_STATUS_PROPERTY), status);
    QCOMPARE(valueOf(todo, ICAL_PRIORITY_PROPERTY), priority);
    QCOMPARE(valueOf(todo, ICAL_DUE_PROPERTY), due);
    QVERIFY(icalcomponent_get_due(todo).is_date); // a day, not a moment
    QCOMPARE(valueOf(todo, ICAL_COMPLETED_PROPERTY), completed);
    QCOMPARE(valueOf(todo, ICAL_LASTMODIFIED_PROPERTY), changed);
    QCOMPARE(valueOf(todo, ICAL_DTSTAMP_PROPERTY),
             changed.isNull() ? QStringLiteral("19700101T000000Z") : changed);
}

void TestCalendarExport::onlyTasksWithADateInTreeOrder() {
    const ParsedCalendar calendar(m_file);
    QStringList summaries;
    for (icalcomponent* todo : calendar.todos())
        summaries << valueOf(todo, ICAL_SUMMARY_PROPERTY).left(12);
    // By title, as loaded; tasks 5 and 6 have no date.
    QCOMPARE(summaries, (QStringList{"Done, no day", "Line one\nLin", "Odd numbers", "Paused, wait", "Plain",
                                     "Thrown away", hugeText().left(12)}));
    QVERIFY(!m_file.contains("No dates at all"));
    QVERIFY(!m_file.contains("Day zero"));
}

// The file as RFC 5545 wants it: no errors libical finds, the calendar's own properties, lines of at
// most 75 octets ending in CR LF, none cutting a character in two.
void TestCalendarExport::validAndFolded_data() {
    QTest::addColumn<bool>("hugeTitle");
    QTest::newRow("the database's tasks") << false;
    QTest::newRow("a title of 100 KB") << true;
}

void TestCalendarExport::validAndFolded() {
    QFETCH(bool, hugeTitle);
    QByteArray file = m_file;
    if (hugeTitle) {
        TaskTreeStore tree(8);
        TaskNodeData& task = tree.record(tree.addChild(controls::NoNode));
        task.ID = 99;
        // Without a blank, a fold can fall only inside the run of letters.
        task.Title = hugeText() + QString(300, QChar(0x65E5)) + kBreaks;
        task.Due = engine::toDateTimeNumber(QDate(2024, 1, 1));
        file = CalendarExport(m_dm->EDBDatabase1).calendar(tree);
        const ParsedCalendar calendar(file);
        QCOMPARE(calendar.todos().size(), 1);
        QCOMPARE(valueOf(calendar.todos().constFirst(), ICAL_SUMMARY_PROPERTY),
                 hugeText() + QString(300, QChar(0x65E5)) + kBreaksRead);
    }
    const ParsedCalendar calendar(file);
    QVERIFY(calendar.root);
    QCOMPARE(icalcomponent_isa(calendar.root), ICAL_VCALENDAR_COMPONENT);
    QCOMPARE(icalcomponent_count_errors(calendar.root), 0);
    QCOMPARE(valueOf(calendar.root, ICAL_VERSION_PROPERTY), QStringLiteral("2.0"));
    QVERIFY(valueOf(calendar.root, ICAL_PRODID_PROPERTY).contains(QStringLiteral("Vorrel")));
    QVERIFY(file.startsWith("BEGIN:VCALENDAR\r\n"));
    QVERIFY(file.endsWith("END:VCALENDAR\r\n"));
    const QList<QByteArray> lines = file.chopped(1).split('\n');
    QVERIFY(lines.size() > 2000); // the 100 KB texts are folded
    for (const QByteArray& line : lines) {
        QVERIFY2(line.endsWith('\r') && line.size() - 1 <= 75, line.left(80).constData());
        QVERIFY2(os::isWellFormedUtf8(line.chopped(1)), line.constData());
        for (char c : line.chopped(1))
            QVERIFY2(uchar(c) >= 0x20 || c == '\t', line.constData());
    }
}

// No "now" in the file: a later export of the same data, at another time, gives the same bytes.
void TestCalendarExport::sameDataSameBytes() {
    m_folder->pinClock(QDateTime(QDate(2031, 1, 2), QTime(3, 4, 5)));
    QCOMPARE(exportAll(), m_file);
    QTemporaryDir dir;
    TaskTreeStore tree(8);
    BuildTaskTree(*m_dm, tree, false, {}, {QStringLiteral("Title=N")}, {});
    CalendarExport writer(m_dm->EDBDatabase1);
    QVERIFY(writer.writeFile(tree, dir.filePath("a.ics")));
    QVERIFY(writer.writeFile(tree, dir.filePath("b.ics")));
    QFile a(dir.filePath("a.ics")), b(dir.filePath("b.ics"));
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray bytes = a.readAll();
    QCOMPARE(bytes, m_file);
    QCOMPARE(b.readAll(), bytes);
}

void TestCalendarExport::unwritableFile() {
    QTemporaryDir dir;
    TaskTreeStore tree(8);
    BuildTaskTree(*m_dm, tree, false, {}, {QStringLiteral("Title=N")}, {});
    CalendarExport writer(m_dm->EDBDatabase1);
    QVERIFY(!writer.writeFile(tree, dir.filePath("no such folder/tasks.ics")));
    QVERIFY(!writer.errorString().isEmpty());
    QVERIFY(!QFileInfo::exists(dir.filePath("no such folder")));
}

QTEST_GUILESS_MAIN(TestCalendarExport)
#include "tst_calendarexport.moc"
