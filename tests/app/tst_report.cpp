// The printed task report: its columns, lines, page breaks, foot and choice of tasks, read back
// from a recording page surface with simple metrics.
#include "app/ReportFixture.h"
#include "dm/ReportLayout.h"
#include "engine/DateTimeNumber.h"
#include "report/PrintReport.h"
#include "report/PrinterSurface.h"
#include "support/TestEnvironment.h"

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using controls::NodeId;
using controls::NoNode;
using namespace reportfixture;

// Each case builds a tree, draws the report into a RecordingSurface and checks what was drawn, by
// page, position in dots, font and clip.
class TestReport : public QObject {
    Q_OBJECT

    // Every case runs at the same moment.
    TestEnvironment m_moment;

  private slots:
    // The clock is pinned so that the foot's date-and-time stamp is predictable.
    void initTestCase() { m_moment.pinClock(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 7))); }

    void columnLayout_data();
    void columnLayout();
    void nodeLine_data();
    void nodeLine();
    void pageBreaks();
    void pageBreakInsideDescription();
    void footStamp_data();
    void footStamp();
    void printWhat_data();
    void printWhat();
};

void TestReport::columnLayout_data() {
    QTest::addColumn<std::vector<ReportScreenColumn>>("screen");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QList<int>>("xs");
    QTest::addColumn<QList<int>>("widths");

    // 650 dots between the margins shared by 400 screen pixels; 12-dot gaps.
    QTest::newRow("design layout") << designColumns()
                                   << QStringList{"Project/Task",     "Priority", "Working", "Assigned To",
                                                  "Est. Compl. Date", "Due",      "Project"}
                                   << QList<int>{100, 262, 343, 424, 505, 586, 667}
                                   << QList<int>{150, 69, 69, 69, 69, 69, 69};

    // Entry 6 is the Due column. The others at entries 1 to 5 shift one place right, so only the
    // order changes. Positions and widths stay the same because all the moved columns are equally
    // wide.
    auto reordered = designColumns();
    reordered[6].position = 1; // "Due" dragged next to the titles
    for (int i = 1; i < 6; ++i)
        reordered[size_t(i)].position = i + 1;
    QTest::newRow("Due moved to second place")
        << reordered << QStringList{"Project/Task",     "Due",    "Priority", "Working", "Assigned To",
                                    "Est. Compl. Date", "Project"}
        << QList<int>{100, 262, 343, 424, 505, 586, 667} << QList<int>{150, 69, 69, 69, 69, 69, 69};

    auto widened = designColumns();
    // At 1.3 the slots become 130 dots for the first column, 195 for Assigned To and 65 for each
    // of the rest. Each printed width is 12 dots less.
    widened[4].width = 150; // 500 pixels in all: scale 1.3
    QTest::newRow("Assigned To widened")
        << widened << QStringList{"Project/Task",     "Priority", "Working", "Assigned To",
                                  "Est. Compl. Date", "Due",      "Project"}
        << QList<int>{100, 230, 295, 360, 555, 620, 685} << QList<int>{118, 53, 53, 183, 53, 53, 53};

    auto projectView = designColumns();
    // Entry 1 is Status, which is never printed even when first. The report still starts with
    // Project/Task.
    projectView[1].position = 0; // "Status" first: still not printed
    projectView[0].position = 1;
    // With six columns the slots become 185 and 92 dots, fractions dropped: 100 to 285, then 285
    // to 377.
    projectView[7].visible = false;
    QTest::newRow("Status first, Project hidden")
        << projectView
        << QStringList{"Project/Task", "Priority", "Working", "Assigned To", "Est. Compl. Date", "Due"}
        << QList<int>{100, 285, 377, 469, 561, 653} << QList<int>{173, 80, 80, 80, 80, 80};
}

void TestReport::columnLayout() {
    QFETCH(std::vector<ReportScreenColumn>, screen);
    QFETCH(QStringList, captions);
    QFETCH(QList<int>, xs);
    QFETCH(QList<int>, widths);

    Tree t;
    ReportInput in = inputFor(t.done());
    in.columns = screen;
    RecordingSurface s;
    QCOMPARE(DrawTaskReport(s, in), ReportResult::Printed);

    QStringList drawnCaptions;
    QList<int> drawnXs, drawnWidths;
    QList<Drawn> underlines;
    // Captions are the only texts in 6 point on this one-page report, so the font alone picks them
    // out.
    for (const Drawn& d : s.of(Drawn::Text))
        if (d.font == ReportFont{6, false}) {
            drawnCaptions << d.text;
            drawnXs << d.x;
            drawnWidths << d.clip.width();
            // A caption is cut at its column's end, one 6-point line high, on the first line below the
            // margin.
            QCOMPARE(d.clip, QRect(d.x, 100, d.clip.width(), 12));
            QCOMPARE(d.y, 100);
        }
    QCOMPARE(drawnCaptions, captions);
    QCOMPARE(drawnXs, xs);
    QCOMPARE(drawnWidths, widths);
    for (int i = 0; i < xs.size(); ++i) {
        // Each caption is underlined across its printed width at y 112, one 6-point line (12 dots)
        // below the captions.
        const QLine under(xs[i], 112, xs[i] + widths[i], 112);
        QVERIFY2(std::any_of(s.drawn.begin(), s.drawn.end(),
                             [&](const Drawn& d) { return d.kind == Drawn::Line && d.line == under; }),
                 qPrintable(captions[i]));
    }
}

void TestReport::nodeLine_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("working");
    QTest::addColumn<int>("symbol"); // -1: none

    // Status 0 prints a cross, 1 an empty box, 2 a ticked box and 3 a raised hand. Any other
    // status prints no symbol.
    QTest::newRow("deleted") << 0 << false << int(ReportSymbol::Cross);
    QTest::newRow("incomplete, worked on") << 1 << true << int(ReportSymbol::EmptyBox);
    QTest::newRow("complete") << 2 << false << int(ReportSymbol::TickedBox);
    QTest::newRow("on hold, worked on") << 3 << true << int(ReportSymbol::RaisedHand);
    QTest::newRow("unknown status") << 9 << false << -1;
}

void TestReport::nodeLine() {
    QFETCH(int, status);
    QFETCH(bool, working);
    QFETCH(int, symbol);

    Tree t;
    const NodeId project =
        t.group(NoNode, QStringLiteral("Alpha project with a name longer than its column"), 1, true);
    const QString longTitle = QStringLiteral("A task title far too long for the first printed column");
    TaskNodeData& task = t.store.record(t.task(project, longTitle, qint16(status)));
    task.Priority = 7;
    task.Working = working;
    task.AssignedName = QStringLiteral("Bartholomew Longname-Smith");
    task.Project = 1;
    task.ProjectTitle = QStringLiteral("Alpha project with a name longer than its column");
    task.Due = engine::toDateTimeNumber(QDate(2024, 4, 1));
    RecordingSurface s;
    // The second argument asks for the project view, where the group line comes first.
    QCOMPARE(DrawTaskReport(s, inputFor(t.done(), true)), ReportResult::Printed);

    // The group line: its title alone, cut at the first column's end.
    const QList<Drawn> groupLine = s.textsAtY(1, 130);
    QCOMPARE(groupLine.size(), 1);
    QCOMPARE(groupLine[0].x, 100);
    // The group line is clipped to the first column, which is 150 dots wide from 100, and 20 dots
    // high.
    QCOMPARE(groupLine[0].clip, QRect(100, 130, 150, 20));

    // The task line one level in (20 dots) and 26 dots lower.
    const int y = 156;
    const QList<Drawn> symbols = s.of(Drawn::Symbol);
    QList<Drawn> statusSymbols, workingSymbols;
    for (const Drawn& d : symbols)
        (d.box.x() == 343 ? workingSymbols : statusSymbols) << d;
    if (symbol < 0) {
        QVERIFY(statusSymbols.isEmpty());
    } else {
        QCOMPARE(statusSymbols.size(), 1);
        QCOMPARE(int(statusSymbols[0].symbol), symbol);
        // The symbol sits 20 dots in for the task's level and is clipped to the first column, like
        // the title.
        QCOMPARE(statusSymbols[0].box, QRect(120, y, 20, 20));
        QCOMPARE(statusSymbols[0].clip, QRect(100, y, 150, 20));
    }
    QCOMPARE(workingSymbols.size(), working ? 1 : 0);
    if (working) {
        QCOMPARE(workingSymbols[0].symbol, ReportSymbol::TickedBox);
        QCOMPARE(workingSymbols[0].box, QRect(343, y, 20, 20));
        // The Working tick has no clip, unlike the status symbol in the first column.
        QVERIFY(workingSymbols[0].clip.isNull());
    }

    const Drawn title = s.text(longTitle);
    QCOMPARE(title.y, y);
    QCOMPARE(title.x, 140); // after the width of "WW"
    // The title's clip runs from 140 to the first column's end at 250, which leaves 110 dots.
    QCOMPARE(title.clip, QRect(140, y, 110, 20));

    // The other columns are drawn whole, running into their neighbours; no estimated date.
    QMap<int, QString> others;
    for (const Drawn& d : s.textsAtY(1, y))
        if (d.text != longTitle) {
            QVERIFY2(d.clip.isNull(), qPrintable(d.text));
            others.insert(d.x, d.text);
        }
    // The Working column (343) carries only the tick, and Est. Compl. Date (505) prints nothing.
    // The Due date at 586 is written in the default locale's short format.
    const QMap<int, QString> expected{{262, "7"},
                                      {424, "Bartholomew Longname-Smith"},
                                      {586, "01/04/2024"},
                                      {667, "Alpha project with a name longer than its column"}};
    QCOMPARE(others, expected);
}

void TestReport::pageBreaks() {
    Tree t;
    for (int i = 1; i <= 40; ++i)
        t.task(NoNode, QStringLiteral("Task %1").arg(i));
    ReportInput in = inputFor(t.done());
    in.options.Subtitle = QStringLiteral("Second quarter");
    RecordingSurface s;
    QCOMPARE(DrawTaskReport(s, in), ReportResult::Printed);
    // Task n is drawn at 130 + 26·(n−1): Task 33 lands at 962, Task 34 would land at 988. The
    // break at 975 therefore splits the 40 tasks 33 and 7 over two pages.
    QCOMPARE(s.pages, 2);
    QVERIFY(s.finished);
    QVERIFY(!s.aborted);

    // Title and subtitle on the first page only.
    QCOMPARE(s.count("Vorrel Task List"), 1);
    const Drawn title = s.text("Vorrel Task List");
    QCOMPARE(title.page, 1);
    // The title and subtitle sit above the headings at y 100, so they take no room from the task
    // lines.
    QCOMPARE(QPoint(title.x, title.y), QPoint(100, 50));
    QCOMPARE(title.font, (ReportFont{14, true}));
    QCOMPARE(s.count("Second quarter"), 1);
    const Drawn subtitle = s.text("Second quarter");
    QCOMPARE(QPoint(subtitle.x, subtitle.y), QPoint(100, 80));
    QCOMPARE(subtitle.font, (ReportFont{10, true}));
    QCOMPARE(s.text("Task 1").font, (ReportFont{10, false}));

    // Lines 26 dots apart from 130; a line below 975 moves to the next page, under new headings.
    const Drawn lastOnOne = s.text("Task 33");
    QCOMPARE(lastOnOne.page, 1);
    QCOMPARE(lastOnOne.y, 962);
    const Drawn firstOnTwo = s.text("Task 34");
    QCOMPARE(firstOnTwo.page, 2);
    QCOMPARE(firstOnTwo.y, 130);
    for (int page : {1, 2}) {
        const QList<Drawn> headings = s.textsAtY(page, 100);
        QCOMPARE(headings.size(), 7);
        QCOMPARE(headings.first().text, QStringLiteral("Project/Task"));
        QCOMPARE(headings.first().font, (ReportFont{6, false}));

        // The foot: a rule one inch above the bottom, the date and time, and the page number.
        const QList<Drawn> lines = s.of(Drawn::Line, page);
        QVERIFY(std::any_of(lines.begin(), lines.end(),
                            [](const Drawn& d) { return d.line == QLine(100, 1000, 750, 1000); }));
        const QList<Drawn> foot = s.textsAtY(page, 1005);
        QCOMPARE(foot.size(), 2);
        QCOMPARE(foot[0].x, 100);
        QCOMPARE(foot[0].text, QStringLiteral("05/03/2024 14:30:07"));
        // The page number sits at x 425, halfway between the two margins.
        QCOMPARE(foot[1].x, 425);
        QCOMPARE(foot[1].text, QString::number(page));
    }
    // Nothing runs below the break line on the first page but the foot.
    for (const Drawn& d : s.of(Drawn::Text, 1))
        QVERIFY2(d.y <= 975 || d.y == 1005, qPrintable(d.text));
}

// The foot's time is the locale's long time without a time-zone name, wherever the locale puts it.
void TestReport::footStamp_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("stamp");
    QTest::newRow("German, zone last") << "de_DE"
                                       << "05.03.24 14:30:07";
    QTest::newRow("Basque, zone in brackets") << "eu_ES"
                                              << "24/3/5 14:30:07";
    QTest::newRow("Belarusian, zone after a comma") << "be_BY"
                                                    << "5.03.24 14:30:07";
    // The 12-hour afternoon marker of this locale stays, since only the zone is removed.
    QTest::newRow("Chinese (Hong Kong), zone first") << "zh_HK" << QString::fromUtf8("5/3/2024 下午2:30:07");
    QTest::newRow("Norwegian Nynorsk, quoted text kept") << "nn_NO"
                                                         << "05.03.2024 kl. 14:30:07";
}

void TestReport::footStamp() {
    QFETCH(QString, locale);
    QFETCH(QString, stamp);
    Tree t;
    t.task(NoNode, QStringLiteral("Only"));
    ReportInput in = inputFor(t.done());
    in.locale = QLocale(locale);
    RecordingSurface s;
    QCOMPARE(DrawTaskReport(s, in), ReportResult::Printed);
    const QList<Drawn> foot = s.textsAtY(1, 1005);
    QCOMPARE(foot.size(), 2);
    // Only the stamp is checked. Its position and the page number are covered by pageBreaks.
    QCOMPARE(foot[0].text, stamp);
}

void TestReport::pageBreakInsideDescription() {
    Tree t;
    for (int i = 1; i <= 30; ++i)
        t.task(NoNode, QStringLiteral("Task %1").arg(i));
    ReportInput in = inputFor(t.done());
    in.options.PrintDescription = true;
    QStringList lines;
    for (int i = 1; i <= 8; ++i)
        lines << QStringLiteral("line %1").arg(i);
    // Every task is reported as found, but only Task 30 has a description, in eight lines
    // separated by CRLF.
    in.extras = [&](const TaskNodeData& task, const ReportOptions&) {
        ReportTaskExtras e;
        e.found = true;
        if (task.Title == "Task 30")
            e.Description = lines.join("\r\n");
        return e;
    };
    RecordingSurface s;
    QCOMPARE(DrawTaskReport(s, in), ReportResult::Printed);
    QCOMPARE(s.pages, 2);

    // Task 30 at 884; its 8-point lines 17 dots apart from 910, at the first column's width from
    // the page's edge.
    QCOMPARE(s.text("Task 30").y, 884);
    const Drawn fourth = s.text("line 4");
    QCOMPARE(fourth.page, 1);
    QCOMPARE(QPoint(fourth.x, fourth.y), QPoint(150, 961));
    QCOMPARE(fourth.font, (ReportFont{8, false}));
    // After the break the headings come in 6 point, then the lines go on in 8 point, 1.5 lines of
    // 8 point (24 dots) below the headings.
    const Drawn fifth = s.text("line 5");
    QCOMPARE(fifth.page, 2);
    // On page 2 the description goes on at 100 + 24 = 124, with no task line repeated above it.
    QCOMPARE(QPoint(fifth.x, fifth.y), QPoint(150, 124));
    QCOMPARE(fifth.font, (ReportFont{8, false}));
    QCOMPARE(s.textsAtY(2, 100).first().font, (ReportFont{6, false}));
    QCOMPARE(s.text("line 8").y, 175);
    // The foot is set in 10 point again.
    const QList<Drawn> foot = s.textsAtY(2, 1005);
    QCOMPARE(foot.size(), 2);
    QCOMPARE(foot[1].font, (ReportFont{10, false}));
}

void TestReport::printWhat_data() {
    QTest::addColumn<bool>("projectView");
    QTest::addColumn<bool>("emptyUnassigned");
    // PrintWhat 0 prints the entire view, 1 the expanded projects only and 2 the selection, as the
    // row names show.
    QTest::addColumn<int>("printWhat");
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QStringList>("printed");

    const QStringList all{"Unassigned Tasks", "U1",  "Alpha", "A1", "A2", "Alpha Sub", "S1", "Beta", "B1",
                          "Beta Sub",         "BS1", "Gamma", "G1", "G2"};
    QTest::newRow("entire view") << true << false << 0 << "" << all;
    // An empty Unassigned Tasks group is dropped together with its heading. The rest matches the
    // entire view.
    QTest::newRow("entire view, empty Unassigned Tasks left out") << true << true << 0 << "" << all.mid(2);
    // Collapsed: "Unassigned Tasks", "Alpha Sub" and "Beta" with all beneath, "Beta Sub" though
    // expanded itself.
    QTest::newRow("expanded projects only")
        << true << false << 1 << "" << QStringList{"Alpha", "A1", "A2", "Gamma", "G1", "G2"};
    QTest::newRow("selected task") << true << false << 2 << "A2" << QStringList{"A2"};
    QTest::newRow("selected project")
        << true << false << 2 << "Alpha" << QStringList{"Alpha", "A1", "A2", "Alpha Sub", "S1"};
    QTest::newRow("selected collapsed project")
        << true << false << 2 << "Beta" << QStringList{"Beta", "B1", "Beta Sub", "BS1"};
    QTest::newRow("selected last project")
        << true << false << 2 << "Gamma" << QStringList{"Gamma", "G1", "G2"};
    // With no selection nothing is printed. The page frame is still drawn, as the checks at the
    // end of printWhat show.
    QTest::newRow("nothing selected") << true << false << 2 << "" << QStringList{};
    QTest::newRow("to-do view starts at its first task")
        << false << false << 1 << "" << QStringList{"T1", "T2", "T3"};
}

void TestReport::printWhat() {
    QFETCH(bool, projectView);
    QFETCH(bool, emptyUnassigned);
    QFETCH(int, printWhat);
    QFETCH(QString, focused);
    QFETCH(QStringList, printed);

    Tree t;
    if (projectView) {
        const NodeId unassigned = t.group(NoNode, "Unassigned Tasks", -1, false);
        if (!emptyUnassigned)
            t.task(unassigned, "U1");
        const NodeId alpha = t.group(NoNode, "Alpha", 1, true);
        t.task(alpha, "A1");
        t.task(alpha, "A2");
        t.task(t.group(alpha, "Alpha Sub", 2, false), "S1");
        const NodeId beta = t.group(NoNode, "Beta", 3, false);
        t.task(beta, "B1");
        t.task(t.group(beta, "Beta Sub", 5, true), "BS1");
        const NodeId gamma = t.group(NoNode, "Gamma", 4, true);
        t.task(gamma, "G1");
        t.task(gamma, "G2");
    } else {
        for (const char* title : {"T1", "T2", "T3"})
            t.task(NoNode, title);
    }
    ReportInput in = inputFor(t.done(), projectView);
    in.options.PrintWhat = printWhat;
    // An empty focus name stands for no selection.
    in.focused = focused.isEmpty() ? NoNode : t.byTitle(focused);
    int total = -1;
    // Records the total the report passes in. It must equal the number of printed lines.
    in.progress = [&total](int, int all) {
        total = all;
        return true;
    };
    RecordingSurface s;
    QCOMPARE(DrawTaskReport(s, in), ReportResult::Printed);
    // Titles are the texts drawn with a clip, which in a tree gives one entry per printed group or
    // task.
    QCOMPARE(s.clippedTitles(), printed);
    if (!printed.isEmpty())
        QCOMPARE(total, printed.size());
    // Even an empty report has its head, headings and foot.
    QCOMPARE(s.count("Vorrel Task List"), 1);
    QCOMPARE(s.count("Project/Task"), 1);
    // The foot's date stamp and page number are drawn on page 1 even when no task is printed.
    QCOMPARE(s.textsAtY(1, 1005).size(), 2);
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"
