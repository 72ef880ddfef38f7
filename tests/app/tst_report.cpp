// The printed task report: its layout read back from a recording page surface with simple
// metrics, and once a real two-page PDF read back with poppler's tools.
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

namespace {

struct Drawn {
    enum Kind { Text, Line, Symbol } kind = Text;
    int page = 0;
    ReportFont font;
    int x = 0, y = 0;
    QString text;
    QRect clip;
    QLine line;
    ReportSymbol symbol = ReportSymbol::Cross;
    QRect box;
};

// A page of 8.5 by 11 inches at 100 dots per inch. A character is as many dots wide as its point
// size, and a line twice as high, so every position can be worked out by hand.
class RecordingSurface : public PageSurface {
  public:
    int dpiX() const override { return 100; }
    int dpiY() const override { return 100; }
    int pageWidth() const override { return 850; }
    int pageHeight() const override { return 1100; }

    bool beginPage() override {
        if (refusePage == pages + 1)
            return false;
        ++pages;
        return true;
    }
    bool finish() override {
        finished = true;
        return !refuseFinish;
    }
    void abort() override { aborted = true; }

    void setFont(const ReportFont& f) override { font = f; }
    int textWidth(const QString& text) const override { return int(text.size()) * font.pointSize; }
    int textHeight(const QString&) const override { return 2 * font.pointSize; }
    void drawText(int x, int y, const QString& text, const QRect& clip) override {
        Drawn d;
        d.kind = Drawn::Text;
        d.x = x;
        d.y = y;
        d.text = text;
        d.clip = clip;
        record(d);
    }
    void drawLine(int x1, int y1, int x2, int y2) override {
        Drawn d;
        d.kind = Drawn::Line;
        d.line = QLine(x1, y1, x2, y2);
        record(d);
    }
    void drawSymbol(ReportSymbol symbol, const QRect& box, const QRect& clip) override {
        Drawn d;
        d.kind = Drawn::Symbol;
        d.symbol = symbol;
        d.box = box;
        d.clip = clip;
        record(d);
    }

    QList<Drawn> of(Drawn::Kind kind, int page = 0) const {
        QList<Drawn> out;
        for (const Drawn& d : drawn)
            if (d.kind == kind && (page == 0 || d.page == page))
                out << d;
        return out;
    }
    // The first text drawn that reads exactly so; the test fails when there is none.
    Drawn text(const QString& s) const {
        for (const Drawn& d : drawn)
            if (d.kind == Drawn::Text && d.text == s)
                return d;
        qWarning() << "never drawn:" << s;
        return Drawn{Drawn::Text, -1};
    }
    int count(const QString& s) const {
        int n = 0;
        for (const Drawn& d : drawn)
            n += d.kind == Drawn::Text && d.text == s;
        return n;
    }
    QList<Drawn> textsAtY(int page, int y) const {
        QList<Drawn> out;
        for (const Drawn& d : of(Drawn::Text, page))
            if (d.y == y)
                out << d;
        return out;
    }
    // Titles of node lines (and link lines): 10-point texts with a clip box.
    QStringList clippedTitles() const {
        QStringList out;
        for (const Drawn& d : of(Drawn::Text))
            if (!d.clip.isNull() && d.font == ReportFont{10, false})
                out << d.text;
        return out;
    }

    int refusePage = 0;
    bool refuseFinish = false; // the device cannot complete the document
    int pages = 0;
    bool finished = false;
    bool aborted = false;
    ReportFont font;
    std::vector<Drawn> drawn;

  private:
    void record(Drawn d) {
        d.page = pages;
        d.font = font;
        drawn.push_back(d);
    }
};

// The tree's columns in design order with the design widths, each at its own position.
std::vector<ReportScreenColumn> designColumns() {
    std::vector<ReportScreenColumn> columns;
    for (int i = 0; i < 8; ++i)
        columns.push_back({i, i == 0 ? 100 : 50, i, true});
    return columns;
}

class Tree {
  public:
    Tree() : store(8) {}
    NodeId group(NodeId parent, const QString& title, qint32 project, bool expanded) {
        const NodeId n = store.addChild(parent);
        TaskNodeData& r = store.record(n);
        r.ID = -1;
        r.Title = title;
        r.Project = project;
        r.setProjectParent(-1);
        pendingExpanded.push_back({n, expanded});
        return n;
    }
    NodeId task(NodeId parent, const QString& title, qint16 status = 1) {
        const NodeId n = store.addChild(parent);
        TaskNodeData& r = store.record(n);
        r.ID = ++lastId;
        r.Title = title;
        r.Status = status;
        r.Priority = 5;
        r.Project = -1;
        r.AssignedTo = -1;
        return n;
    }
    NodeId byTitle(const QString& title) const {
        for (NodeId n = store.firstNode(); n != NoNode; n = store.nextNode(n))
            if (store.record(n).Title == title)
                return n;
        return NoNode;
    }
    // Expansion is set once the children are there, as the task list load does.
    const TaskTreeStore& done() {
        for (auto [node, expanded] : pendingExpanded)
            store.setExpanded(node, expanded);
        return store;
    }

    TaskTreeStore store;
    qint64 lastId = 0;
    std::vector<std::pair<NodeId, bool>> pendingExpanded;
};

const QLocale British(QLocale::English, QLocale::UnitedKingdom);

ReportInput inputFor(const TaskTreeStore& tree, bool projectView = false) {
    ReportInput in;
    in.tree = &tree;
    in.projectView = projectView;
    in.columns = designColumns();
    in.locale = British;
    return in;
}

// Runs a program and returns what it printed; empty when it could not run.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestReport : public QObject {
    Q_OBJECT

    // Every case runs at the same moment.
    TestEnvironment m_moment;

  private slots:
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
    void extraLines_data();
    void extraLines();
    void extraLinesFollowTheBoxes();
    void cancelAndRefusal();
    void pdfReport();
    void cancelledPdfLeavesNoFile_data();
    void cancelledPdfLeavesNoFile();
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

    auto reordered = designColumns();
    reordered[6].position = 1; // "Due" dragged next to the titles
    for (int i = 1; i < 6; ++i)
        reordered[size_t(i)].position = i + 1;
    QTest::newRow("Due moved to second place")
        << reordered << QStringList{"Project/Task",     "Due",    "Priority", "Working", "Assigned To",
                                    "Est. Compl. Date", "Project"}
        << QList<int>{100, 262, 343, 424, 505, 586, 667} << QList<int>{150, 69, 69, 69, 69, 69, 69};

    auto widened = designColumns();
    widened[4].width = 150; // 500 pixels in all: scale 1.3
    QTest::newRow("Assigned To widened")
        << widened << QStringList{"Project/Task",     "Priority", "Working", "Assigned To",
                                  "Est. Compl. Date", "Due",      "Project"}
        << QList<int>{100, 230, 295, 360, 555, 620, 685} << QList<int>{118, 53, 53, 183, 53, 53, 53};

    auto projectView = designColumns();
    projectView[1].position = 0; // "Status" first: still not printed
    projectView[0].position = 1;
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
    QCOMPARE(DrawTaskReport(s, inputFor(t.done(), true)), ReportResult::Printed);

    // The group line: its title alone, cut at the first column's end.
    const QList<Drawn> groupLine = s.textsAtY(1, 130);
    QCOMPARE(groupLine.size(), 1);
    QCOMPARE(groupLine[0].x, 100);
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
        QCOMPARE(statusSymbols[0].box, QRect(120, y, 20, 20));
        QCOMPARE(statusSymbols[0].clip, QRect(100, y, 150, 20));
    }
    QCOMPARE(workingSymbols.size(), working ? 1 : 0);
    if (working) {
        QCOMPARE(workingSymbols[0].symbol, ReportSymbol::TickedBox);
        QCOMPARE(workingSymbols[0].box, QRect(343, y, 20, 20));
        QVERIFY(workingSymbols[0].clip.isNull());
    }

    const Drawn title = s.text(longTitle);
    QCOMPARE(title.y, y);
    QCOMPARE(title.x, 140); // after the width of "WW"
    QCOMPARE(title.clip, QRect(140, y, 110, 20));

    // The other columns are drawn whole, running into their neighbours; no estimated date.
    QMap<int, QString> others;
    for (const Drawn& d : s.textsAtY(1, y))
        if (d.text != longTitle) {
            QVERIFY2(d.clip.isNull(), qPrintable(d.text));
            others.insert(d.x, d.text);
        }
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
    QCOMPARE(s.pages, 2);
    QVERIFY(s.finished);
    QVERIFY(!s.aborted);

    // Title and subtitle on the first page only.
    QCOMPARE(s.count("Vorrel Task List"), 1);
    const Drawn title = s.text("Vorrel Task List");
    QCOMPARE(title.page, 1);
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
    QTest::addColumn<int>("printWhat");
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QStringList>("printed");

    const QStringList all{"Unassigned Tasks", "U1",  "Alpha", "A1", "A2", "Alpha Sub", "S1", "Beta", "B1",
                          "Beta Sub",         "BS1", "Gamma", "G1", "G2"};
    QTest::newRow("entire view") << true << false << 0 << "" << all;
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
    in.focused = focused.isEmpty() ? NoNode : t.byTitle(focused);
    int total = -1;
    in.progress = [&total](int, int all) {
        total = all;
        return true;
    };
    RecordingSurface s;
    QCOMPARE(DrawTaskReport(s, in), ReportResult::Printed);
    QCOMPARE(s.clippedTitles(), printed);
    if (!printed.isEmpty())
        QCOMPARE(total, printed.size());
    // Even an empty report has its head, headings and foot.
    QCOMPARE(s.count("Vorrel Task List"), 1);
    QCOMPARE(s.count("Project/Task"), 1);
    QCOMPARE(s.textsAtY(1, 1005).size(), 2);
}

void TestReport::extraLines_data() {
    QTest::addColumn<int>("firstScreenWidth");
    QTest::addColumn<int>("descriptionX");
    QTest::addColumn<int>("predecessorLabelX");
    QTest::addColumn<int>("successorLabelX");

    // First column 100..250: the labels would start left of two inches, so they start there.
    QTest::newRow("narrow first column") << 100 << 150 << 200 << 200;
    // First column 100..521 (433 dots less the gap): labels end 3 and 2 blanks before its end.
    QTest::newRow("wide first column") << 600 << 421 << 361 << 381;
}

void TestReport::extraLines() {
    QFETCH(int, firstScreenWidth);
    QFETCH(int, descriptionX);
    QFETCH(int, predecessorLabelX);
    QFETCH(int, successorLabelX);

    Tree t;
    t.task(NoNode, "Before");
    const NodeId task = t.task(NoNode, "Write the manual");
    t.task(NoNode, "After");
    ReportInput in = inputFor(t.done());
    in.columns[0].width = firstScreenWidth;
    in.options = {QString(), 2, true, true, true, true};
    in.focused = task;
    QList<qint64> asked;
    ReportOptions wantedSeen;
    in.extras = [&](const TaskNodeData& node, const ReportOptions& wanted) {
        asked << node.ID;
        wantedSeen = wanted;
        ReportTaskExtras e;
        e.found = true;
        e.Description = "First line\r\nSecond\rThird\nFourth\r\n";
        e.predecessors = {{2, "Design the form", "Ann"},
                          {1, "A very long predecessor title that runs far past three inches", "Bob"}};
        e.successors = {{3, "Ship it", "Cy"}};
        e.history = {{"01/03/2024 10:00", "Changed", "Ann", "Reworded"},
                     {"28/02/2024 09:15", "Added", "Bob", ""}};
        return e;
    };
    RecordingSurface s;
    QCOMPARE(DrawTaskReport(s, in), ReportResult::Printed);
    QCOMPARE(asked, QList<qint64>{2});
    QVERIFY(wantedSeen.PrintDescription && wantedSeen.PrintPredecessors && wantedSeen.PrintSuccessors &&
            wantedSeen.PrintHistory);
    QCOMPARE(s.clippedTitles().first(), QStringLiteral("Write the manual"));
    QCOMPARE(s.text("Write the manual").y, 130);

    // Four description lines in 8 point, 17 dots apart, then one blank 8-point line.
    int y = 156;
    for (const char* line : {"First line", "Second", "Third", "Fourth"}) {
        const Drawn d = s.text(line);
        QCOMPARE(QPoint(d.x, d.y), QPoint(descriptionX, y));
        QCOMPARE(d.font, (ReportFont{8, false}));
        y += 17;
    }
    y += 16;
    QCOMPARE(y, 240);

    // Label, then per entry: status symbol, title cut three inches on, assignee after it; 22 dots a line.
    struct Entry {
        const char* title;
        const char* name;
        ReportSymbol symbol;
    };
    auto checkBlock = [&](const char* label, int labelX, std::initializer_list<Entry> entries) {
        const Drawn l = s.text(label);
        QCOMPARE(QPoint(l.x, l.y), QPoint(labelX, y));
        QCOMPARE(l.font, (ReportFont{10, false}));
        const int entryX = labelX + 10 * int(strlen(label));
        for (const Entry& e : entries) {
            const auto symbols = s.of(Drawn::Symbol);
            QVERIFY(std::any_of(symbols.begin(), symbols.end(), [&](const Drawn& d) {
                return d.symbol == e.symbol && d.box == QRect(entryX, y, 20, 20) && d.clip.isNull();
            }));
            const Drawn title = s.text(e.title);
            QCOMPARE(QPoint(title.x, title.y), QPoint(entryX + 20, y));
            QCOMPARE(title.clip, QRect(entryX + 20, y, 300, 20));
            const Drawn name = s.text(e.name);
            QCOMPARE(QPoint(name.x, name.y), QPoint(entryX + 320, y));
            y += 22;
        }
    };
    checkBlock(
        "Predecessors:  ", predecessorLabelX,
        {{"Design the form", "Ann", ReportSymbol::TickedBox},
         {"A very long predecessor title that runs far past three inches", "Bob", ReportSymbol::EmptyBox}});
    checkBlock("Successors:  ", successorLabelX, {{"Ship it", "Cy", ReportSymbol::RaisedHand}});

    // History at three inches, newest first as given, fields joined by blanks.
    const Drawn first = s.text("01/03/2024 10:00 Changed Ann Reworded");
    QCOMPARE(QPoint(first.x, first.y), QPoint(300, y));
    const Drawn second = s.text("28/02/2024 09:15 Added Bob ");
    QCOMPARE(QPoint(second.x, second.y), QPoint(300, y + 22));
    QCOMPARE(s.clippedTitles().size(), 4); // the task and three link titles: nothing else of the tree
}

void TestReport::extraLinesFollowTheBoxes() {
    Tree t;
    const NodeId project = t.group(NoNode, "Alpha", 1, true);
    t.task(project, "Known");
    t.task(project, "Missing");
    t.task(project, "Last");
    ReportInput in = inputFor(t.done(), true);
    in.options.PrintSuccessors = true;
    in.options.PrintHistory = true;
    QStringList asked;
    in.extras = [&](const TaskNodeData& node, const ReportOptions&) {
        asked << node.Title;
        ReportTaskExtras e;
        e.found = node.Title != "Missing";
        e.Description = "a description";
        e.predecessors = {{1, "Earlier", "Ann"}};
        e.successors = {{1, "Later", "Bob"}};
        e.history = {{"01/03/2024", "Added", "Ann", node.Title}};
        return e;
    };
    RecordingSurface s;
    QCOMPARE(DrawTaskReport(s, in), ReportResult::Printed);
    // Asked for tasks only, never for the project.
    QCOMPARE(asked, (QStringList{"Known", "Missing", "Last"}));
    // Only the ticked kinds, and nothing for a task that was not found.
    QCOMPARE(s.count("a description"), 0);
    QCOMPARE(s.count("Predecessors:  "), 0);
    QCOMPARE(s.count("Earlier"), 0);
    QCOMPARE(s.count("Successors:  "), 2);
    QCOMPARE(s.count("01/03/2024 Added Ann Known"), 1);
    QCOMPARE(s.count("01/03/2024 Added Ann Missing"), 0);
    // "Missing" is followed directly by the next node line.
    QCOMPARE(s.text("Last").y, s.text("Missing").y + 26);
    QCOMPARE(s.text("Successors:  ").y, s.text("Known").y + 26);

    // With no box ticked nobody is asked.
    asked.clear();
    in.options = ReportOptions();
    RecordingSurface plain;
    QCOMPARE(DrawTaskReport(plain, in), ReportResult::Printed);
    QVERIFY(asked.isEmpty());
}

void TestReport::cancelAndRefusal() {
    Tree t;
    for (int i = 1; i <= 50; ++i)
        t.task(NoNode, QStringLiteral("Task %1").arg(i));
    const TaskTreeStore& tree = t.done();

    ReportInput in = inputFor(tree);
    QList<int> totals;
    in.progress = [&totals](int done, int total) {
        totals << total;
        return done < 3;
    };
    RecordingSurface cancelled;
    QCOMPARE(DrawTaskReport(cancelled, in), ReportResult::Cancelled);
    QVERIFY(cancelled.aborted);
    QVERIFY(!cancelled.finished);
    QCOMPARE(cancelled.clippedTitles(), (QStringList{"Task 1", "Task 2", "Task 3"}));
    QCOMPARE(totals, (QList<int>{50, 50, 50, 50}));

    // A printer that refuses the second page: the report stops and what was begun is dropped.
    in.progress = nullptr;
    RecordingSurface refusing;
    refusing.refusePage = 2;
    QCOMPARE(DrawTaskReport(refusing, in), ReportResult::Failed);
    QVERIFY(refusing.aborted);
    QVERIFY(!refusing.finished);
    QCOMPARE(refusing.pages, 1);

    // A document drawn whole that the device cannot complete was not printed.
    RecordingSurface unfinished;
    unfinished.refuseFinish = true;
    QCOMPARE(DrawTaskReport(unfinished, in), ReportResult::Failed);
    QVERIFY(unfinished.finished);
    QCOMPARE(unfinished.pages, 2);
}

void TestReport::pdfReport() {
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QSKIP("pdftotext is not installed (scripts/install-deps.sh installs poppler-utils)");

    Tree t;
    const NodeId unassigned = t.group(NoNode, "Unassigned Tasks", -1, false);
    t.task(unassigned, "Water the office plants");
    const NodeId web = t.group(NoNode, "Website relaunch", 1, true);
    const char* const titles[] = {"Collect requirements", "Draft the sitemap", "Choose a content system",
                                  "Write the style guide", "Order photographs"};
    for (int i = 0; i < 24; ++i) {
        TaskNodeData& r =
            t.store.record(t.task(web, QStringLiteral("%1 %2").arg(titles[i % 5]).arg(i + 1), qint16(i % 4)));
        r.Priority = qint16(1 + i % 10);
        r.Working = i % 3 == 0;
        r.AssignedName = i % 2 ? QStringLiteral("Ann Example") : QStringLiteral("Bob Sample");
        r.Project = 1;
        r.ProjectTitle = QStringLiteral("Website relaunch");
        r.Due = i % 4 ? engine::toDateTimeNumber(QDate(2024, 4, 1 + i)) : 0;
        r.EstComplDate = i % 5 ? engine::toDateTimeNumber(QDate(2024, 3, 10 + i)) : 0;
    }
    const NodeId sub = t.group(web, "Hosting", 2, true);
    t.task(sub, "This title is far too long to fit into the first column of the printed report", 1);
    for (int i = 0; i < 30; ++i)
        t.task(sub, QStringLiteral("Server task %1").arg(i + 1), qint16(1 + i % 2));
    ReportInput in = inputFor(t.done(), true);
    in.columns[7].visible = false; // as the Project View shows it
    in.options.Subtitle = QStringLiteral("Weekly status for the team");
    in.options.PrintDescription = true;
    in.options.PrintPredecessors = true;
    in.extras = [](const TaskNodeData& node, const ReportOptions&) {
        ReportTaskExtras e;
        e.found = true;
        if (node.Title == "Draft the sitemap 2") {
            e.Description = "Pages for products, support and the company.\r\nKeep it flat.";
            e.predecessors = {{2, "Collect requirements 1", "Bob Sample"}};
        }
        return e;
    };

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pdf = dir.filePath("report.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageMargins(QMarginsF(0.25, 0.25, 0.25, 0.25), QPageLayout::Inch);
    QCOMPARE(PrintTaskReport(printer, in, nullptr), ReportResult::Printed);
    if (const QByteArray keep = qgetenv("VORREL_KEEP_REPORT_PDF"); !keep.isEmpty()) {
        QFile::remove(QString::fromLocal8Bit(keep));
        QFile::copy(pdf, QString::fromLocal8Bit(keep));
    }

    const QString text = run(pdftotext, {"-layout", pdf, "-"});
    QVERIFY(!text.isEmpty());
    QStringList pages = text.split(QLatin1Char('\f'));
    if (pages.last().trimmed().isEmpty())
        pages.removeLast();
    QCOMPARE(pages.size(), 2);
    const QString& one = pages[0];
    const QString& two = pages[1];
    for (const char* s :
         {"Vorrel Task List", "Weekly status for the team", "Website relaunch", "Collect requirements 1",
          "Ann Example", "Keep it flat.", "Predecessors:", "05/03/2024 14:30:07"})
        QVERIFY2(one.contains(QLatin1String(s)), s);
    QVERIFY(!two.contains("Vorrel Task List"));
    QVERIFY(!two.contains("Weekly status"));
    for (const QString& page : {one, two})
        for (const char* caption : {"Project/Task", "Priority", "Working", "Assigned To", "Est. Compl. Date",
                                    "Due", "05/03/2024 14:30:07"})
            QVERIFY2(page.contains(QLatin1String(caption)), caption);
    // No "Status" heading, and the hidden "Project" column is not printed.
    QVERIFY(!one.contains("Status "));
    QVERIFY(!one.contains(QRegularExpression("\\bProject\\s*\\n")));
    QVERIFY(two.contains("Server task 30"));
    // The foot's last word is the page number.
    QVERIFY(QRegularExpression("05/03/2024 14:30:07[^\\n]*\\s1\\s*$").match(one).hasMatch());
    QVERIFY(QRegularExpression("05/03/2024 14:30:07[^\\n]*\\s2\\s*$").match(two).hasMatch());

    // The text face is Arial or its metric twin, embedded.
    const QString fonts = run(QStandardPaths::findExecutable("pdffonts"), {pdf});
    QVERIFY2(fonts.contains("LiberationSans") || fonts.contains("Arial"), qPrintable(fonts));
}

// A cancelled report leaves the PDF file's place as it was: no file where there was none, and the
// old report where there was one.
void TestReport::cancelledPdfLeavesNoFile_data() {
    QTest::addColumn<QByteArray>("old"); // empty: no file there
    QTest::newRow("no file before") << QByteArray();
    QTest::newRow("an older report") << QByteArray("%PDF-1.4 the report of last week");
}

void TestReport::cancelledPdfLeavesNoFile() {
    QFETCH(QByteArray, old);
    Tree t;
    for (int i = 1; i <= 80; ++i)
        t.task(NoNode, QStringLiteral("Task %1").arg(i));
    ReportInput in = inputFor(t.done());
    in.progress = [](int done, int) { return done < 60; };
    QTemporaryDir dir;
    const QString pdf = dir.filePath("cancelled.pdf");
    if (!old.isEmpty()) {
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), old.size());
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    {
        PrinterSurface surface(printer);
        QCOMPARE(DrawTaskReport(surface, in), ReportResult::Cancelled);
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             old.isEmpty() ? QStringList{} : QStringList{"cancelled.pdf"});
    if (!old.isEmpty()) {
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), old);
    }
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"
