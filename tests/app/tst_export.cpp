// The tab-delimited export: the exact bytes of the file, the eight fields of every line whatever
// the texts hold, and what stays written when the device fails part-way.
#include "dm/TabExport.h"
#include "engine/DateTimeNumber.h"
#include "support/FailingDisk.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {
// A fixed locale makes the expected dates independent of the machine running the tests; for
// example, day(2024, 3, 5) is written as 05.03.24.
const QLocale kGerman(QLocale::German, QLocale::Germany); // short date dd.MM.yy

// These are the eight column names joined by seven tabs and ending in CRLF. Every export begins
// with this line, and a tree with no task rows produces it alone.
const QByteArray kHeader =
    "Title\tStatus\tPriority\tAssigned To\tDue\tEst. Compl. Date\tDate Complete\tProject\r\n";

// Turns a calendar date into the engine's date-time number. Adding a fraction to the result adds a
// time of day, as plan.DateComplete does with 0.75.
double day(int y, int m, int d) {
    return engine::toDateTimeNumber(QDate(y, m, d));
}

// A project row is a record with ID -1 whose Project holds the project number and whose Title and
// ProjectTitle both hold the name. emptyTreeIsHeaderAlone shows that such a row writes no line of
// its own.
controls::NodeId addProject(TaskTreeStore& tree, controls::NodeId parent, qint32 id, const QString& title) {
    const controls::NodeId n = tree.addChild(parent);
    TaskNodeData& r = tree.record(n);
    r.ID = -1;
    r.Project = id;
    r.ProjectTitle = title;
    r.Title = title;
    return n;
}

// Gives each task Status 1 and Priority 5, then returns the stored record so the caller can set
// further fields in place.
TaskNodeData& addTask(TaskTreeStore& tree, controls::NodeId parent, qint64 id, const QString& title) {
    TaskNodeData& r = tree.record(tree.addChild(parent));
    r.ID = id;
    r.Title = title;
    r.Status = 1;
    r.Priority = 5;
    return r;
}

// Accepts bytes up to its capacity and refuses everything from there on, as a full disk does. It
// keeps each write as it came, to tell a field handed over at once from one held back.
class FillingDevice : public QIODevice {
  public:
    // The device opens itself here, so the exporter can write to it at once.
    explicit FillingDevice(qint64 capacity) : m_capacity(capacity) { open(QIODevice::WriteOnly); }
    QByteArray data;
    QList<QByteArray> writes; // every write tried, the refused one included
    int refused = 0;

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    // With a capacity of 10, a first write of 6 bytes fits whole and returns 6. A second write of
    // 6 has a room of 4, so it appends 4 bytes, counts one refusal and returns 4. Any later write
    // has a room of 0 and returns -1.
    qint64 writeData(const char* bytes, qint64 length) override {
        writes << QByteArray(bytes, length);
        const qint64 room = std::min(length, m_capacity - data.size());
        if (room < length) {
            ++refused;
            data.append(bytes, room);
            setErrorString(QStringLiteral("No space left on device"));
            // A short count is returned when some bytes fit, and -1 when none do, which is
            // QIODevice's error value.
            return room > 0 ? room : -1;
        }
        data.append(bytes, length);
        return length;
    }

  private:
    qint64 m_capacity;
};

// Writes the tree into a memory buffer. On failure it only warns, so a comparison against the
// returned partial bytes then shows what went missing.
QByteArray exported(const TaskTreeStore& tree) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TabExport exporter(kGerman);
    if (!exporter.write(tree, buffer))
        qWarning() << exporter.errorString();
    return buffer.data();
}
} // namespace

// Each slot ending in _data supplies the rows that Qt Test feeds, one at a time, to the slot of
// the same name without the suffix.
class TstExport : public QObject {
    Q_OBJECT

    // Project View: "Unassigned Tasks" first, then a project with a collapsed sub-project.
    std::unique_ptr<TaskTreeStore> sampleTree() {
        auto tree = std::make_unique<TaskTreeStore>(8);
        const controls::NodeId unassigned =
            addProject(*tree, controls::NoNode, -1, QStringLiteral("Unassigned Tasks"));
        // The tab in this title has to come out as a space, giving "Call back" in exactBytes.
        TaskNodeData& loose = addTask(*tree, unassigned, 7, QStringLiteral("Call\tback"));
        loose.Status = 9; // a code without a word
        loose.Priority = 10;
        // The scratchpad's stored "no date" arrives as the first day of the calendar.
        loose.Due = engine::dateNumberFromSql(QStringLiteral("1899-12-30"));

        const controls::NodeId office = addProject(*tree, controls::NoNode, 3, QStringLiteral("Büro"));
        TaskNodeData& plan = addTask(*tree, office, 1, QStringLiteral("Straßenplan für Zoë"));
        plan.Status = 2;
        plan.Priority = 1;
        plan.AssignedName = QStringLiteral("Åsa Müller");
        plan.ProjectTitle = QStringLiteral("Büro");
        plan.Due = day(2024, 3, 5);
        plan.EstComplDate = day(2024, 2, 29);
        // The added three quarters of a day are not written: the Date Complete column still shows
        // 01.03.24.
        plan.DateComplete = day(2024, 3, 1) + 0.75;

        // The sub-project is collapsed below, yet its task still appears in the expected bytes.
        // The export therefore follows the tree as stored, not what is expanded.
        const controls::NodeId archive = addProject(*tree, office, 4, QStringLiteral("Archiv"));
        TaskNodeData& hidden = addTask(*tree, archive, 2, QStringLiteral("Σ ordner"));
        hidden.Status = 0;
        hidden.Priority = 3;
        hidden.AssignedName = QStringLiteral("Bob");
        hidden.ProjectTitle = QStringLiteral("Archiv");
        hidden.EstComplDate = day(2023, 12, 31);
        tree->setExpanded(office, true);
        tree->setExpanded(archive, false);

        // This task is added after the archive's subtree, and the export writes it last, so lines
        // follow the tree's node order.
        TaskNodeData& onHold = addTask(*tree, office, 5, QStringLiteral("Last"));
        onHold.Status = 3;
        onHold.ProjectTitle = QStringLiteral("Büro");
        return tree;
    }

  private slots:
    // Status 9 yields an empty Status field, while 2, 0 and 3 yield Complete, Deleted and On Hold.
    // Project rows write nothing, and the non-ASCII text is written as UTF-8.
    void exactBytes() {
        const QByteArray expected =
            kHeader + "Call back\t\t10\t\t\t\t\t\r\n" +
            QStringLiteral(
                "Straßenplan für Zoë\tComplete\t1\tÅsa Müller\t05.03.24\t29.02.24\t01.03.24\tBüro\r\n")
                .toUtf8() +
            QStringLiteral("Σ ordner\tDeleted\t3\tBob\t\t31.12.23\t\tArchiv\r\n").toUtf8() +
            QStringLiteral("Last\tOn Hold\t5\t\t\t\t\tBüro\r\n").toUtf8();
        const QByteArray bytes = exported(*sampleTree());
        QCOMPARE(bytes, expected);
        // The file must not begin with a UTF-8 byte order mark.
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    }

    void emptyTreeIsHeaderAlone() {
        TaskTreeStore tree(8);
        QCOMPARE(exported(tree), kHeader);
        // A project row with no tasks beneath it still leaves the header alone.
        addProject(tree, controls::NoNode, -1, QStringLiteral("Unassigned Tasks"));
        QCOMPARE(exported(tree), kHeader);
    }

    // The field number is the column index: 0 is Title, 3 is Assigned To, 7 is Project.
    void controlCharactersKeepEightFields_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("tab in title") << 0 << "a\tb";
        QTest::newRow("line break in title") << 0 << "a\r\nb";
        QTest::newRow("lone line feed in title") << 0 << "a\nb";
        QTest::newRow("tab in name") << 3 << "Ann\tLee";
        QTest::newRow("carriage return in name") << 3 << "Ann\rLee";
        QTest::newRow("tab in project") << 7 << "\tP\t";
        QTest::newRow("line feed in project") << 7 << "P\n";
    }
    void controlCharactersKeepEightFields() {
        QFETCH(int, field);
        QFETCH(QString, text);
        TaskTreeStore tree(8);
        TaskNodeData& task = addTask(tree, controls::NoNode, 1, QStringLiteral("t"));
        (field == 0 ? task.Title : field == 3 ? task.AssignedName : task.ProjectTitle) = text;
        // A second task checks that a control character leaks nothing into the following line.
        addTask(tree, controls::NoNode, 2, QStringLiteral("next"));

        const QByteArray bytes = exported(tree);
        // Because the file ends in "\r\n", the split yields the header, the two task lines and one
        // empty trailing piece.
        QList<QByteArray> lines = bytes.split('\n');
        QCOMPARE(lines.takeLast(), QByteArray()); // the last line ends like the others
        QCOMPARE(lines.size(), 3);
        for (const QByteArray& line : lines) {
            QVERIFY2(line.endsWith('\r'), line.constData());
            // Exactly one CR per line, at its end, proves that no CR from a text survived inside a
            // field.
            QCOMPARE(line.count('\r'), 1);
            QCOMPARE(line.count('\t'), 7);
        }
        // Each tab, CR and LF becomes one space, so "a\r\nb" is expected as "a  b" with two
        // spaces.
        QString blanked = text;
        blanked.replace(QLatin1Char('\t'), QLatin1Char(' '))
            .replace(QLatin1Char('\r'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
        // chopped(1) drops the line's final '\r' before the fields are split on tabs.
        QCOMPARE(QString::fromUtf8(lines.at(1).chopped(1).split('\t').at(field)), blanked);
        QVERIFY(lines.at(2).startsWith("next\t"));
    }

    void failurePartWayKeepsWhatWasWritten_data() {
        QTest::addColumn<int>("capacity");
        QTest::newRow("inside the header") << 10;
        QTest::newRow("at the end of the header") << int(kHeader.size());
        QTest::newRow("inside a task line") << int(kHeader.size()) + 30;
        // -1 marks a capacity worked out in the test as the full size minus one.
        QTest::newRow("one byte short of the end") << -1;
    }
    void failurePartWayKeepsWhatWasWritten() {
        QFETCH(int, capacity);
        const auto tree = sampleTree();
        const QByteArray full = exported(*tree);
        if (capacity < 0)
            capacity = int(full.size()) - 1;

        FillingDevice device(capacity);
        TabExport exporter(kGerman);
        QVERIFY(!exporter.write(*tree, device));
        QCOMPARE(exporter.errorString(), QStringLiteral("No space left on device"));
        // The exporter must stop at the first short or failed write and not try again.
        QCOMPARE(device.refused, 1); // nothing more is tried after the first failure
        // Everything accepted before the failure, including the partial piece of the refused
        // write, stays on the device.
        QCOMPARE(device.data, full.left(capacity));
        // Every field was handed over on its own the moment it was formed.
        for (const QByteArray& w : std::as_const(device.writes)) {
            // Each write must be either one field with its tab or a line's last field with its
            // CRLF, and never several fields together.
            const bool tabEnded = w.endsWith('\t') && w.count('\t') == 1 && !w.contains('\n');
            const bool lineEnded = w.endsWith("\r\n") && !w.contains('\t') && w.count('\n') == 1;
            QVERIFY2(tabEnded || lineEnded, w.constData());
        }
    }

    void writesFiles() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tasks.tab"));
        {
            // The old file is longer than the export, so any tail of 'x' left behind would show
            // that it was overwritten in place.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(4096, 'x'));
        }
        const auto tree = sampleTree();
        TabExport exporter(kGerman);
        QVERIFY2(exporter.writeFile(*tree, path), qPrintable(exporter.errorString()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), exported(*tree)); // the longer old file is replaced, not overwritten

        // Writing into a folder that does not exist must fail with a message.
        QVERIFY(!exporter.writeFile(*tree, dir.filePath(QStringLiteral("missing/tasks.tab"))));
        QVERIFY(!exporter.errorString().isEmpty());
        // A device is not a file to replace: it is refused and stays what it is.
        if (QFileInfo::exists(QStringLiteral("/dev/full"))) {
            QVERIFY(!exporter.writeFile(*tree, QStringLiteral("/dev/full")));
            QCOMPARE(exporter.errorString(), QStringLiteral("it is not a regular file"));
            QVERIFY(!QFileInfo(QStringLiteral("/dev/full")).isFile());
            QVERIFY(QFileInfo(QStringLiteral("/dev/full")).exists());
        }
    }

    // A write that fails part-way, on a full disk or past the largest file allowed, leaves the old
    // file as it was and no new or temporary file; what fits is still written whole.
    void failedWriteKeepsTheOldFile_data() {
        QTest::addColumn<bool>("fullDisk"); // else a file size limit
        QTest::newRow("file size limit") << false;
        QTest::newRow("full file system") << true;
    }
    void failedWriteKeepsTheOldFile() {
        QFETCH(bool, fullDisk);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("disk"));
        QVERIFY(QDir().mkdir(folder));
        std::unique_ptr<FullFileSystem> disk;
        if (fullDisk) {
            disk = std::make_unique<FullFileSystem>(folder, 8192);
            if (!disk->mounted())
                QSKIP("mounting a small file system needs root");
        }
        const QString path = QDir(folder).filePath(QStringLiteral("tasks.tab"));
        const QByteArray old = "the export of last week\r\n";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(old), old.size());
        }
        // Hidden files are listed too, so any temporary file left behind makes the later
        // comparisons fail.
        const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);

        // Far more than the room left: 2,000 lines of about 80 bytes.
        TaskTreeStore big(8);
        for (int i = 1; i <= 2000; ++i)
            addTask(big, controls::NoNode, i,
                    QStringLiteral("Task %1 with a title long enough to fill").arg(i))
                .AssignedName = QStringLiteral("Somebody");
        const QByteArray small = exported(*sampleTree());
        // The small export must stay below 4096 bytes, the size given to FileSizeLimit, so that it
        // can still be written under that limit.
        QVERIFY(small.size() < 4096);

        TabExport exporter(kGerman);
        const QString newPath = QDir(folder).filePath(QStringLiteral("new.tab"));
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (!fullDisk) {
                limit = std::make_unique<FileSizeLimit>(4096);
                QVERIFY(limit->set());
            }
            QVERIFY(!exporter.writeFile(big, path));
            QCOMPARE(exporter.errorString(), fullDisk ? FullFileSystem::error() : FileSizeLimit::error());
            // A name that does not exist yet must fail the same way and must not be left behind as
            // a partial file.
            QVERIFY(!exporter.writeFile(big, newPath));
            QCOMPARE(exporter.errorString(), fullDisk ? FullFileSystem::error() : FileSizeLimit::error());
            // No new or temporary file remains next to the kept one.
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
            QFile kept(path);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), old);

            // Under the same limit, a file that fits is written whole and replaces the old one.
            QVERIFY2(exporter.writeFile(*sampleTree(), path), qPrintable(exporter.errorString()));
        }
        QFile replaced(path);
        QVERIFY(replaced.open(QIODevice::ReadOnly));
        QCOMPARE(replaced.readAll(), small);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
    }

    // Names that are there but are no file to replace are refused, and left as they are.
    void notAFileRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("folder") << "folder"
                                << "it is a folder";
        QTest::newRow("named pipe") << "pipe"
                                    << "it is not a regular file";
        QTest::newRow("link to a device") << "device link"
                                          << "it is not a regular file";
        QTest::newRow("link to nothing") << "dangling link"
                                         << "it is a link to a file that does not exist";
    }
    void notAFileRefused() {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tasks.tab"));
        const QString nowhere = dir.filePath(QStringLiteral("elsewhere.tab")); // a dangling link's target
        // Creates, in place of the file, the kind of entry that the row names.
        if (kind == "folder")
            QVERIFY(QDir().mkdir(path));
        else if (kind == "pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == "device link")
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
        else
            QVERIFY(QFile::link(nowhere, path));
        // The state is captured before the export, so it can be checked afterwards that nothing
        // changed.
        const QFileInfo was(path);
        TabExport exporter(kGerman);
        QVERIFY(!exporter.writeFile(*sampleTree(), path));
        QCOMPARE(exporter.errorString(), error);
        const QFileInfo now(path);
        QCOMPARE(now.isDir(), was.isDir());
        QCOMPARE(now.isSymLink(), was.isSymLink());
        QCOMPARE(now.isFile(), false);
        // The export must not create the target of a dangling link through that link.
        QVERIFY(!QFileInfo::exists(nowhere));
        // Only the refused entry remains in the folder, with no temporary file beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                 QStringList{"tasks.tab"});
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TstExport)
#include "tst_export.moc"
