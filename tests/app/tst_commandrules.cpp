// The database work of the window commands without windows: linking tasks, creating a linked
// task in one step, and moving and deleting projects.
#include "dm/Dependencies.h"
#include "dm/ProjectCommands.h"
#include "dm/Rights.h"
#include "support/TestFolder.h"

#include <QtTest>

using Side = Dependencies::Side;
using Outcome = ProjectCommands::Outcome;

namespace {
// What a command did: its outcome, or the kind of error it threw.
enum class Result { Done, Gone, Stopped, Refusal, EngineError };

template <class Command> Result resultOf(Command command) {
    try {
        switch (command()) {
        case Outcome::Done:
            return Result::Done;
        case Outcome::Gone:
            return Result::Gone;
        case Outcome::Refused:
            return Result::Stopped;
        }
        return Result::Stopped;
    } catch (const engine::EngineError& e) {
        return Rights::isRefusal(e) ? Result::Refusal : Result::EngineError;
    }
}
} // namespace
Q_DECLARE_METATYPE(Result)

class TstCommandRules : public QObject {
    Q_OBJECT

    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<RecordingHost> m_host;
    std::unique_ptr<Tdm1> m_dm;

    engine::Database& db() { return m_dm->EDBDatabase1; }
    engine::Field& task(const char* name) { return m_dm->ETasks.fieldByName(QString::fromLatin1(name)); }
    // Every link as "task<-predecessor", in key order.
    QStringList links() {
        return columnOn(*m_folder, QStringLiteral("SELECT TaskID || '<-' || PredecessorID FROM Predecessors "
                                                  "ORDER BY TaskID, PredecessorID"));
    }
    QStringList taskJournal() {
        return columnOn(*m_folder,
                        QStringLiteral("SELECT ID || '|' || ChangeType || '|' || Changes FROM Activity ORDER BY rowid"));
    }
    // Every project as "id:parent", by id.
    QStringList projects() {
        return columnOn(*m_folder, QStringLiteral("SELECT ID || ':' || Parent FROM Projects ORDER BY ID"));
    }
    QStringList projectJournal() {
        return columnOn(*m_folder, QStringLiteral("SELECT ID || '|' || ChangeType || '|' || User FROM "
                                                  "ProjectActivity ORDER BY rowid"));
    }
    qint64 count(const char* table) {
        return scalarOn(*m_folder, QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).toLongLong();
    }

  private slots:
    void init() {
        m_folder = std::make_unique<TestFolder>(QStringLiteral("alice"));
        createDatabaseWith(*m_folder, {{QStringLiteral("alice"), 1, 0, 1}, {QStringLiteral("bob")}});
        // Tasks 1 Current, 2 Other; projects 1 Alpha, 2 Beta, 3 Child of Alpha.
        execOn(*m_folder, QStringLiteral("INSERT INTO Tasks (ID, Title, Status) VALUES (1, 'Current', 1), "
                                         "(2, 'Other', 1)"));
        execOn(*m_folder, QStringLiteral("INSERT INTO Projects (ID, Title, Parent) VALUES (1, 'Alpha', -1), "
                                         "(2, 'Beta', -1), (3, 'Child', 1)"));
        m_host = std::make_unique<RecordingHost>();
        m_dm = std::make_unique<Tdm1>(m_host.get());
        QVERIFY(m_dm->DataModuleCreate());
        m_dm->CurrentUserID = 1;
    }
    void cleanup() {
        m_dm.reset();
        m_host.reset();
        m_folder.reset();
    }

    void linkedTaskTitle_data() {
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("expected");
        QTest::newRow("predecessor") << int(Side::Predecessor) << "Current"
                                     << "Predecessor of Current";
        QTest::newRow("successor") << int(Side::Successor) << "Current"
                                   << "Successor to Current";
        QTest::newRow("fits exactly") << int(Side::Successor) << QString(67, QLatin1Char('x'))
                                      << QStringLiteral("Successor to ") + QString(67, QLatin1Char('x'));
        // The title is cut so that the whole fits the 80 characters of the column.
        QTest::newRow("cut") << int(Side::Predecessor) << QString(70, QLatin1Char('x'))
                             << QStringLiteral("Predecessor of ") + QString(62, QLatin1Char('x')) + "...";
        QTest::newRow("cut at a blank") << int(Side::Successor) << QString(61, QLatin1Char('y')) + "       tail"
                                        << QStringLiteral("Successor to ") + QString(61, QLatin1Char('y')) + "...";
    }
    void linkedTaskTitle() {
        QFETCH(int, side);
        QFETCH(QString, other);
        QFETCH(QString, expected);
        QVERIFY(m_dm->ETasks.locate(QStringLiteral("ID"), 1));
        m_dm->ETasks.edit();
        task("Title").setValue(other);
        QCOMPARE(Dependencies::linkedTaskTitle(Side(side), task("Title")), expected);
        QVERIFY(expected.size() <= task("Title").size());
        m_dm->ETasks.cancel();
    }

    void linkAndUnlink_data() {
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("row");
        QTest::newRow("other is the predecessor") << int(Side::Predecessor) << "1<-2";
        QTest::newRow("other is the successor") << int(Side::Successor) << "2<-1";
    }
    void linkAndUnlink() {
        QFETCH(int, side);
        QFETCH(QString, row);
        execOn(*m_folder, QStringLiteral("INSERT INTO Predecessors (TaskID, PredecessorID) VALUES (2, 2)"));
        Dependencies::link(db(), 1, 2, Side(side));
        QCOMPARE(links(), (QStringList{row, "2<-2"}));
        QCOMPARE(db().transactionDepth(), 0);
        const qint64 t = row.section(QStringLiteral("<-"), 0, 0).toLongLong();
        const qint64 p = row.section(QStringLiteral("<-"), 1, 1).toLongLong();
        Dependencies::unlink(db(), t, p);
        QCOMPARE(links(), QStringList{"2<-2"});
        // Gone already (removed elsewhere meanwhile): nothing to do, no error.
        Dependencies::unlink(db(), t, p);
        QCOMPARE(links(), QStringList{"2<-2"});
    }

    void existingLinkIsRefusedByTheKey() {
        Dependencies::link(db(), 1, 2, Side::Predecessor);
        try {
            Dependencies::link(db(), 1, 2, Side::Predecessor);
            QFAIL("a second identical link was stored");
        } catch (const engine::EngineError& e) {
            QVERIFY2(e.message().contains(QLatin1String("UNIQUE constraint failed")), qPrintable(e.message()));
        }
        QCOMPARE(links(), QStringList{"1<-2"});
        QCOMPARE(db().transactionDepth(), 0);
    }

    // The new task, its 'I' journal row and its link, stored in one step.
    void postLinked_data() {
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("row"); // %1: the new task
        QTest::newRow("new predecessor") << int(Side::Predecessor) << "1<-%1";
        QTest::newRow("new successor") << int(Side::Successor) << "%1<-1";
    }
    void postLinked() {
        QFETCH(int, side);
        QFETCH(QString, row);
        m_dm->ETasks.insert();
        task("Title").setValue(QStringLiteral("Linked"));
        const qint64 created = Dependencies::postLinked(m_dm->ETasks, 1, Side(side));
        QCOMPARE(created, 3);
        QCOMPARE(m_dm->ETasks.state(), engine::DatasetState::Browse);
        QCOMPARE(task("ID").asInteger(), created);
        QCOMPARE(links(), QStringList{row.arg(created)});
        QCOMPARE(taskJournal(), QStringList{"3|I|Title: Linked\r\nStatus: Incomplete\r\nPriority: 5\r\n"
                                            "Assigned To: alice\r\n"});
    }

    // A link that cannot be stored takes the new task and its journal row with it, and leaves the
    // insert open with what was typed; the next plain post links nothing.
    void postLinkedFailureLeavesNeither() {
        execOn(*m_folder, QStringLiteral("CREATE TRIGGER NoLinks BEFORE INSERT ON Predecessors "
                                         "BEGIN SELECT RAISE(ABORT, 'links refused'); END"));
        m_dm->ETasks.insert();
        task("Title").setValue(QStringLiteral("Linked"));
        try {
            Dependencies::postLinked(m_dm->ETasks, 1, Side::Predecessor);
            QFAIL("the post went through although its link failed");
        } catch (const engine::EngineError& e) {
            QVERIFY2(e.message().contains(QLatin1String("links refused")), qPrintable(e.message()));
        }
        QCOMPARE(count("Tasks"), 2);
        QCOMPARE(count("Activity"), 0);
        QCOMPARE(count("Predecessors"), 0);
        QCOMPARE(db().transactionDepth(), 0);
        QCOMPARE(m_dm->ETasks.state(), engine::DatasetState::Insert);
        QCOMPARE(task("Title").asString(), QStringLiteral("Linked"));
        QVERIFY(task("ID").isNull());

        execOn(*m_folder, QStringLiteral("DROP TRIGGER NoLinks"));
        m_dm->ETasks.post();
        QCOMPARE(count("Tasks"), 3);
        QCOMPARE(count("Activity"), 1);
        QCOMPARE(count("Predecessors"), 0);
    }

    // Stored with its journal row when the user may maintain projects and the tree stays a tree;
    // otherwise nothing is stored and the edit stays open for the caller to cancel.
    void setParent_data() {
        QTest::addColumn<qint64>("user");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<qint64>("parent");
        QTest::addColumn<Result>("result");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("journal");
        const QStringList before{"1:-1", "2:-1", "3:1"};
        QTest::newRow("under another") << qint64(1) << qint64(2) << qint64(1) << Result::Done
                                       << QStringList{"1:-1", "2:1", "3:1"} << QStringList{"2|E|1"};
        QTest::newRow("to the top") << qint64(1) << qint64(3) << qint64(-1) << Result::Done
                                    << QStringList{"1:-1", "2:-1", "3:-1"} << QStringList{"3|E|1"};
        QTest::newRow("under its own child") << qint64(1) << qint64(1) << qint64(3) << Result::EngineError
                                             << before << QStringList{};
        QTest::newRow("without the right") << qint64(2) << qint64(2) << qint64(1) << Result::Refusal << before
                                           << QStringList{};
        QTest::newRow("gone") << qint64(1) << qint64(9) << qint64(1) << Result::Gone << before << QStringList{};
    }
    void setParent() {
        QFETCH(qint64, user);
        QFETCH(qint64, id);
        QFETCH(qint64, parent);
        QFETCH(Result, result);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, journal);
        m_dm->CurrentUserID = user;
        engine::TableDataset& table = m_dm->EProjects;
        // Standing on another row first: the command finds its own.
        QVERIFY(table.locate(QStringLiteral("ID"), 2));
        QCOMPARE(resultOf([&] { return ProjectCommands::setParent(table, id, parent); }), result);
        QCOMPARE(projects(), stored);
        QCOMPARE(projectJournal(), journal);
        QCOMPARE(db().transactionDepth(), 0);
        const bool failed = result == Result::Refusal || result == Result::EngineError;
        QCOMPARE(table.editing(), failed);
        if (failed) {
            QCOMPARE(table.fieldByName(QStringLiteral("ID")).asInteger(), id);
            QCOMPARE(table.fieldByName(QStringLiteral("Parent")).asInteger(), parent);
            table.cancel();
            QCOMPARE(projects(), stored);
        }
    }

    void removeProject_data() {
        QTest::addColumn<qint64>("user");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<Result>("result");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("journal");
        const QStringList before{"1:-1", "2:-1", "3:1"};
        // Only the direct sub-project moves up.
        QTest::newRow("with a sub-project") << qint64(1) << qint64(1) << Result::Done << QStringList{"2:-1", "3:-1"}
                                            << QStringList{"1|D|1"};
        QTest::newRow("without the right") << qint64(2) << qint64(1) << Result::Refusal << before << QStringList{};
        QTest::newRow("gone") << qint64(1) << qint64(9) << Result::Gone << before << QStringList{};
    }
    void removeProject() {
        QFETCH(qint64, user);
        QFETCH(qint64, id);
        QFETCH(Result, result);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, journal);
        execOn(*m_folder, QStringLiteral("UPDATE Tasks SET Project = 1 WHERE ID = 2"));
        m_dm->CurrentUserID = user;
        QVERIFY(m_dm->EProjects.locate(QStringLiteral("ID"), 2));
        QCOMPARE(resultOf([&] { return ProjectCommands::remove(m_dm->EProjects, id); }), result);
        QCOMPARE(projects(), stored);
        QCOMPARE(projectJournal(), journal);
        QCOMPARE(scalarOn(*m_folder, QStringLiteral("SELECT Project FROM Tasks WHERE ID = 2")).toInt(),
                 result == Result::Done ? -1 : 1);
        QCOMPARE(db().transactionDepth(), 0);
    }
};

QTEST_GUILESS_MAIN(TstCommandRules)
#include "tst_commandrules.moc"
