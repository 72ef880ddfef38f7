// "&Export" driven as a user does: the save dialog's questions, the exported bytes, a file that
// cannot be written, the system's save dialog and the export from the main window.
#include "app/PrintFixture.h"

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
    void realSaveDialog();
    void exportFromTheMainWindow();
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

void TestExportCommand::realSaveDialog() {
    QTemporaryDir dir;
    GuiFixture guard;
    QString offered;
    OnModal<QFileDialog> dialog([&](QFileDialog& d) {
        offered = d.nameFilters().join(';');
        auto* name = d.findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name);
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, dir.filePath("picked"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    const QString chosen = ExportCommand::askFileName(nullptr);
    QVERIFY(dialog.ran);
    QCOMPARE(offered, QStringLiteral("Tab delimited files (*.tab)"));
    QCOMPARE(chosen, dir.filePath("picked.tab"));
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

QTEST_MAIN(TestExportCommand)
#include "tst_exportcommand.moc"
