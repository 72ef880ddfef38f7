// "&Print..." driven as a user does: the print options dialog, its choices kept in the settings
// record, what the report is given to print, a printer picked when none is chosen, one real PDF
// and a PDF that cannot be written.
#include "app/PrintFixture.h"

#include <QtTest>

using namespace printfixture;

// This lets ReportOptions values be passed through a QTest data column.
Q_DECLARE_METATYPE(ReportOptions)

class TestPrintForm : public QObject {
    Q_OBJECT

  private slots:
    // The current printReport and printerSetup are kept here. Tests that replace printerSetup
    // themselves restore it from this pair when they finish.
    void initTestCase() { Seams::saved = {TPrintForm::printReport, TPrintForm::printerSetup}; }

    void dialog();
    void settings_data();
    void settings();
    void choicesPersistAndCancelReverts();
    void whatIsPrinted_data();
    void whatIsPrinted();
    void printerChosenWhenNone();
    void pdfThroughTheDialog();
    void unwritablePdfReported();
    void failedPdfKeepsTheOldFile_data();
    void failedPdfKeepsTheOldFile();
    void systemPrinterDialog();
    void printFromTheMainWindow();
};

void TestPrintForm::dialog() {
    // The dialog is shown with a PDF file already chosen, so the printer label has a known text to
    // compare.
    Session s;
    TPrintForm form(s.app);
    QTemporaryDir dir;
    choosePdf(form, dir.filePath("out.pdf"));
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(form.windowTitle(), QStringLiteral("Print Options"));
    QCOMPARE(form.Labelp->text(), QStringLiteral("Printer: "));
    QCOMPARE(form.PrinterLabel->text(),
             QStringLiteral("Print to File (PDF): ") + QDir::toNativeSeparators(dir.filePath("out.pdf")));
    QCOMPARE(form.Button1->text(), QStringLiteral("Change"));
    QCOMPARE(form.PrintWhatBox->title(), QStringLiteral("Print..."));
    QStringList choices;
    for (int i = 0; i < 3; ++i)
        choices << form.PrintWhat->button(i)->text();
    QCOMPARE(choices,
             (QStringList{"Entire Current View", "Expanded Projects Only", "Selected Project Only"}));
    // The first choice is checked when nothing has been chosen yet.
    QVERIFY(form.PrintWhat->button(0)->isChecked());
    // Two columns: the third choice beside the first, the second below it.
    const QRect first = form.PrintWhat->button(0)->geometry();
    QVERIFY(form.PrintWhat->button(1)->geometry().top() > first.top());
    QCOMPARE(form.PrintWhat->button(1)->geometry().left(), first.left());
    QVERIFY(form.PrintWhat->button(2)->geometry().left() > first.right());
    QCOMPARE(form.PrintWhat->button(2)->geometry().top(), first.top());
    QStringList boxes;
    for (QCheckBox* box :
         {form.PrintDescription, form.PrintHistory, form.PrintPredecessors, form.PrintSuccessors})
        boxes << box->text();
    QCOMPARE(boxes,
             (QStringList{"Print Description", "Print History", "Print Predecessors", "Print Successors"}));
    QCOMPARE(form.Button2->text(), QStringLiteral("Print"));
    // Print is the default button, so Return in any field prints. The later tests rely on this
    // when they press Return on the focus widget.
    QVERIFY(form.Button2->isDefault());
    QCOMPARE(form.Button3->text(), QStringLiteral("Cancel"));
    // The subtitle's label leads to it.
    QLabel* label = nullptr;
    // The Subtitle label is found through its buddy rather than by object name. Its mnemonic '&'
    // is stripped before the text is compared.
    for (QLabel* l : form.findChildren<QLabel*>())
        if (l->buddy() == form.Subtitle)
            label = l;
    QVERIFY(label);
    QCOMPARE(label->text().remove('&'), QStringLiteral("Subtitle"));
    // Setting this environment variable saves a picture of the dialog into that folder. Without
    // it, nothing is written.
    if (const QString dir = qEnvironmentVariable("VORREL_GRAB_DIR"); !dir.isEmpty())
        form.grab().save(dir + "/print.png");
    form.hide();
}

void TestPrintForm::settings_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<ReportOptions>("shown");
    QTest::addColumn<QString>("saved");

    // With nothing stored, every choice is off or 0. Saving then appends one line per key except
    // PrintSubtitle, which is not added while the subtitle is empty.
    QTest::newRow("missing keys") << QString() << ReportOptions{}
                                  << "PrintWhat=0\r\nPrintDescription=0\r\nPrintHistory=0\r\n"
                                     "PrintPredecessors=0\r\nPrintSuccessors=0\r\n";
    // Each key keeps its place and the unrelated Other line is kept. The subtitle is read up to
    // the end of its line, spaces and "=" included. -1, true and 1 all read as checked, and a
    // saved check is written as -1.
    QTest::newRow("all set, lines kept in place")
        << "PrintSuccessors=0\r\nOther=x\r\nPrintSubtitle=Weekly = "
           "team\r\nPrintWhat=2\r\nPrintDescription=-1\r\n"
           "PrintHistory=true\r\nPrintPredecessors=1\r\n"
        << ReportOptions{"Weekly = team", 2, true, true, true, false}
        << "PrintSuccessors=0\r\nOther=x\r\nPrintSubtitle=Weekly = "
           "team\r\nPrintWhat=2\r\nPrintDescription=-1\r\n"
           "PrintHistory=-1\r\nPrintPredecessors=-1\r\n";
    // A PrintWhat of 7 falls back to 0, and "maybe" and "FALSE" both read as unchecked. Keys not
    // yet present are appended after the existing lines, in the form's own order.
    QTest::newRow("values that do not parse")
        << "PrintWhat=7\r\nPrintHistory=maybe\r\nPrintSuccessors=FALSE\r\n"
        << ReportOptions{}
        << "PrintWhat=0\r\nPrintHistory=0\r\nPrintSuccessors=0\r\n"
           "PrintDescription=0\r\nPrintPredecessors=0\r\n";
}

void TestPrintForm::settings() {
    QFETCH(QString, stored);
    QFETCH(ReportOptions, shown);
    QFETCH(QString, saved);
    Session s;
    TPrintForm form(s.app);
    SettingsList list;
    list.setText(stored);
    // The options are restored and then saved into the same list, so the output shows how existing
    // lines are rewritten and missing ones added.
    form.restoreSettings(list);
    QCOMPARE(form.Subtitle->text(), shown.Subtitle);
    QCOMPARE(form.PrintWhat->checkedId(), shown.PrintWhat);
    QCOMPARE(form.PrintDescription->isChecked(), shown.PrintDescription);
    QCOMPARE(form.PrintHistory->isChecked(), shown.PrintHistory);
    QCOMPARE(form.PrintPredecessors->isChecked(), shown.PrintPredecessors);
    QCOMPARE(form.PrintSuccessors->isChecked(), shown.PrintSuccessors);
    form.saveSettings(list);
    QCOMPARE(list.text(), saved);
}

void TestPrintForm::choicesPersistAndCancelReverts() {
    Session s;
    // Seams replaces the report and printer-setup calls. The later checks read seams.printed (the
    // call count and what the report was given) and seams.setups.
    Seams seams;
    TaskView t;
    TPrintForm form(s.app);
    QTemporaryDir dir;
    choosePdf(form, dir.filePath("out.pdf"));
    // Both callbacks are left empty here; whatIsPrinted gives them bodies to check when they run.
    const TPrintForm::Source source{&t.store, t.view.get(), true, {}, {}};

    OnModal<TPrintForm> first([](TPrintForm& d) {
        clickMark(d.Subtitle);
        QTest::keyClicks(d.Subtitle, "For the board");
        clickMark(d.PrintWhat->button(1));
        clickMark(d.PrintHistory);
        // Return goes to the focused subtitle field and reaches the default Print button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    form.Print1Click(source);
    QVERIFY(first.ran);
    // Only the ticked History box is on. Description was never touched and stays unchecked.
    QCOMPARE(seams.printed.count, 1);
    QCOMPARE(seams.printed.input.options.Subtitle, QStringLiteral("For the board"));
    QCOMPARE(seams.printed.input.options.PrintWhat, 1);
    QVERIFY(seams.printed.input.options.PrintHistory);
    QVERIFY(!seams.printed.input.options.PrintDescription);

    // The next time the dialog shows the same choices; what is changed and then cancelled is
    // forgotten, and nothing prints.
    QString subtitleShown;
    OnModal<TPrintForm> second([&](TPrintForm& d) {
        subtitleShown = d.Subtitle->text();
        QVERIFY(d.PrintWhat->button(1)->isChecked());
        clickMark(d.Subtitle);
        QTest::keyClicks(d.Subtitle, " and more");
        clickMark(d.PrintWhat->button(2));
        clickMark(d.PrintDescription);
        // Esc cancels, so the edited subtitle and choices must be dropped rather than kept for the
        // next time.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    form.Print1Click(source);
    QVERIFY(second.ran);
    QCOMPARE(subtitleShown, QStringLiteral("For the board"));
    QCOMPARE(seams.printed.count, 1);
    SettingsList list;
    // The saved settings still carry the first, printed choices and none of the cancelled ones.
    form.saveSettings(list);
    QCOMPARE(list.text(),
             QStringLiteral("PrintSubtitle=For the board\r\nPrintWhat=1\r\nPrintDescription=0\r\n"
                            "PrintHistory=-1\r\nPrintPredecessors=0\r\nPrintSuccessors=0\r\n"));
}

void TestPrintForm::whatIsPrinted_data() {
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QStringList>("titles");
    // Selected Project Only, used on a task, prints just that task.
    QTest::newRow("Selected Project Only on a task") << 2 << "A2" << QStringList{"A2"};
    QTest::newRow("Selected Project Only on the last project")
        << 2 << "Gamma" << QStringList{"Gamma", "G1", "G2"};
    // The whole view prints every project with its tasks. The Unassigned Tasks group has no tasks
    // and is left out.
    QTest::newRow("Entire Current View, the empty Unassigned Tasks left out")
        << 0 << "G1" << QStringList{"Alpha", "A1", "A2", "Gamma", "G1", "G2"};
}

void TestPrintForm::whatIsPrinted() {
    QFETCH(int, choice);
    QFETCH(QString, focused);
    QFETCH(QStringList, titles);
    Session s;
    Seams seams;
    TaskView t;
    // The view must be shown and active before clickNode can focus a node with a real click.
    t.view->show();
    QVERIFY(QTest::qWaitForWindowActive(t.view.get()));
    // "Due" dragged to second place on screen.
    t.view->header()->moveSection(6, 1);
    clickNode(*t.view, t.byTitle(focused));
    QCOMPARE(t.view->focusedNode(), t.byTitle(focused));

    TPrintForm form(s.app);
    QTemporaryDir dir;
    choosePdf(form, dir.filePath("out.pdf"));
    QStringList steps;
    const TPrintForm::Source source{
        &t.store, t.view.get(), true,
        [&] {
            steps << "save edits";
            return true;
        },
        [&] { steps << QStringLiteral("panel shows %1").arg(seams.printed.count); }};
    OnModal<TPrintForm> dialog([&](TPrintForm& d) {
        clickMark(d.PrintWhat->button(choice));
        clickMark(d.PrintPredecessors);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    form.Print1Click(source);
    QVERIFY(dialog.ran);
    QCOMPARE(seams.printed.count, 1);
    const ReportInput& in = seams.printed.input;
    QCOMPARE(in.focused, t.byTitle(focused));
    // projectView is true because the Source was built with true.
    QVERIFY(in.projectView);
    QCOMPARE(seams.printed.titles(), titles);
    // The edit in progress is stored first, and the focused node's panel shown again after.
    QCOMPARE(steps, (QStringList{"save edits", "panel shows 1"}));

    // The columns as the screen has them.
    QStringList order;
    // The columns are laid out to read their order. It follows the header's visual order, with Due
    // second after the section was moved.
    for (const ReportColumn& c : ReportColumnLayout(in.columns, 850, 100))
        order << t.store.headerData(c.index, Qt::Horizontal).toString();
    QCOMPARE(order, (QStringList{"Project/Task", "Due", "Priority", "Working", "Assigned To",
                                 "Est. Compl. Date", "Project"}));
    // The extra lines come from the database.
    const ReportTaskExtras g1 = in.extras(t.store.record(t.byTitle("G1")), in.options);
    QVERIFY(g1.found);
    QCOMPARE(g1.predecessors.size(), size_t(1));
    QCOMPARE(g1.predecessors[0].Title, QStringLiteral("A1"));
    QCOMPARE(g1.predecessors[0].DisplayName, QStringLiteral("Bob B."));
}

void TestPrintForm::printerChosenWhenNone() {
    Session s;
    Seams seams;
    TaskView t;
    TPrintForm form(s.app);
    // As with no printer installed: a PDF without a file.
    choosePdf(form, QString());
    const TPrintForm::Source source{&t.store, t.view.get(), true, {}, {}};
    // The label shows "(none chosen)". Pressing Print then asks for a printer, since none has been
    // chosen yet.
    OnModal<TPrintForm> cancelled([](TPrintForm& d) {
        QCOMPARE(d.PrinterLabel->text(), QStringLiteral("(none chosen)"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    form.Print1Click(source);
    QVERIFY(cancelled.ran);
    // The printer dialog came up, and was cancelled: nothing printed.
    QCOMPARE(seams.setups, 1);
    QCOMPARE(seams.printed.count, 0);

    QTemporaryDir dir;
    // From here on the setup seam has a file to hand back. The next Print goes through setup once
    // more and then prints.
    seams.pdf = dir.filePath("chosen.pdf");
    OnModal<TPrintForm> chosen(
        [](TPrintForm& d) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); });
    form.Print1Click(source);
    QVERIFY(chosen.ran);
    QCOMPARE(seams.setups, 2);
    QCOMPARE(seams.printed.count, 1);

    // Once chosen, "Print" prints at once; "Change" asks again and the label follows.
    seams.pdf = dir.filePath("changed.pdf");
    // Change runs printer setup again, which makes three calls in all, and the label shows the new
    // file before Print is pressed.
    OnModal<TPrintForm> changed([&](TPrintForm& d) {
        clickMark(d.Button1);
        QCOMPARE(d.PrinterLabel->text(),
                 QStringLiteral("Print to File (PDF): ") + QDir::toNativeSeparators(seams.pdf));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    form.Print1Click(source);
    QVERIFY(changed.ran);
    QCOMPARE(seams.setups, 3);
    QCOMPARE(seams.printed.count, 2);
    // None of the three runs showed any message.
    QCOMPARE(s.folder.takeShown(), QStringList());
}

void TestPrintForm::pdfThroughTheDialog() {
    // The text of the real PDF is read back with pdftotext, so the test is skipped where that tool
    // is missing.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QSKIP("pdftotext is not installed (scripts/install-deps.sh installs poppler-utils)");
    Session s;
    TaskView t;
    QTemporaryDir dir;
    const QString pdf = dir.filePath("tasks.pdf");
    // In place of the system printer dialog, this replacement chooses a PDF file in the temporary
    // folder.
    TPrintForm::printerSetup = [&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    // The replaced printerSetup is put back when the test ends, even if it fails, so later tests
    // get the one saved at start-up.
    const auto restore = qScopeGuard([] { TPrintForm::printerSetup = Seams::saved.second; });
    TPrintForm form(s.app);
    // No file is chosen at first, so the dialog's Change button is what supplies the PDF.
    choosePdf(form, QString());
    OnModal<TPrintForm> dialog([](TPrintForm& d) {
        clickMark(d.Button1);
        clickMark(d.Subtitle);
        QTest::keyClicks(d.Subtitle, "Printed from the dialog");
        clickMark(d.PrintDescription);
        clickMark(d.PrintPredecessors);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    form.Print1Click({&t.store, t.view.get(), true, {}, {}});
    QVERIFY(dialog.ran);
    QCOMPARE(s.folder.takeShown(), QStringList());
    // "-layout" keeps the page layout, and "-" writes the text to standard output, which run
    // returns.
    const QString text = run(pdftotext, {"-layout", pdf, "-"});
    // The description lines are there because Print Description was ticked, and "Predecessors:"
    // because Print Predecessors was ticked.
    for (const char* expected : {"Vorrel Task List", "Printed from the dialog", "Gamma", "G2",
                                 "Call the printer man", "and ask for toner", "Predecessors:", "Bob B."})
        QVERIFY2(text.contains(QLatin1String(expected)), expected);
}

void TestPrintForm::unwritablePdfReported() {
    Session s;
    TaskView t;
    TPrintForm form(s.app);
    // The folder does not exist, so creating the PDF fails, and the message must carry the
    // system's reason.
    const QString pdf = QStringLiteral("/nonexistent-folder/tasks.pdf");
    choosePdf(form, pdf);
    int refreshed = 0;
    OnModal<TPrintForm> dialog(
        [](TPrintForm& d) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); });
    form.Print1Click({&t.store, t.view.get(), true, {}, [&] { ++refreshed; }});
    QVERIFY(dialog.ran);
    QCOMPARE(s.folder.takeShown(),
             QStringList{"The report could not be printed on Print to File (PDF): " +
                         QDir::toNativeSeparators(pdf) + ".\nNo such file or directory"});
    // The refresh callback runs even when printing fails.
    QCOMPARE(refreshed, 1);
}

// A report that fails part-way, for want of room or by an error of the database, is reported as
// not printed, and the PDF file it was to replace keeps its bytes; no temporary file stays behind.
void TestPrintForm::failedPdfKeepsTheOldFile_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("reason");
    // Each row names how the write fails and the reason the message must end with.
    QTest::newRow("file size limit") << "limit" << FileSizeLimit::error();
    QTest::newRow("full file system") << "full" << FullFileSystem::error();
    QTest::newRow("database error") << "database"
                                    << "no such table: Activity";
}

void TestPrintForm::failedPdfKeepsTheOldFile() {
    QFETCH(QString, failure);
    QFETCH(QString, reason);
    Session s;
    TaskView t;
    QTemporaryDir dir;
    const QString folder = dir.filePath("disk");
    QVERIFY(QDir().mkdir(folder));
    // The full file system is a small mount, which only root can create. Without it, that row is
    // skipped.
    std::unique_ptr<FullFileSystem> disk;
    if (failure == "full") {
        disk = std::make_unique<FullFileSystem>(folder, 4096);
        if (!disk->mounted())
            QSKIP("mounting a small file system needs root");
    }
    const QString pdf = QDir(folder).filePath("tasks.pdf");
    const QByteArray old = "%PDF-1.4 the report of last week";
    {
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), old.size());
    }
    // Hidden files are listed too, so a temporary file left behind by the print would show up in
    // the final comparison.
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    // The history is read only because Print History is ticked below. Dropping Activity makes that
    // read fail part-way through the report.
    if (failure == "database")
        execOn(s.folder, "DROP TABLE Activity"); // the history lines are read task by task

    TPrintForm form(s.app);
    choosePdf(form, pdf);
    int refreshed = 0;
    OnModal<TPrintForm> dialog([](TPrintForm& d) {
        clickMark(d.PrintHistory);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    {
        // The size limit is lifted as soon as printing returns, before the old file's bytes are
        // read back.
        std::unique_ptr<FileSizeLimit> limit;
        if (failure == "limit") {
            limit = std::make_unique<FileSizeLimit>(4096);
            QVERIFY(limit->set());
        }
        form.Print1Click({&t.store, t.view.get(), true, {}, [&] { ++refreshed; }});
    }
    QVERIFY(dialog.ran);
    const QStringList shown = s.folder.takeShown();
    // Exactly one message is expected: the printer's label followed by the reason for this row.
    QCOMPARE(shown.size(), 1);
    const QString notPrinted =
        "The report could not be printed on Print to File (PDF): " + QDir::toNativeSeparators(pdf) + ".\n";
    QCOMPARE(shown[0], notPrinted + reason);
    QCOMPARE(refreshed, 1);
    // The earlier PDF keeps its bytes, although the report was meant to replace it.
    QCOMPARE(fileBytes(pdf), old);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
}

void TestPrintForm::systemPrinterDialog() {
    Session s;
    TPrintForm form(s.app);
    QTemporaryDir dir;
    choosePdf(form, dir.filePath("kept.pdf"));
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    const QString before = form.PrinterLabel->text();
    QString title;
    // Seams is not set up in this test, so Change opens the real print dialog. Esc on it must
    // leave the label and the chosen output file as they were.
    OnModal<QPrintDialog> system([&](QPrintDialog& d) {
        title = d.windowTitle();
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    clickMark(form.Button1);
    QVERIFY(system.ran);
    QVERIFY(!title.isEmpty());
    QCOMPARE(form.PrinterLabel->text(), before);
    // Cancelling the system dialog must not alter the printer's chosen output file.
    QCOMPARE(form.printer().outputFileName(), dir.filePath("kept.pdf"));
    form.hide();
}

// "&Print..." chosen in the main window's "&File" menu: the options dialog answered as a user does,
// a PDF file chosen through "Change", and the report of the tree written into it.
void TestPrintForm::printFromTheMainWindow() {
    GuiFixture f;
    createDatabase(f);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("main.pdf");
    // This replaces printerSetup as in pdfThroughTheDialog, so "Change" yields this file without
    // any system dialog.
    TPrintForm::printerSetup = [&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    const auto restore = qScopeGuard([] { TPrintForm::printerSetup = Seams::saved.second; });
    MainWindowDriver w({.tab = 0});
    QVERIFY(w.m);
    // This tree shows only G1, which the final check on the PDF text relies on.
    QCOMPARE(w.titles(), QStringLiteral("G1"));
    OnModal<TPrintForm> dialog([](TPrintForm& d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("Print Options"));
        // The dialog here is created by the main window, so its parts are found by object name.
        clickMark(d.findChild<QPushButton*>("Button1"));
        auto* subtitle = d.findChild<QLineEdit*>("Subtitle");
        clickMark(subtitle);
        QTest::keyClicks(subtitle, "From the main window");
        clickMark(d.findChild<QCheckBox*>("PrintDescription"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    // Print1 is the name of the "&Print..." menu action.
    w.choose("Print1");
    QVERIFY(dialog.ran);
    QCOMPARE(f.takeShown(), QStringList());
    // The start of the file is checked before pdftotext is looked for, so this check still runs
    // where that tool is missing.
    QVERIFY2(fileBytes(pdf).startsWith("%PDF-"), qPrintable(pdf));
    // The window keeps the choices for the settings file.
    QCOMPARE(w.main().printOptions().Subtitle, QStringLiteral("From the main window"));
    QVERIFY(w.main().printOptions().PrintDescription);
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QSKIP("pdftotext is not installed (scripts/install-deps.sh installs poppler-utils)");
    const QString text = run(pdftotext, {"-layout", pdf, "-"});
    for (const char* expected : {"Vorrel Task List", "From the main window", "G1", "Call the printer man"})
        QVERIFY2(text.contains(QLatin1String(expected)), expected);
    // Only the tasks the tree shows: A1, bob's and complete, is not among them.
    QVERIFY(!text.contains(QLatin1String("A1")));
}

QTEST_MAIN(TestPrintForm)
#include "tst_printform.moc"
