/*
 * Checks the journal text the record layer writes when a task or project is edited or added, and
 * how typed journal comments are cleaned. Each data function builds rows from a fixed base record
 * with one or more fields changed. The matching test passes the old and new values, fixed lookups
 * and a fixed locale to the function under test and compares the whole string. The rows pin down
 * the field order, the CRLF after each line, which characters are dropped, how unknown ids and
 * cleared dates are written, and the locale's short date with its two-digit year.
 */
#include "engine/DateTimeNumber.h"
#include "records/Journal.h"

#include <QtTest>

// Registers the record structs so QTest can carry them in data columns; addColumn and QFETCH need
// these registrations for custom types.
Q_DECLARE_METATYPE(records::TaskValues)
Q_DECLARE_METATYPE(records::ProjectValues)

namespace {

// Converts a calendar date to the engine's stored date number. Rows use 0 for a date that is not
// set, and the expected text shows that as an empty value.
double day(int y, int m, int d) {
    return engine::toDateTimeNumber(QDate(y, m, d));
}

// Fixed locales keep the expected dates the same on any machine. The US locale gives
// month/day/two-digit year, and the German one gives day.month.two-digit year with leading zeros.
const QLocale kUs(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);

// Fixed lookups: statuses 0 to 2, projects 4 and 9 and users 7 and 8 have names, and any other
// code or id gets an empty string. This lets rows show what the journal writes when a lookup finds
// nothing.
records::JournalLookups lookups() {
    records::JournalLookups l;
    l.statusDescription = [](int code) {
        switch (code) {
        case 0:
            return QStringLiteral("Deleted");
        case 1:
            return QStringLiteral("Incomplete");
        case 2:
            return QStringLiteral("Complete");
        default:
            return QString(QLatin1String(""));
        }
    };
    l.projectTitle = [](qint64 id) {
        if (id == 4)
            return QStringLiteral("Alpha");
        if (id == 9)
            return QStringLiteral("Beta");
        return QString();
    };
    l.userDisplayName = [](qint64 id) {
        if (id == 7)
            return QStringLiteral("Jane Doe");
        if (id == 8)
            return QStringLiteral("Bob");
        return QString();
    };
    return l;
}

// An existing task that every row of the table changes a little.
records::TaskValues task() {
    records::TaskValues t;
    t.title = QStringLiteral("Write report");
    t.status = 1;
    t.priority = 5;
    t.description = QStringLiteral("first draft");
    t.project = 4;
    t.assignedTo = 7;
    t.due = day(2024, 3, 7);
    t.estComplDate = day(2024, 3, 5);
    t.working = 0;
    return t;
}

records::ProjectValues project() {
    records::ProjectValues p;
    p.title = QStringLiteral("Website");
    p.parent = 4;
    p.statusText = QStringLiteral("Incomplete");
    p.startDate = day(2024, 1, 2);
    p.dueDate = day(2024, 6, 30);
    p.dateComplete = 0;
    p.ownerText = QStringLiteral("Jane Doe");
    return p;
}

// A one-character string holding U+0000, used to check that NULs are stripped from titles and
// descriptions.
QString nul() {
    return QString(QChar(0));
}

} // namespace

// Table-driven tests of the task and project journal texts, plus one test each for comment
// cleaning and for the text of an added task.
class tst_Journal : public QObject {
    Q_OBJECT

  private slots:
    void taskText_data();
    void taskText();
    void taskTextFollowsLocale();
    void journalComment_data();
    void journalComment();
    void projectText_data();
    void projectText();
    void projectTextFollowsLocale();
    void addedTaskTextDropsApostrophesAndNul();
};

void tst_Journal::taskText_data() {
    QTest::addColumn<records::TaskValues>("old");
    QTest::addColumn<records::TaskValues>("now");
    QTest::addColumn<QString>("expected");

    const records::TaskValues base = task();
    records::TaskValues t;

    // Identical records give an empty string, not an empty line.
    QTest::newRow("nothing changed") << base << base << QString();

    t = base;
    t.status = 2;
    t.priority = 3;
    QTest::newRow("status and priority")
        << base << t << QStringLiteral("Status: Complete\r\nPriority: 3\r\n");

    // A blank record as a new task starts: empty texts, status and priority -1, and working 0. The
    // other fields keep their defaults, so the new task's unset project and dates write no lines
    // and only the four changed fields appear.
    records::TaskValues blank;
    blank.title = QLatin1String("");
    blank.status = -1;
    blank.priority = -1;
    blank.description = QLatin1String("");
    blank.working = 0;
    t = blank;
    t.title = QStringLiteral("(New Task)");
    t.status = 1;
    t.priority = 5;
    t.assignedTo = 7;
    QTest::newRow("new task posted untouched")
        << blank << t
        << QStringLiteral(
               "Title: (New Task)\r\nStatus: Incomplete\r\nPriority: 5\r\nAssigned To: Jane Doe\r\n");

    t = base;
    t.status = 0;
    QTest::newRow("delete") << base << t << QStringLiteral("Status: Deleted\r\n");

    // A status code the lookup doesn't know still writes its line, with an empty value.
    t = base;
    t.status = 6;
    QTest::newRow("status without description") << base << t << QStringLiteral("Status: \r\n");

    // Titles compare exactly, so a difference in case or a trailing blank counts as a change.
    t = base;
    t.title = QStringLiteral("write report");
    QTest::newRow("title differs only in case") << base << t << QStringLiteral("Title: write report\r\n");

    t = base;
    t.title = QStringLiteral("Write report ");
    QTest::newRow("title differs by a trailing blank")
        << base << t << QStringLiteral("Title: Write report \r\n");

    // Apostrophes are dropped from the title and the description. Description comes after all
    // other lines and, unlike them, has no CRLF after it.
    t = base;
    t.title = QStringLiteral("Bob's 'draft'");
    t.description = QStringLiteral("it's done");
    QTest::newRow("apostrophes removed")
        << base << t << QStringLiteral("Title: Bobs draft\r\nDescription: its done");

    t = base;
    t.title = QStringLiteral("a") + nul() + QStringLiteral("b");
    t.description = QStringLiteral("x") + nul() + QStringLiteral("y");
    QTest::newRow("NULs removed") << base << t << QStringLiteral("Title: ab\r\nDescription: xy");

    // Each CR and each LF becomes one space, so a CRLF pair turns into two spaces: "a\r\nb\nc"
    // gives "a  b c", and four line-end characters give four spaces.
    t = base;
    t.description = QStringLiteral("a\r\nb\nc");
    QTest::newRow("multi-line description") << base << t << QStringLiteral("Description: a  b c");

    t = base;
    t.description = QStringLiteral("\r\r\n\n");
    QTest::newRow("line ends only") << base << t << QStringLiteral("Description:     ");

    // Clearing the description still writes its label, with an empty value.
    t = base;
    t.description = QLatin1String("");
    QTest::newRow("description cleared") << base << t << QStringLiteral("Description: ");

    t = base;
    t.description = nul();
    QTest::newRow("description of one NUL") << base << t << QString();

    t = base;
    t.description = nul() + nul();
    QTest::newRow("description of two NULs") << base << t << QStringLiteral("Description: ");

    t = base;
    t.project = 9;
    QTest::newRow("project to a known project") << base << t << QStringLiteral("Project: Beta\r\n");

    // A project id the lookup doesn't know is written as the number itself, -1 included, whereas
    // an unknown or -1 user leaves Assigned To empty.
    t = base;
    t.project = 99;
    QTest::newRow("project to an unknown id") << base << t << QStringLiteral("Project: 99\r\n");

    t = base;
    t.project = -1;
    QTest::newRow("project to none") << base << t << QStringLiteral("Project: -1\r\n");

    t = base;
    t.assignedTo = 8;
    QTest::newRow("assigned to a known user") << base << t << QStringLiteral("Assigned To: Bob\r\n");

    t = base;
    t.assignedTo = 99;
    QTest::newRow("assigned to an unknown id") << base << t << QStringLiteral("Assigned To: \r\n");

    t = base;
    t.assignedTo = -1;
    QTest::newRow("assigned to nobody") << base << t << QStringLiteral("Assigned To: \r\n");

    // Dates use the locale's short format: 23 November 2024 is 11/23/24 in the US locale, and a
    // date of 0 writes an empty value.
    t = base;
    t.due = day(2024, 11, 23);
    QTest::newRow("due moved") << base << t << QStringLiteral("Due: 11/23/24\r\n");

    t = base;
    t.due = 0;
    QTest::newRow("due cleared") << base << t << QStringLiteral("Due: \r\n");

    // Both records start without dates, so the estimate is the only field that differs.
    t = base;
    t.estComplDate = 0;
    t.due = 0;
    records::TaskValues dated = t;
    dated.estComplDate = day(2025, 1, 9);
    QTest::newRow("estimate set") << t << dated << QStringLiteral("Est. Compl. Date: 1/9/25\r\n");

    t = base;
    t.working = 1;
    QTest::newRow("working 0 to 1") << base << t << QStringLiteral("Working: 1\r\n");

    // For Working, null compares as equal to 0: 0 to null writes nothing, 1 to null writes an
    // empty value, and null to 1 writes 1.
    t = base;
    t.working = QVariant();
    QTest::newRow("working 0 to NULL") << base << t << QString();

    records::TaskValues working = base;
    working.working = 1;
    QTest::newRow("working 1 to NULL") << working << t << QStringLiteral("Working: \r\n");
    QTest::newRow("working NULL to 1") << t << working << QStringLiteral("Working: 1\r\n");
    QTest::newRow("working 1 to 0") << working << base << QStringLiteral("Working: 0\r\n");

    // Changing every field at once fixes the output order: Title, Status, Priority, Project,
    // Assigned To, Due, Est. Compl. Date, Working, then Description.
    t.title = QStringLiteral("New");
    t.status = 2;
    t.priority = 1;
    t.description = QStringLiteral("more");
    t.project = 9;
    t.assignedTo = 8;
    t.due = day(2024, 4, 1);
    t.estComplDate = day(2024, 4, 2);
    t.working = 1;
    QTest::newRow("every field, in order")
        << base << t
        << QStringLiteral("Title: New\r\nStatus: Complete\r\nPriority: 1\r\nProject: Beta\r\n"
                          "Assigned To: Bob\r\nDue: 4/1/24\r\nEst. Compl. Date: 4/2/24\r\nWorking: 1\r\n"
                          "Description: more");
}

// Each row is compared as one whole string, so a wrong field order, a missing CRLF or an extra
// line fails it.
void tst_Journal::taskText() {
    QFETCH(records::TaskValues, old);
    QFETCH(records::TaskValues, now);
    QFETCH(QString, expected);
    QCOMPARE(records::TaskJournalText(old, now, lookups(), kUs), expected);
}

// The same kind of dates through the German locale come out day first with leading zeros: 1
// December 2024 becomes 01.12.24.
void tst_Journal::taskTextFollowsLocale() {
    records::TaskValues now = task();
    now.due = day(2024, 11, 23);
    now.estComplDate = day(2024, 12, 1);
    QCOMPARE(records::TaskJournalText(task(), now, lookups(), kGerman),
             QStringLiteral("Due: 23.11.24\r\nEst. Compl. Date: 01.12.24\r\n"));
}

// JournalComment drops only apostrophes: "'Don't' ''" loses five of them to give "Dont ", while
// double quotes and the CRLF stay.
void tst_Journal::journalComment_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << QStringLiteral("Called the client") << QStringLiteral("Called the client");
    QTest::newRow("apostrophes") << QStringLiteral("'Don't' ''") << QStringLiteral("Dont ");
    QTest::newRow("other quotes kept")
        << QStringLiteral("say \"hi\"\r\n") << QStringLiteral("say \"hi\"\r\n");
}

void tst_Journal::journalComment() {
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QCOMPARE(records::JournalComment(typed), expected);
}

// Project journal text takes the status and owner as text already, so it needs only the
// project-title lookup.
void tst_Journal::projectText_data() {
    QTest::addColumn<records::ProjectValues>("old");
    QTest::addColumn<records::ProjectValues>("now");
    QTest::addColumn<QString>("expected");

    const records::ProjectValues base = project();
    records::ProjectValues p;

    QTest::newRow("nothing changed") << base << base << QString();

    records::ProjectValues blank;
    blank.title = QLatin1String("");
    blank.statusText = QLatin1String("");
    blank.ownerText = QLatin1String("");
    p = blank;
    p.title = QStringLiteral("(new project)");
    p.statusText = QStringLiteral("Incomplete");
    QTest::newRow("new top-level project")
        << blank << p << QStringLiteral("Title: (new project)\r\nStatus: Incomplete\r\n");

    // A parent writes a Project line with the parent's title and, unlike the other lines, an extra
    // CRLF, which leaves a blank line after it.
    p.parent = 4;
    QTest::newRow("new sub-project")
        << blank << p
        << QStringLiteral("Title: (new project)\r\nStatus: Incomplete\r\nProject: Alpha\r\n\r\n");

    // A parent of -1 or an unknown id is written as the number.
    p = base;
    p.parent = -1;
    QTest::newRow("parent to none") << base << p << QStringLiteral("Project: -1\r\n\r\n");

    p = base;
    p.parent = 42;
    QTest::newRow("parent to an unknown id") << base << p << QStringLiteral("Project: 42\r\n\r\n");

    // Unlike the task text, the project text keeps apostrophes.
    p = base;
    p.title = QStringLiteral("Bob's site");
    QTest::newRow("apostrophe kept") << base << p << QStringLiteral("Title: Bob's site\r\n");

    p = base;
    p.statusText = QStringLiteral("Complete");
    p.dateComplete = day(2024, 5, 17);
    QTest::newRow("completed") << base << p
                               << QStringLiteral("Status: Complete\r\nDate Complete: 5/17/24\r\n");

    p = base;
    p.startDate = 0;
    p.dueDate = day(2024, 7, 4);
    QTest::newRow("start cleared, due moved")
        << base << p << QStringLiteral("Start Date: \r\nDue Date: 7/4/24\r\n");

    p = base;
    p.ownerText = QLatin1String("");
    QTest::newRow("owner cleared") << base << p << QStringLiteral("Owner: \r\n");

    // Field order for projects: Title, Status, Start Date, Due Date, Date Complete, Owner, then
    // Project last, followed by its blank line.
    p.title = QStringLiteral("Shop");
    p.parent = 9;
    p.statusText = QStringLiteral("Deleted");
    p.startDate = day(2023, 12, 31);
    p.dueDate = day(2024, 2, 29);
    p.dateComplete = day(2024, 3, 1);
    p.ownerText = QStringLiteral("Bob");
    QTest::newRow("every field, in order")
        << base << p
        << QStringLiteral("Title: Shop\r\nStatus: Deleted\r\nStart Date: 12/31/23\r\nDue Date: 2/29/24\r\n"
                          "Date Complete: 3/1/24\r\nOwner: Bob\r\nProject: Beta\r\n\r\n");
}

void tst_Journal::projectText() {
    QFETCH(records::ProjectValues, old);
    QFETCH(records::ProjectValues, now);
    QFETCH(QString, expected);
    // Only the project-title lookup is passed; the status and user lookups play no part in project
    // text.
    QCOMPARE(records::ProjectJournalText(old, now, lookups().projectTitle, kUs), expected);
}

void tst_Journal::projectTextFollowsLocale() {
    records::ProjectValues now = project();
    now.startDate = day(2024, 2, 3);
    QCOMPARE(records::ProjectJournalText(project(), now, lookups().projectTitle, kGerman),
             QStringLiteral("Start Date: 03.02.24\r\n"));
}

// Text for a newly added task lists Title, Priority, Status, Assigned To, then Description. It
// drops apostrophes and NULs from the title, the assigned-to text and the description, and turns
// each CR and LF of the description into a space, so "a\r\nb\rc\nd'" becomes "a  b c d".
void tst_Journal::addedTaskTextDropsApostrophesAndNul() {
    records::AddedTask t;
    t.title = QStringLiteral("It's") + QChar(0) + QStringLiteral("done");
    t.priority = 2;
    t.statusText = QStringLiteral("Complete");
    t.assignedToText = QStringLiteral("O'Neil");
    t.description = QStringLiteral("a\r\nb\rc\nd'");
    QCOMPARE(records::AddedTaskJournalText(t),
             QStringLiteral("Title: Itsdone\r\nPriority: 2\r\nStatus: Complete\r\n"
                            "Assigned To: ONeil\r\nDescription: a  b c d"));
}

QTEST_GUILESS_MAIN(tst_Journal)
#include "tst_journal.moc"
