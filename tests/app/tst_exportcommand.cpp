// "&Export" driven as a user does: the save dialog's questions, the exported bytes, a file that
// cannot be written, the system's save dialog and the export from the main window; and
// "Export Calendar..." from the main window, with the tasks the window shows.
#include "app/PrintFixture.h"

#include "dm/CalendarExport.h"
#include "dm/TaskListView.h"

#include <QMenu>

#include <QtTest>

using namespace printfixture;

namespace {

// The save dialog answered from a list, recording what it was offered.
struct SaveAnswers {
    QStringList answers;
    QStringList suggestions;
    SaveAnswers(QStringList a) : answers(std::move(a)) {
        ExportCommand::saveDialog = [this](QWidget*, const QString& suggestion) {
            suggestions << suggestion;
            return answers.isEmpty() ? QString() : answers.takeFirst();
        };
    }
    ~SaveAnswers() { ExportCommand::saveDialog = real; }
    static decltype(ExportCommand::saveDialog) real;
};
decltype(ExportCommand::saveDialog) SaveAnswers::real;

// To-Do View order with project and group nodes mixed in, as an export meets them.
struct ExportTree {
    TaskTreeStore store{8};
    ExportTree() {
        const NodeId project = store.addChild(NoNode);
        store.record(project).ID = -1;
        store.record(project).Title = "Website";
        store.record(project).Project = 1;
        TaskNodeData& a = store.record(store.addChild(project));
        a.ID = 1;
        a.Title = "Draft\tpages";
        a.Status = 3;
        a.Priority = 2;
        a.AssignedName = "Ann Example";
        a.Due = engine::toDateTimeNumber(QDate(2024, 4, 1));
        a.ProjectTitle = "Website";
        TaskNodeData& b = store.record(store.addChild(project));
        b.ID = 2;
        b.Title = "Unassigned";
        b.Status = 9;
        b.Priority = 10;
    }
};

} // namespace

class TestExportCommand : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { SaveAnswers::real = ExportCommand::saveDialog; }

    void exportBytes();
    void exportQuestions();
    void exportFailure_data();
    void exportFailure();
    void realSaveDialog_data();
    void realSaveDialog();
    void exportFromTheMainWindow();
    void exportCalendarFromTheMainWindow();
    void calendarTasksAreTheWindows_data();
    void calendarTasksAreTheWindows();
};

void TestExportCommand::exportBytes() {
    ExportTree tree;
    QTemporaryDir dir;
    GuiFixture guard;
    SaveAnswers answers({dir.filePath("tasks")});
    QVERIFY(ExportCommand::Export1Click(tree.store, nullptr));
    QCOMPARE(guard.takeShown(), QStringList());
    const QByteArray due = QLocale::system().toString(QDate(2024, 4, 1), QLocale::ShortFormat).toUtf8();
    QCOMPARE(fileBytes(dir.filePath("tasks.tab")),
             "Title\tStatus\tPriority\tAssigned To\tDue\tEst. Compl. Date\tDate Complete\tProject\r\n"
             "Draft pages\tOn Hold\t2\tAnn Example\t" +
                 due +
                 "\t\t\tWebsite\r\n"
                 "Unassigned\t\t10\t\t\t\t\t\r\n");
    QCOMPARE(QString::fromLatin1(ExportCommand::kHint),
             QStringLiteral(
                 "Export Current Tasks to a Tab delimited file that can be imported into other programs."));
}

void TestExportCommand::exportQuestions() {
    ExportTree tree;
    QTemporaryDir dir;
    GuiFixture guard;
    QFile old(dir.filePath("old.tab"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("keep me");
    old.close();

    // A folder that is not there, then an existing file the user keeps, then a name with its own
    // extension.
    {
        SaveAnswers answers({dir.filePath("nowhere/list"), dir.filePath("old"), dir.filePath("list.txt")});
        Dialogs::pushAnswer(Button::Ok);
        Dialogs::pushAnswer(Button::No);
        QVERIFY(ExportCommand::Export1Click(tree.store, nullptr));
        QCOMPARE(guard.takeShown(),
                 (QStringList{QStringLiteral("The folder %1 does not exist.")
                                  .arg(QDir::toNativeSeparators(dir.filePath("nowhere"))),
                              QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                  .arg(QDir::toNativeSeparators(dir.filePath("old.tab")))}));
        // Each time the dialog comes back with the name last given.
        QCOMPARE(answers.suggestions.mid(1),
                 (QStringList{dir.filePath("nowhere/list.tab"), dir.filePath("old.tab")}));
        QCOMPARE(fileBytes(dir.filePath("old.tab")), QByteArray("keep me"));
        QVERIFY(fileBytes(dir.filePath("list.txt")).startsWith("Title\t"));
        QVERIFY(!QFile::exists(dir.filePath("list.txt.tab")));
    }
    // Replacing it when the user agrees.
    {
        SaveAnswers answers({dir.filePath("old.tab")});
        Dialogs::pushAnswer(Button::Yes);
        QVERIFY(ExportCommand::Export1Click(tree.store, nullptr));
        QCOMPARE(guard.takeShown().size(), 1);
        QVERIFY(fileBytes(dir.filePath("old.tab")).startsWith("Title\t"));
    }
    // Cancelling writes nothing.
    {
        SaveAnswers answers({});
        QVERIFY(!ExportCommand::Export1Click(tree.store, nullptr));
        QCOMPARE(guard.takeShown(), QStringList());
        QCOMPARE(answers.suggestions.size(), 1);
    }
}

// An export that cannot be written tells the user why, and the file it was to replace keeps its
// bytes. A link to a device is no file to replace: it is refused, and the device stays one.
void TestExportCommand::exportFailure_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("reason");
    QTest::newRow("link to a device") << "device"
                                      << "it is not a regular file";
    QTest::newRow("file size limit") << "limit" << FileSizeLimit::error();
    QTest::newRow("full file system") << "full" << FullFileSystem::error();
}

void TestExportCommand::exportFailure() {
    QFETCH(QString, failure);
    QFETCH(QString, reason);
    if (failure == "device" && !QFile::exists("/dev/full"))
        QSKIP("no /dev/full here");
    ExportTree tree;
    for (int i = 0; i < 200; ++i) {
        TaskNodeData& r = tree.store.record(tree.store.addChild(NoNode));
        r.ID = 100 + i;
        r.Title = QStringLiteral("Another task with a title of some length, number %1").arg(i);
    }
    GuiFixture guard;
    QTemporaryDir dir;
    const QString folder = dir.filePath("disk");
    QVERIFY(QDir().mkdir(folder));
    std::unique_ptr<FullFileSystem> disk;
    if (failure == "full") {
        disk = std::make_unique<FullFileSystem>(folder, 4096);
        if (!disk->mounted())
            QSKIP("mounting a small file system needs root");
    }
    const QString path = QDir(folder).filePath("tasks.tab");
    const QByteArray old = "keep me";
    if (failure == "device") {
        QVERIFY(QFile::link("/dev/full", path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), old.size());
    }
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden);
    SaveAnswers answers({QDir(folder).filePath("tasks")});
    Dialogs::pushAnswer(Button::Yes); // it exists
    {
        std::unique_ptr<FileSizeLimit> limit;
        if (failure == "limit") {
            limit = std::make_unique<FileSizeLimit>(4096);
            QVERIFY(limit->set());
        }
        QVERIFY(!ExportCommand::Export1Click(tree.store, nullptr));
    }
    const QStringList shown = guard.takeShown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1],
             QStringLiteral("Cannot export to \"%1\": %2").arg(QDir::toNativeSeparators(path), reason));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden), before);
    if (failure == "device") {
        QVERIFY(QFileInfo(path).isSymLink());
        QVERIFY(QFileInfo::exists("/dev/full") && !QFileInfo("/dev/full").isFile());
    } else {
        QCOMPARE(fileBytes(path), old);
    }
}

void TestExportCommand::realSaveDialog_data() {
    QTest::addColumn<bool>("calendar");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("firstName"); // what the dialog holds when it opens
    QTest::addColumn<QString>("file");
    QTest::newRow("tab-delimited") << false << "Tab delimited files (*.tab)" << QString() << "picked.tab";
    QTest::newRow("calendar") << true << "iCalendar files (*.ics)"
                              << "Vorrel.ics"
                              << "picked.ics";
}

void TestExportCommand::realSaveDialog() {
    QFETCH(bool, calendar);
    QFETCH(QString, filter);
    QFETCH(QString, firstName);
    QFETCH(QString, file);
    QTemporaryDir dir;
    GuiFixture guard;
    QString offered;
    QString named;
    OnModal<QFileDialog> dialog([&](QFileDialog& d) {
        offered = d.nameFilters().join(';');
        auto* name = d.findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name);
        named = name->text();
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, dir.filePath("picked"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    const QString chosen = ExportCommand::askFileName(nullptr, calendar ? ExportCommand::kCalendarFormat
                                                                        : ExportCommand::kTabFormat);
    QVERIFY(dialog.ran);
    QCOMPARE(offered, filter);
    if (!firstName.isEmpty())
        QCOMPARE(named, firstName);
    QCOMPARE(chosen, dir.filePath(file));
    QCOMPARE(guard.takeShown(), QStringList());
}

// "&Export" chosen in the main window's "&File" menu: the save dialog answered, and the tasks the
// tree shows written to the file.
void TestExportCommand::exportFromTheMainWindow() {
    GuiFixture f;
    createDatabase(f);
    QTemporaryDir dir;
    SaveAnswers answers({dir.filePath("mine")});
    MainWindowDriver w({.tab = 0});
    QVERIFY(w.m);
    QCOMPARE(w.titles(), QStringLiteral("G1"));
    w.choose("Export1");
    QCOMPARE(answers.suggestions.size(), 1);
    QCOMPARE(f.takeShown(), QStringList());
    QCOMPARE(
        fileBytes(dir.filePath("mine.tab")),
        QByteArray("Title\tStatus\tPriority\tAssigned To\tDue\tEst. Compl. Date\tDate Complete\tProject\r\n"
                   "G1\tIncomplete\t5\talice\t\t\t\t\r\n"));
}

// "Export Calendar...", right below "&Export" in "&File": the save dialog offers the last file
// again; the tasks with a date are written as to-dos.
void TestExportCommand::exportCalendarFromTheMainWindow() {
    GuiFixture f;
    createDatabase(f);
    execOn(f, "UPDATE Tasks SET Due = '2024-04-01' WHERE ID = 1");
    execOn(f, "INSERT INTO Tasks (ID, Title, Status, Priority, AssignedTo) VALUES (3, 'No date', 1, 5, 1)");
    QTemporaryDir dir;
    SaveAnswers answers({dir.filePath("team"), dir.filePath("team.ics")});
    MainWindowDriver w({.tab = 0});
    QVERIFY(w.m);
    QCOMPARE(w.titles(), QStringLiteral("G1;No date"));
    QList<QAction*> items = w.menu("File1")->actions();
    QVERIFY(items.size() > 2);
    QCOMPARE(items.at(1)->objectName(), QStringLiteral("Export1"));
    QCOMPARE(items.at(2)->objectName(), QStringLiteral("ExportCalendar1"));
    QCOMPARE(items.at(2)->text(), QStringLiteral("Export &Calendar..."));
    QCOMPARE(items.at(2)->statusTip(), QString::fromLatin1(ExportCommand::kCalendarHint));

    w.choose("ExportCalendar1");
    QCOMPARE(f.takeShown(), QStringList());
    const QByteArray written = fileBytes(dir.filePath("team.ics"));
    QVERIFY(written.startsWith("BEGIN:VCALENDAR\r\n"));
    QCOMPARE(written.count("BEGIN:VTODO"), 1);
    QVERIFY(written.contains("\r\nSUMMARY:G1\r\n"));
    QVERIFY(written.contains("\r\nDESCRIPTION:Call the printer man\\nand ask for toner\r\n"));
    QVERIFY(written.contains("\r\nDUE;VALUE=DATE:20240401\r\n"));

    // Again: the last file is offered, and replaced when the user agrees.
    Dialogs::pushAnswer(Button::Yes);
    w.choose("ExportCalendar1");
    QCOMPARE(f.takeShown(), QStringList{QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                            .arg(QDir::toNativeSeparators(dir.filePath("team.ics")))});
    // The first offer is "Vorrel.ics" or the file of an earlier export of this run.
    QCOMPARE(answers.suggestions.size(), 2);
    QCOMPARE(answers.suggestions.at(1), dir.filePath("team.ics"));
    QCOMPARE(fileBytes(dir.filePath("team.ics")), written);
}

// `vorrel --ics` loads without a window what the window shows at its start for the same settings.
void TestExportCommand::calendarTasksAreTheWindows_data() {
    QTest::addColumn<QByteArray>("settings"); // empty: no settings file
    QTest::addColumn<QString>("titles");      // the task tree's nodes, as the window shows them
    QTest::newRow("no settings file") << QByteArray() << "B3;G1"; // by priority
    QTest::newRow("every status of everybody, Project View")
        << QByteArray("Tab=1\r\nStatusSelection=0,1,2,3\r\nSortFields=Title=N\r\n")
        << "Unassigned Tasks;  A1;  C4;  G1;Alpha;  B3;  D5";
    QTest::newRow("bob's, titles descending")
        << QByteArray("CheckedUserIDs=2\r\nStatusSelection=1 2\r\nSortFields=Title=Y\r\n") << "C4;A1";
    QTest::newRow("one project, To-Do View")
        << QByteArray("Tab=0\r\nProjectSelection=1\r\nStatusSelection=0,1,3\r\nSortFields=Title=Y\r\n")
        << "D5;B3";
}

void TestExportCommand::calendarTasksAreTheWindows() {
    QFETCH(QByteArray, settings);
    QFETCH(QString, titles);
    GuiFixture f;
    createDatabase(f);
    execOn(f, "INSERT INTO Projects (ID, Title, Parent) VALUES (1, 'Alpha', -1)");
    execOn(f, "INSERT INTO Tasks (ID, Title, Status, Priority, AssignedTo, Project) VALUES "
              "(3, 'B3', 3, 4, 1, 1), (4, 'C4', 1, 5, 2, -1), (5, 'D5', 0, 1, 1, 1)");
    MainWindowDriver::Options options;
    options.noSettings = settings.isEmpty();
    if (!settings.isEmpty())
        options.settings = settings;
    // Without settings the window loads its list at the first refresh.
    options.tab = settings.isEmpty() ? 0 : -1;
    MainWindowDriver w(options);
    QVERIFY(w.m);
    QCOMPARE(w.titles(), titles);

    SettingsList list;
    list.setBytes(settings);
    const TaskListView view = StartingTaskView(settings.isEmpty() ? nullptr : &list, 1);
    TaskTreeStore tree(8);
    BuildTaskTree(w.dm(), tree, view.projectView, view.filters, view.sortFields, {});
    QStringList shown, loaded;
    for (NodeId n = w.store->firstNode(); n != NoNode; n = w.store->nextNode(n))
        shown << QString::number(w.store->record(n).ID) + w.store->record(n).Title;
    for (NodeId n = tree.firstNode(); n != NoNode; n = tree.nextNode(n))
        loaded << QString::number(tree.record(n).ID) + tree.record(n).Title;
    QCOMPARE(loaded, shown);
    QCOMPARE(f.takeShown(), QStringList());
}

QTEST_MAIN(TestExportCommand)
#include "tst_exportcommand.moc"
