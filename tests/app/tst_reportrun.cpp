// The printed task report: the description and link lines under a task and where they start,
// a run cancelled or refused, and once a real two-page PDF read back with poppler's tools.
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

class TestReportRun : public QObject {
    Q_OBJECT

    // Every case runs at the same moment.
    TestEnvironment m_moment;

  private slots:
    void initTestCase() { m_moment.pinClock(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 7))); }

    void extraLines_data();
    void extraLines();
    void extraLinesFollowTheBoxes();
    void cancelAndRefusal();
    void pdfReport();
    void cancelledPdfLeavesNoFile_data();
    void cancelledPdfLeavesNoFile();
};

void TestReportRun::extraLines_data() {
    QTest::addColumn<int>("firstScreenWidth");
    QTest::addColumn<int>("descriptionX");
    QTest::addColumn<int>("predecessorLabelX");
    QTest::addColumn<int>("successorLabelX");

    // First column 100..250: the labels would start left of two inches, so they start there.
    QTest::newRow("narrow first column") << 100 << 150 << 200 << 200;
    // First column 100..521 (433 dots less the gap): labels end 3 and 2 blanks before its end.
    QTest::newRow("wide first column") << 600 << 421 << 361 << 381;
}

void TestReportRun::extraLines() {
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
    // All four extra kinds are switched on. The four booleans map to the four Print fields, as the
    // check on wantedSeen below shows.
    in.options = {QString(), 2, true, true, true, true};
    in.focused = task;
    QList<qint64> asked;
    ReportOptions wantedSeen;
    in.extras = [&](const TaskNodeData& node, const ReportOptions& wanted) {
        asked << node.ID;
        wantedSeen = wanted;
        ReportTaskExtras e;
        e.found = true;
        // The line breaks are CRLF, CR alone and LF alone; each ends a line, giving the four lines
        // checked below.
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
    // Only one task is asked for its extras, the focused one, although the tree holds three.
    QCOMPARE(asked, QList<qint64>{2});
    QVERIFY(wantedSeen.PrintDescription && wantedSeen.PrintPredecessors && wantedSeen.PrintSuccessors &&
            wantedSeen.PrintHistory);
    QCOMPARE(s.clippedTitles().first(), QStringLiteral("Write the manual"));
    // The task line sits at 130, and the description starts 26 dots lower, at 156, the same 26
    // that separates node lines in extraLinesFollowTheBoxes.
    QCOMPARE(s.text("Write the manual").y, 130);

    // Four description lines in 8 point, 17 dots apart, then one blank 8-point line.
    int y = 156;
    for (const char* line : {"First line", "Second", "Third", "Fourth"}) {
        const Drawn d = s.text(line);
        QCOMPARE(QPoint(d.x, d.y), QPoint(descriptionX, y));
        QCOMPARE(d.font, (ReportFont{8, false}));
        y += 17;
    }
    // After the loop y is 224 (156 + 4 × 17); the blank 8-point line adds 16, so the link blocks
    // start at 240.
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
        // The entry's x follows the label at 10 dots per character. Example: "Predecessors:  " at
        // 361 gives 511.
        const int entryX = labelX + 10 * int(strlen(label));
        for (const Entry& e : entries) {
            const auto symbols = s.of(Drawn::Symbol);
            QVERIFY(std::any_of(symbols.begin(), symbols.end(), [&](const Drawn& d) {
                // The symbol is a 20 × 20 box at the entry's start and is not clipped. The status
                // maps to it as shown by the entries passed in: 2 gives a ticked box, 1 an empty
                // one, 3 a raised hand.
                return d.symbol == e.symbol && d.box == QRect(entryX, y, 20, 20) && d.clip.isNull();
            }));
            const Drawn title = s.text(e.title);
            QCOMPARE(QPoint(title.x, title.y), QPoint(entryX + 20, y));
            // The title is clipped to 300 dots, so the long predecessor title cannot run into the
            // name, which starts at entryX + 320.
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
    // History lines start at x = 300 whatever the first column's width, and sit 22 dots apart,
    // like the link entries.
    QCOMPARE(QPoint(first.x, first.y), QPoint(300, y));
    const Drawn second = s.text("28/02/2024 09:15 Added Bob ");
    QCOMPARE(QPoint(second.x, second.y), QPoint(300, y + 22));
    QCOMPARE(s.clippedTitles().size(), 4); // the task and three link titles: nothing else of the tree
}

void TestReportRun::extraLinesFollowTheBoxes() {
    Tree t;
    const NodeId project = t.group(NoNode, "Alpha", 1, true);
    t.task(project, "Known");
    t.task(project, "Missing");
    t.task(project, "Last");
    ReportInput in = inputFor(t.done(), true);
    // inputFor(..., true) leaves description and predecessors off, as the zero counts below show;
    // only successors and history are ticked here.
    in.options.PrintSuccessors = true;
    in.options.PrintHistory = true;
    QStringList asked;
    in.extras = [&](const TaskNodeData& node, const ReportOptions&) {
        asked << node.Title;
        ReportTaskExtras e;
        // "Missing" stands for a task whose extras were not found. Its callback still fills every
        // list, so anything drawn for it would come from ignoring found.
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
    // Two successor labels, one each for "Known" and "Last", and none for "Missing".
    QCOMPARE(s.count("Successors:  "), 2);
    QCOMPARE(s.count("01/03/2024 Added Ann Known"), 1);
    QCOMPARE(s.count("01/03/2024 Added Ann Missing"), 0);
    // "Missing" is followed directly by the next node line.
    QCOMPARE(s.text("Last").y, s.text("Missing").y + 26);
    // With description and predecessors off, the successors' label follows its task line directly,
    // one node line (26 dots) lower.
    QCOMPARE(s.text("Successors:  ").y, s.text("Known").y + 26);

    // With no box ticked nobody is asked.
    asked.clear();
    // The default ReportOptions ticks no box, so the callback must not run at all.
    in.options = ReportOptions();
    RecordingSurface plain;
    QCOMPARE(DrawTaskReport(plain, in), ReportResult::Printed);
    QVERIFY(asked.isEmpty());
}

void TestReportRun::cancelAndRefusal() {
    Tree t;
    for (int i = 1; i <= 50; ++i)
        t.task(NoNode, QStringLiteral("Task %1").arg(i));
    const TaskTreeStore& tree = t.done();

    ReportInput in = inputFor(tree);
    QList<int> totals;
    in.progress = [&totals](int done, int total) {
        totals << total;
        // The callback returns false once done reaches 3. By then four calls were made, each with
        // the total of 50, and three tasks were drawn.
        return done < 3;
    };
    RecordingSurface cancelled;
    QCOMPARE(DrawTaskReport(cancelled, in), ReportResult::Cancelled);
    // A cancelled run aborts the surface and never finishes it, so no partial document is
    // completed.
    QVERIFY(cancelled.aborted);
    QVERIFY(!cancelled.finished);
    QCOMPARE(cancelled.clippedTitles(), (QStringList{"Task 1", "Task 2", "Task 3"}));
    QCOMPARE(totals, (QList<int>{50, 50, 50, 50}));

    // A printer that refuses the second page: the report stops and what was begun is dropped.
    in.progress = nullptr;
    RecordingSurface refusing;
    // The 50 tasks need two pages, so refusing page 2 fails after one page was begun.
    refusing.refusePage = 2;
    QCOMPARE(DrawTaskReport(refusing, in), ReportResult::Failed);
    QVERIFY(refusing.aborted);
    QVERIFY(!refusing.finished);
    QCOMPARE(refusing.pages, 1);

    // A document drawn whole that the device cannot complete was not printed.
    RecordingSurface unfinished;
    // Here every page is drawn, but the final finish reports failure, so the result is Failed even
    // though finished was called.
    unfinished.refuseFinish = true;
    QCOMPARE(DrawTaskReport(unfinished, in), ReportResult::Failed);
    QVERIFY(unfinished.finished);
    QCOMPARE(unfinished.pages, 2);
}

void TestReportRun::pdfReport() {
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // The test needs pdftotext to read the PDF back, so it is skipped rather than failed where
    // that tool is missing.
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
        // Every fourth task keeps Due at 0, and every fifth keeps EstComplDate at 0, so the report
        // mixes rows with and without dates.
        r.Due = i % 4 ? engine::toDateTimeNumber(QDate(2024, 4, 1 + i)) : 0;
        r.EstComplDate = i % 5 ? engine::toDateTimeNumber(QDate(2024, 3, 10 + i)) : 0;
    }
    const NodeId sub = t.group(web, "Hosting", 2, true);
    t.task(sub, "This title is far too long to fit into the first column of the printed report", 1);
    // These 30 tasks push the report onto a second page; "Server task 30" is expected there.
    for (int i = 0; i < 30; ++i)
        t.task(sub, QStringLiteral("Server task %1").arg(i + 1), qint16(1 + i % 2));
    ReportInput in = inputFor(t.done(), true);
    // The test below checks that the "Project" caption of this hidden column is not printed.
    in.columns[7].visible = false; // as the Project View shows it
    in.options.Subtitle = QStringLiteral("Weekly status for the team");
    in.options.PrintDescription = true;
    in.options.PrintPredecessors = true;
    // Only "Draft the sitemap 2" gets a description and a predecessor, which page one must show as
    // "Keep it flat." and "Predecessors:".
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
        // QFile::copy does not overwrite an existing file, so any earlier copy at that path is
        // removed first.
        QFile::remove(QString::fromLocal8Bit(keep));
        QFile::copy(pdf, QString::fromLocal8Bit(keep));
    }

    // "-layout" keeps the columns side by side, and "-" sends the text to standard output. Pages
    // are separated by form feeds.
    const QString text = run(pdftotext, {"-layout", pdf, "-"});
    QVERIFY(!text.isEmpty());
    QStringList pages = text.split(QLatin1Char('\f'));
    // A form feed after the last page leaves an empty piece at the end, which is dropped before
    // the pages are counted.
    if (pages.last().trimmed().isEmpty())
        pages.removeLast();
    QCOMPARE(pages.size(), 2);
    const QString& one = pages[0];
    const QString& two = pages[1];
    // The time stamp is the moment pinned in initTestCase.
    for (const char* s :
         {"Vorrel Task List", "Weekly status for the team", "Website relaunch", "Collect requirements 1",
          "Ann Example", "Keep it flat.", "Predecessors:", "05/03/2024 14:30:07"})
        QVERIFY2(one.contains(QLatin1String(s)), s);
    // The title and subtitle are printed on the first page only.
    QVERIFY(!two.contains("Vorrel Task List"));
    QVERIFY(!two.contains("Weekly status"));
    // Column captions and the time stamp are repeated on every page.
    for (const QString& page : {one, two})
        for (const char* caption : {"Project/Task", "Priority", "Working", "Assigned To", "Est. Compl. Date",
                                    "Due", "05/03/2024 14:30:07"})
            QVERIFY2(page.contains(QLatin1String(caption)), caption);
    // No "Status" heading, and the hidden "Project" column is not printed.
    QVERIFY(!one.contains("Status "));
    // "Project" alone at a line's end is the hidden column's caption; "Project/Task" does not
    // match because the slash follows the word.
    QVERIFY(!one.contains(QRegularExpression("\\bProject\\s*\\n")));
    QVERIFY(two.contains("Server task 30"));
    // The foot's last word is the page number.
    QVERIFY(QRegularExpression("05/03/2024 14:30:07[^\\n]*\\s1\\s*$").match(one).hasMatch());
    QVERIFY(QRegularExpression("05/03/2024 14:30:07[^\\n]*\\s2\\s*$").match(two).hasMatch());

    // The text face is Arial or its metric twin, embedded.
    const QString fonts = run(QStandardPaths::findExecutable("pdffonts"), {pdf});
    // pdffonts lists the fonts in the file; the list is shown on failure to tell which face was
    // used.
    QVERIFY2(fonts.contains("LiberationSans") || fonts.contains("Arial"), qPrintable(fonts));
}

// A cancelled report leaves the PDF file's place as it was: no file where there was none, and the
// old report where there was one.
void TestReportRun::cancelledPdfLeavesNoFile_data() {
    QTest::addColumn<QByteArray>("old"); // empty: no file there
    QTest::newRow("no file before") << QByteArray();
    QTest::newRow("an older report") << QByteArray("%PDF-1.4 the report of last week");
}

void TestReportRun::cancelledPdfLeavesNoFile() {
    QFETCH(QByteArray, old);
    Tree t;
    // Eighty tasks run past the point where the callback stops the report.
    for (int i = 1; i <= 80; ++i)
        t.task(NoNode, QStringLiteral("Task %1").arg(i));
    ReportInput in = inputFor(t.done());
    // The callback stops the report once 60 tasks are done, part way through the document.
    in.progress = [](int done, int) { return done < 60; };
    QTemporaryDir dir;
    const QString pdf = dir.filePath("cancelled.pdf");
    // With an old report, its bytes are written first so the test can check they survive the
    // cancelled run.
    if (!old.isEmpty()) {
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), old.size());
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    {
        // The surface lives in its own block so it is destroyed before the folder is inspected.
        PrinterSurface surface(printer);
        QCOMPARE(DrawTaskReport(surface, in), ReportResult::Cancelled);
    }
    // Hidden files are listed too, so a hidden temporary file left in the folder would fail the
    // comparison.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             old.isEmpty() ? QStringList{} : QStringList{"cancelled.pdf"});
    if (!old.isEmpty()) {
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The old report must be byte for byte what was written before the run.
        QCOMPARE(file.readAll(), old);
    }
}

QTEST_MAIN(TestReportRun)
#include "tst_reportrun.moc"
