// The rules of the window commands without windows: linking tasks, creating a linked task in one
// step, deleting tasks and moving them and projects, and where new and dragged nodes go in the
// task tree.
#include "dm/Dependencies.h"
#include "dm/ProjectCommands.h"
#include "dm/Rights.h"
#include "dm/TaskCommands.h"
#include "dm/TreePlaces.h"
#include "support/TestFolder.h"

#include <QProcess>
#include <QtTest>

#include <csignal>

using Side = Dependencies::Side;
using Outcome = ProjectCommands::Outcome;

namespace {
// What a command did: its outcome, or the kind of error it threw.
enum class Result { Done, Gone, Stopped, Refusal, EngineError };

// Runs the command once and turns its outcome or thrown error into one Result. Refused becomes
// Stopped, not Refusal: Refusal is kept for an engine::EngineError that Rights::isRefusal accepts.
// Any exception that is not an EngineError passes through to the test.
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
        // Reached only when the command returns a value outside the three Outcome enumerators;
        // such a value counts as Stopped.
        return Result::Stopped;
    } catch (const engine::EngineError& e) {
        // Rights::isRefusal splits caught errors into a missing right (Refusal) and every other
        // database failure (EngineError).
        return Rights::isRefusal(e) ? Result::Refusal : Result::EngineError;
    }
}

// The titles in tree order, each node's children in brackets.
template <class Store> QString shapeOf(const Store& store, controls::NodeId parent = controls::NoNode) {
    // Recurses into each node that has children. A project with no children prints bare, so the
    // fixture gives "Unassigned[u1] Alpha[a1 Child[c1]] Beta", with Beta unbracketed.
    QStringList out;
    for (int i = 0; i < store.childCount(parent); ++i) {
        const controls::NodeId n = store.childAt(parent, i);
        out << store.record(n).Title + (store.childCount(n) > 0 ? "[" + shapeOf(store, n) + "]" : QString());
    }
    return out.join(QLatin1Char(' '));
}

// A Project View tree as a load builds it:
//   Unassigned[u1] Alpha[a1 Child[c1]] Beta
// Project nodes hold their project in Project and its parent in AssignedTo.
struct ProjectViewTree {
    // Maps each title to its node, so every title in the fixture must be unique; a repeated title
    // would overwrite the earlier entry.
    TaskTreeStore store{1};
    QHash<QString, controls::NodeId> nodes;

    // The order of calls fixes the sibling order that shape() prints. Unassigned is project -1.
    // Child is project 3 under Alpha, so its parent project is 1. Beta is project 2 and is left
    // empty.
    ProjectViewTree() {
        group("Unassigned", controls::NoNode, -1, -1);
        task("u1", "Unassigned", -1);
        group("Alpha", controls::NoNode, 1, -1);
        task("a1", "Alpha", 1);
        group("Child", nodes["Alpha"], 3, 1);
        task("c1", "Child", 3);
        group("Beta", controls::NoNode, 2, -1);
    }
    // Project nodes are marked by ID -1. The record is reset to its defaults before the fields are
    // filled, so nothing left over from the store leaks into the group row.
    void group(const QString& title, controls::NodeId parent, qint32 project, qint32 parentProject) {
        const controls::NodeId n = nodes[title] = store.addChild(parent);
        store.record(n) = {};
        store.record(n).ID = -1;
        store.record(n).Title = title;
        store.record(n).Project = project;
        store.record(n).setProjectParent(parentProject);
    }
    // Gives task nodes the ID 10 + node id, which never collides with the -1 of project nodes. A
    // task takes the Project value of its parent group.
    void task(const QString& title, const QString& parent, qint32 project) {
        const controls::NodeId n = nodes[title] = store.addChild(nodes[parent]);
        store.record(n).ID = 10 + n;
        store.record(n).Title = title;
        store.record(n).Project = project;
    }
    // An unknown title, including the empty string that the data rows use for "no focus", gives
    // controls::NoNode.
    controls::NodeId at(const QString& title) const { return nodes.value(title, controls::NoNode); }
    QString shape() const { return shapeOf(store); }
};
} // namespace
// Registers Result with the meta-type system, so QTest data columns and QFETCH can carry it.
Q_DECLARE_METATYPE(Result)
Q_DECLARE_METATYPE(controls::DropPosition)

namespace {
// What else happens to the row before the command runs.
enum class Before {
    Nothing,
    Typed,       // the user has retitled it, unsaved
    Frozen,      // the database refuses every update of the table
    TypedFrozen, // both
    Locked,      // another copy holds the row's edit lock
    Vanished,    // another copy removed the row after this one read it
    Inserting    // the command names the task being inserted (id 0)
};
// Picks which TaskCommands function rowCommand calls. Delete and MoveTask work on the Tasks table;
// MoveProject works on Projects.
enum class Command { Delete, MoveTask, MoveProject };

// Ends the peer however the test ends.
struct Peer {
    // Started only in the Locked case of rowCommand; in every other case it stays NotRunning.
    QProcess process;
    // A QVERIFY or QCOMPARE that fails returns early from the test function, and this still kills
    // the peer that holds the edit lock. It then waits up to ten seconds for the peer to exit, so
    // the next test finds no lock left over.
    ~Peer() {
        if (process.state() != QProcess::NotRunning) {
            ::kill(pid_t(process.processId()), SIGKILL);
            process.waitForFinished(10000);
        }
    }
};
} // namespace
Q_DECLARE_METATYPE(Before)
Q_DECLARE_METATYPE(Command)

class TstCommandRules : public QObject {
    Q_OBJECT

    // Gone in the reverse order: the messages, the data module, then the folder.
    struct Session {
        TestFolder folder{QStringLiteral("alice")};
        Tdm1 dm;
        RecordingHost host{dm};
    };
    // init and cleanup run around every test function, so each test gets a fresh folder, data
    // module and message host through this pointer.
    std::unique_ptr<Session> m_session;

    engine::Database& db() { return m_session->dm.EDBDatabase1; }
    // Reads the field from the current record of ETasks, so the result depends on where the
    // dataset stands.
    engine::Field& task(const char* name) {
        return m_session->dm.ETasks.fieldByName(QString::fromLatin1(name));
    }
    // Every link as "task<-predecessor", in key order.
    QStringList links() {
        return columnOn(m_session->folder,
                        QStringLiteral("SELECT TaskID || '<-' || PredecessorID FROM Predecessors "
                                       "ORDER BY TaskID, PredecessorID"));
    }
    // Each Activity row as "ID|ChangeType|Changes", in insertion order; Changes holds "Name:
    // value" lines ended by CRLF.
    QStringList taskJournal() {
        return columnOn(
            m_session->folder,
            QStringLiteral("SELECT ID || '|' || ChangeType || '|' || Changes FROM Activity ORDER BY rowid"));
    }
    // Every project as "id:parent", by id.
    QStringList projects() {
        return columnOn(m_session->folder,
                        QStringLiteral("SELECT ID || ':' || Parent FROM Projects ORDER BY ID"));
    }
    // Each ProjectActivity row as "ID|ChangeType|User", in insertion order; "2|E|1" is an E row
    // for project 2 by user 1.
    QStringList projectJournal() {
        return columnOn(m_session->folder,
                        QStringLiteral("SELECT ID || '|' || ChangeType || '|' || User FROM "
                                       "ProjectActivity ORDER BY rowid"));
    }
    // The table name is appended to the SQL text as is, so callers pass only literal table names.
    qint64 count(const char* table) {
        return scalarOn(m_session->folder, QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table))
            .toLongLong();
    }

  private slots:
    // Users alice and bob are created. In the data rows, user 1 may run the project commands and
    // user 2 is refused.
    void init() {
        m_session = std::make_unique<Session>();
        const TestFolder& folder = m_session->folder;
        createDatabaseWith(folder, {{QStringLiteral("alice"), 1, 0, 1}, {QStringLiteral("bob")}});
        // Tasks 1 Current, 2 Other; projects 1 Alpha, 2 Beta, 3 Child of Alpha.
        execOn(folder, QStringLiteral("INSERT INTO Tasks (ID, Title, Status) VALUES (1, 'Current', 1), "
                                      "(2, 'Other', 1)"));
        // -1 in Parent marks a top-level project, so Child (3) is the only sub-project and sits
        // under Alpha (1).
        execOn(folder, QStringLiteral("INSERT INTO Projects (ID, Title, Parent) VALUES (1, 'Alpha', -1), "
                                      "(2, 'Beta', -1), (3, 'Child', 1)"));
        // The rows are written by SQL before DataModuleCreate runs; the test stops here if
        // creation fails.
        QVERIFY(m_session->dm.DataModuleCreate());
        // The current user is set to 1. Tests that need another user overwrite it.
        m_session->dm.CurrentUserID = 1;
    }
    // Destroys the session in the member order that the Session comment gives.
    void cleanup() { m_session.reset(); }

    // The prefixes are "Predecessor of " (15 characters) and "Successor to " (13 characters). Fits
    // exactly: 13 + 67 = 80, kept whole. Cut: 15 + 70 = 85 is too long, so 62 characters remain
    // and "..." brings the total to 80.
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
        // A plain cut would end in three of the seven blanks before "...". The blanks are dropped
        // instead, giving 13 + 61 + 3 = 77 characters.
        QTest::newRow("cut at a blank")
            << int(Side::Successor) << QString(61, QLatin1Char('y')) + "       tail"
            << QStringLiteral("Successor to ") + QString(61, QLatin1Char('y')) + "...";
    }
    // Row 1 is put into edit with the chosen title, because linkedTaskTitle reads it from the
    // field. The edit is cancelled afterwards, so nothing is stored.
    void linkedTaskTitle() {
        QFETCH(int, side);
        QFETCH(QString, other);
        QFETCH(QString, expected);
        QVERIFY(m_session->dm.ETasks.locate(QStringLiteral("ID"), 1));
        m_session->dm.ETasks.edit();
        task("Title").setValue(other);
        QCOMPARE(Dependencies::linkedTaskTitle(Side(side), task("Title")), expected);
        // Checks the result against the field's own size, the limit the new task's title must fit.
        QVERIFY(expected.size() <= task("Title").size());
        m_session->dm.ETasks.cancel();
    }

    // Predecessor means the other task (2) becomes the predecessor of task 1, stored as "1<-2".
    // Successor stores the reverse, "2<-1".
    void linkAndUnlink_data() {
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("row");
        QTest::newRow("other is the predecessor") << int(Side::Predecessor) << "1<-2";
        QTest::newRow("other is the successor") << int(Side::Successor) << "2<-1";
    }
    // The unrelated row 2<-2 is seeded first, to show that link and unlink touch only their own
    // key.
    void linkAndUnlink() {
        QFETCH(int, side);
        QFETCH(QString, row);
        execOn(m_session->folder,
               QStringLiteral("INSERT INTO Predecessors (TaskID, PredecessorID) VALUES (2, 2)"));
        Dependencies::link(db(), 1, 2, Side(side));
        QCOMPARE(links(), (QStringList{row, "2<-2"}));
        QCOMPARE(db().transactionDepth(), 0);
        // Splits the expected row back into the task and predecessor ids, so unlink is called with
        // the same key link produced.
        const qint64 t = row.section(QStringLiteral("<-"), 0, 0).toLongLong();
        const qint64 p = row.section(QStringLiteral("<-"), 1, 1).toLongLong();
        Dependencies::unlink(db(), t, p);
        QCOMPARE(links(), QStringList{"2<-2"});
        // Gone already (removed elsewhere meanwhile): nothing to do, no error.
        Dependencies::unlink(db(), t, p);
        QCOMPARE(links(), QStringList{"2<-2"});
    }

    // The second identical link is rejected by the database's UNIQUE key. The first link stays,
    // and no transaction is left open.
    void existingLinkIsRefusedByTheKey() {
        Dependencies::link(db(), 1, 2, Side::Predecessor);
        try {
            Dependencies::link(db(), 1, 2, Side::Predecessor);
            QFAIL("a second identical link was stored");
        } catch (const engine::EngineError& e) {
            QVERIFY2(e.message().contains(QLatin1String("UNIQUE constraint failed")),
                     qPrintable(e.message()));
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
    // The Title is typed into an open insert, and postLinked posts it and links it. The new ID is
    // 3 because tasks 1 and 2 already exist.
    void postLinked() {
        QFETCH(int, side);
        QFETCH(QString, row);
        m_session->dm.ETasks.insert();
        task("Title").setValue(QStringLiteral("Linked"));
        const qint64 created = Dependencies::postLinked(m_session->dm.ETasks, 1, Side(side));
        QCOMPARE(created, 3);
        // After the call the dataset is back in Browse and stands on the new row, so its ID field
        // equals the returned id.
        QCOMPARE(m_session->dm.ETasks.state(), engine::DatasetState::Browse);
        QCOMPARE(task("ID").asInteger(), created);
        QCOMPARE(links(), QStringList{row.arg(created)});
        // The journal row lists the typed title together with the defaults the post filled in.
        // Assigned To is alice because CurrentUserID is 1.
        QCOMPARE(taskJournal(), QStringList{"3|I|Title: Linked\r\nStatus: Incomplete\r\nPriority: 5\r\n"
                                            "Assigned To: alice\r\n"});
    }

    // A link that cannot be stored takes the new task and its journal row with it, and leaves the
    // insert open with what was typed; the next plain post links nothing.
    void postLinkedFailureLeavesNeither() {
        // Aborts every insert into Predecessors. The task insert goes through, and only the link
        // step fails.
        execOn(m_session->folder, QStringLiteral("CREATE TRIGGER NoLinks BEFORE INSERT ON Predecessors "
                                                 "BEGIN SELECT RAISE(ABORT, 'links refused'); END"));
        m_session->dm.ETasks.insert();
        task("Title").setValue(QStringLiteral("Linked"));
        try {
            Dependencies::postLinked(m_session->dm.ETasks, 1, Side::Predecessor);
            QFAIL("the post went through although its link failed");
        } catch (const engine::EngineError& e) {
            QVERIFY2(e.message().contains(QLatin1String("links refused")), qPrintable(e.message()));
        }
        // The counts match the seeded state: the task row and its journal row were removed
        // together with the failed link.
        QCOMPARE(count("Tasks"), 2);
        QCOMPARE(count("Activity"), 0);
        QCOMPARE(count("Predecessors"), 0);
        QCOMPARE(db().transactionDepth(), 0);
        QCOMPARE(m_session->dm.ETasks.state(), engine::DatasetState::Insert);
        QCOMPARE(task("Title").asString(), QStringLiteral("Linked"));
        // The insert is still open with the typed title and no ID yet, so the user can correct or
        // retry it.
        QVERIFY(task("ID").isNull());

        // Once the trigger is gone, a plain post stores the task and its journal row but no link.
        // The failed postLinked left no pending link behind.
        execOn(m_session->folder, QStringLiteral("DROP TRIGGER NoLinks"));
        m_session->dm.ETasks.post();
        QCOMPARE(count("Tasks"), 3);
        QCOMPARE(count("Activity"), 1);
        QCOMPARE(count("Predecessors"), 0);
    }

    // Stored with its journal row when the user may maintain projects and the tree stays a tree;
    // otherwise nothing is stored and the edit stays open for the caller to cancel.
    void setParent_data() {
        // Each row gives the user, the project, the new parent (-1 for top), the outcome, the
        // Projects rows afterwards, and the ProjectActivity rows.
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
        // Putting Alpha (1) under Child (3), which is already under Alpha, would close a loop. The
        // database rejects it as an EngineError.
        QTest::newRow("under its own child")
            << qint64(1) << qint64(1) << qint64(3) << Result::EngineError << before << QStringList{};
        QTest::newRow("without the right")
            << qint64(2) << qint64(2) << qint64(1) << Result::Refusal << before << QStringList{};
        // Project 9 does not exist: the outcome is Gone, nothing is stored and no edit is opened.
        QTest::newRow("gone") << qint64(1) << qint64(9) << qint64(1) << Result::Gone << before
                              << QStringList{};
    }
    // Changes the user first, so the refusal row runs as user 2.
    void setParent() {
        QFETCH(qint64, user);
        QFETCH(qint64, id);
        QFETCH(qint64, parent);
        QFETCH(Result, result);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, journal);
        m_session->dm.CurrentUserID = user;
        engine::TableDataset& table = m_session->dm.EProjects;
        // Standing on another row first: the command finds its own.
        QVERIFY(table.locate(QStringLiteral("ID"), 2));
        QCOMPARE(resultOf([&] { return ProjectCommands::setParent(table, id, parent); }), result);
        QCOMPARE(projects(), stored);
        QCOMPARE(projectJournal(), journal);
        QCOMPARE(db().transactionDepth(), 0);
        // Only a failure leaves the table editing, with the attempted ID and Parent in place for
        // the caller to cancel. Done and Gone leave it closed.
        const bool failed = result == Result::Refusal || result == Result::EngineError;
        QCOMPARE(table.editing(), failed);
        if (failed) {
            QCOMPARE(table.fieldByName(QStringLiteral("ID")).asInteger(), id);
            QCOMPARE(table.fieldByName(QStringLiteral("Parent")).asInteger(), parent);
            // Cancelling the failed edit writes nothing, so the stored rows stay unchanged.
            table.cancel();
            QCOMPARE(projects(), stored);
        }
    }

    // Removing Alpha (1) lifts Child (3) to the top (-1). Its own children, if it had any, would
    // stay where they are.
    void removeProject_data() {
        QTest::addColumn<qint64>("user");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<Result>("result");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("journal");
        const QStringList before{"1:-1", "2:-1", "3:1"};
        // Only the direct sub-project moves up.
        QTest::newRow("with a sub-project")
            << qint64(1) << qint64(1) << Result::Done << QStringList{"2:-1", "3:-1"} << QStringList{"1|D|1"};
        QTest::newRow("without the right")
            << qint64(2) << qint64(1) << Result::Refusal << before << QStringList{};
        QTest::newRow("gone") << qint64(1) << qint64(9) << Result::Gone << before << QStringList{};
    }
    // Task 2 is first put into project 1, so the check below can show that a removed project's
    // tasks become unassigned (-1) and are kept otherwise.
    void removeProject() {
        QFETCH(qint64, user);
        QFETCH(qint64, id);
        QFETCH(Result, result);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, journal);
        execOn(m_session->folder, QStringLiteral("UPDATE Tasks SET Project = 1 WHERE ID = 2"));
        m_session->dm.CurrentUserID = user;
        QVERIFY(m_session->dm.EProjects.locate(QStringLiteral("ID"), 2));
        QCOMPARE(resultOf([&] { return ProjectCommands::remove(m_session->dm.EProjects, id); }), result);
        QCOMPARE(projects(), stored);
        QCOMPARE(projectJournal(), journal);
        QCOMPARE(
            scalarOn(m_session->folder, QStringLiteral("SELECT Project FROM Tasks WHERE ID = 2")).toInt(),
            result == Result::Done ? -1 : 1);
        QCOMPARE(db().transactionDepth(), 0);
    }

    // One field of the row the tree stands on, stored with its journal row; when it cannot be,
    // the message says why and the row, the table and the user's open edit stay as they were.
    void rowCommand_data() {
        QTest::addColumn<Command>("command");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<qint64>("value"); // the project, or the parent project
        QTest::addColumn<Before>("before");
        QTest::addColumn<Result>("result");
        QTest::addColumn<QString>("message"); // part of the message shown, "" for none
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("journal");
        const QStringList tasks{"1:1:-1:Current", "2:1:1:Other"};
        const QStringList projects{"1:-1:Alpha", "2:-1:Beta", "3:1:Child"};
        const QString frozen = QStringLiteral("frozen");
        const QString gone = QStringLiteral("deleted by another user");
        // A locked row is reported through the data module's message, not through an exception,
        // and its outcome is Stopped.
        const QString locked = QString::fromLatin1(Tdm1::kTaskLockedMessage);
        const Command del = Command::Delete, move = Command::MoveTask, parent = Command::MoveProject;
        // -1 stands for no project, or for top level when moving a project.
        const qint64 none = -1;

        QTest::newRow("delete") << del << qint64(1) << none << Before::Nothing << Result::Done << ""
                                << QStringList{"1:0:-1:Current", tasks[1]}
                                << QStringList{"1|D|Status: Deleted\r\n"};
        QTest::newRow("delete stores the open edit with it")
            << del << qint64(1) << none << Before::Typed << Result::Done << ""
            << QStringList{"1:0:-1:Mine", tasks[1]} << QStringList{"1|D|Title: Mine\r\nStatus: Deleted\r\n"};
        QTest::newRow("delete the task being inserted")
            << del << qint64(0) << none << Before::Inserting << Result::Done << ""
            << QStringList{tasks[0], tasks[1], "3:0:-1:(New Task)"}
            << QStringList{
                   "3|D|Title: (New Task)\r\nStatus: Deleted\r\nPriority: 5\r\nAssigned To: alice\r\n"};
        QTest::newRow("delete refused by the database")
            << del << qint64(1) << none << Before::Frozen << Result::EngineError << frozen << tasks
            << QStringList{};
        QTest::newRow("delete refused keeps the open edit")
            << del << qint64(1) << none << Before::TypedFrozen << Result::EngineError << frozen << tasks
            << QStringList{};
        QTest::newRow("delete of a locked row") << del << qint64(1) << none << Before::Locked
                                                << Result::Stopped << locked << tasks << QStringList{};
        // The peer's delete leaves the row missing, and the update fails with an EngineError whose
        // message contains "deleted by another user".
        QTest::newRow("delete of a vanished row")
            << del << qint64(1) << none << Before::Vanished << Result::EngineError << gone
            << QStringList{tasks[1]} << QStringList{};
        QTest::newRow("delete of an unknown task")
            << del << qint64(9) << none << Before::Nothing << Result::Gone << "" << tasks << QStringList{};
        // A project set on a task is journalled by its title ("Beta"). No project is journalled as
        // the raw value -1.
        QTest::newRow("move into a project")
            << move << qint64(1) << qint64(2) << Before::Nothing << Result::Done << ""
            << QStringList{"1:1:2:Current", tasks[1]} << QStringList{"1|E|Project: Beta\r\n"};
        QTest::newRow("move out of every project")
            << move << qint64(2) << none << Before::Nothing << Result::Done << ""
            << QStringList{tasks[0], "2:1:-1:Other"} << QStringList{"2|E|Project: -1\r\n"};
        QTest::newRow("move of a locked row") << move << qint64(1) << qint64(2) << Before::Locked
                                              << Result::Stopped << locked << tasks << QStringList{};
        QTest::newRow("move refused keeps the open edit")
            << move << qint64(1) << qint64(2) << Before::TypedFrozen << Result::EngineError << frozen << tasks
            << QStringList{};
        QTest::newRow("project under another")
            << parent << qint64(2) << qint64(3) << Before::Nothing << Result::Done << ""
            << QStringList{projects[0], "2:3:Beta", projects[2]} << QStringList{"2|E|1"};
        QTest::newRow("project to the top with its open edit")
            << parent << qint64(3) << none << Before::Typed << Result::Done << ""
            << QStringList{projects[0], projects[1], "3:-1:Mine"} << QStringList{"3|E|1"};
        // The database rejects the loop with a message containing "ID = Parent", and the typed
        // title stays in the open edit.
        QTest::newRow("project under its own child")
            << parent << qint64(1) << qint64(3) << Before::Typed << Result::EngineError << "ID = Parent"
            << projects << QStringList{};
        QTest::newRow("project of a vanished row")
            << parent << qint64(2) << qint64(1) << Before::Vanished << Result::EngineError << gone
            << QStringList{projects[0], projects[2]} << QStringList{};
    }
    // All three commands run through one body: the table, its row format and its journal follow
    // from the command.
    void rowCommand() {
        QFETCH(Command, command);
        QFETCH(qint64, id);
        QFETCH(qint64, value);
        QFETCH(Before, before);
        QFETCH(Result, result);
        QFETCH(QString, message);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, journal);
        Session& s = *m_session;
        const bool onTasks = command != Command::MoveProject;
        engine::TableDataset& table = onTasks ? s.dm.ETasks : s.dm.EProjects;
        const char* tableName = onTasks ? "Tasks" : "Projects";
        // In SQLite, concatenating NULL yields NULL, so IFNULL keeps a task with a NULL Project
        // visible as "null" instead of an empty line.
        const QString rows =
            onTasks ? QStringLiteral("SELECT ID || ':' || Status || ':' || IFNULL(Project, 'null') "
                                     "|| ':' || Title FROM Tasks ORDER BY ID")
                    : QStringLiteral("SELECT ID || ':' || Parent || ':' || Title FROM Projects "
                                     "ORDER BY ID");
        // Sets task 1 to unassigned and task 2 to Alpha, matching the tasks baseline in the data
        // rows.
        execOn(s.folder, QStringLiteral("UPDATE Tasks SET Project = -1 WHERE ID = 1"));
        execOn(s.folder, QStringLiteral("UPDATE Tasks SET Project = 1 WHERE ID = 2"));
        // Declared before anything that can fail, so its destructor ends a started peer whatever
        // way the test leaves.
        Peer peer;
        // Standing on the row, as the tree's focused node has put it, or on another.
        QVERIFY(table.locate(QStringLiteral("ID"), before == Before::Nothing ? 2 : qMax(id, qint64(1))));
        const bool typed = before == Before::Typed || before == Before::TypedFrozen;
        // Setting a field puts the dataset into Edit, which QVERIFY confirms. This is the unsaved
        // retitle the commands must keep or store.
        if (typed) {
            table.fieldByName(QStringLiteral("Title")).setValue(QStringLiteral("Mine"));
            QVERIFY(table.editing());
        }
        // The trigger is created after typing, so the edit exists in memory but any UPDATE of the
        // table fails with "Tasks are frozen" or "Projects are frozen".
        if (before == Before::Frozen || before == Before::TypedFrozen)
            execOn(s.folder, QStringLiteral("CREATE TRIGGER Guard BEFORE UPDATE ON %1 BEGIN "
                                            "SELECT RAISE(ABORT, '%1 are frozen'); END")
                                 .arg(QLatin1String(tableName)));
        switch (before) {
        case Before::Nothing:
        case Before::Typed:
        case Before::Frozen:
        case Before::TypedFrozen:
            break;
        case Before::Locked:
            // The peer is given the data folder and the row id. The test waits for its "locked"
            // line, so the lock is held before the command runs.
            peer.process.start(peerProgram(),
                               {QStringLiteral("lock"), s.folder.dataFolder(), QString::number(id)});
            QVERIFY(peer.process.waitForStarted() && peer.process.waitForReadyRead(10000));
            QCOMPARE(peer.process.readLine().trimmed(), QByteArray("locked"));
            break;
        case Before::Vanished:
            // Removes the row behind the dataset's back; the dataset still holds the copy it read.
            execOn(s.folder,
                   QStringLiteral("DELETE FROM %1 WHERE ID = %2").arg(QLatin1String(tableName)).arg(id));
            break;
        case Before::Inserting:
            // Opens a new row with no ID. The command receives id 0 for it.
            table.insert();
            break;
        }
        // The title as the dataset shows it before the command, to check that a failure without a
        // user edit returns to browse with the same row.
        const QString typedBefore = table.fieldByName(QStringLiteral("Title")).asString();
        const QString field = command == Command::Delete     ? QStringLiteral("Status")
                              : command == Command::MoveTask ? QStringLiteral("Project")
                                                             : QStringLiteral("Parent");
        // The value of the command's own field before it runs. After a failure with a typed edit,
        // the field must be back to this value.
        const QVariant fieldBefore = table.fieldByName(field).value();

        QString thrown;
        // The message is recorded and the error rethrown, so resultOf still classifies it as
        // Refusal or EngineError.
        const Result got = resultOf([&] {
            try {
                switch (command) {
                case Command::Delete:
                    return TaskCommands::markDeleted(table, id);
                case Command::MoveTask:
                    return TaskCommands::moveToProject(table, id, value);
                case Command::MoveProject:
                    return TaskCommands::moveProject(table, id, value);
                }
            } catch (const engine::EngineError& e) {
                thrown = e.message();
                throw;
            }
            // Reached only if command matches no case.
            return Outcome::Gone;
        });
        QCOMPARE(got, result);
        // One message: the error's, or the data module's.
        const QStringList shown = thrown.isEmpty() ? s.host.messages : QStringList{thrown} + s.host.messages;
        QCOMPARE(shown.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QVERIFY2(shown.first().contains(message), qPrintable(shown.first()));
        QCOMPARE(columnOn(s.folder, rows), stored);
        QCOMPARE(onTasks ? taskJournal() : projectJournal(), journal);
        QCOMPARE(db().transactionDepth(), 0);
        // Whatever did not go through: the user's edit stays open as typed, anything else in browse.
        if (result == Result::Done) {
            QCOMPARE(table.state(), engine::DatasetState::Browse);
        } else if (typed) {
            QCOMPARE(table.state(), engine::DatasetState::Edit);
            QCOMPARE(table.fieldByName(QStringLiteral("Title")).asString(), QStringLiteral("Mine"));
            QCOMPARE(table.fieldByName(field).value(), fieldBefore);
        } else {
            QCOMPARE(table.state(), engine::DatasetState::Browse);
            QCOMPARE(table.fieldByName(QStringLiteral("Title")).asString(), typedBefore);
        }
    }

    // The node of a new task or project, and the project its row takes from the place.
    void newNodePlace_data() {
        QTest::addColumn<bool>("task");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("project");
        QTest::newRow("task above a task") << true << "a1"
                                           << "Unassigned[u1] Alpha[new a1 Child[c1]] Beta" << 1;
        QTest::newRow("task first in a project") << true << "Child"
                                                 << "Unassigned[u1] Alpha[a1 Child[new c1]] Beta" << 3;
        QTest::newRow("task in an empty project") << true << "Beta"
                                                  << "Unassigned[u1] Alpha[a1 Child[c1]] Beta[new]" << 2;
        QTest::newRow("task first in Unassigned") << true << "Unassigned"
                                                  << "Unassigned[new u1] Alpha[a1 Child[c1]] Beta" << -1;
        QTest::newRow("task without a focus") << true << ""
                                              << "new Unassigned[u1] Alpha[a1 Child[c1]] Beta" << -1;
        // A new project goes after the focused project in the same parent. From a task it goes
        // after that task's project: c1 puts it after Child, inside Alpha, so its parent is 1.
        QTest::newRow("project below a project") << false << "Child"
                                                 << "Unassigned[u1] Alpha[a1 Child[c1] new] Beta" << 1;
        QTest::newRow("project below a task's project") << false << "c1"
                                                        << "Unassigned[u1] Alpha[a1 Child[c1] new] Beta" << 1;
        QTest::newRow("project below Unassigned") << false << "u1"
                                                  << "Unassigned[u1] new Alpha[a1 Child[c1]] Beta" << -1;
        QTest::newRow("project without a focus") << false << ""
                                                 << "Unassigned[u1] Alpha[a1 Child[c1]] Beta new" << -1;
    }
    // The new node is titled "new" after it is added, so the printed shape shows where it landed.
    void newNodePlace() {
        QFETCH(bool, task);
        QFETCH(QString, from);
        QFETCH(QString, shape);
        QFETCH(int, project);
        ProjectViewTree tree;
        const controls::NodeId added =
            task ? AddNewTaskNode(tree.store, tree.at(from)) : AddNewProjectNode(tree.store, tree.at(from));
        tree.store.record(added).Title = QStringLiteral("new");
        QCOMPARE(tree.shape(), shape);
        QCOMPARE(ProjectOfPlace(tree.store, added), project);
    }

    // Owner is the project the dropped node ends up in: for a task, the project that holds it; for
    // a project, its parent.
    void dropPlace_data() {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("target");
        QTest::addColumn<controls::DropPosition>("where");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("owner");
        using controls::DropPosition;
        QTest::newRow("task above a task")
            << "u1"
            << "a1" << DropPosition::Above << "Unassigned Alpha[u1 a1 Child[c1]] Beta" << 1;
        QTest::newRow("task below a task")
            << "c1"
            << "a1" << DropPosition::Below << "Unassigned[u1] Alpha[a1 c1 Child] Beta" << 1;
        QTest::newRow("task on a project")
            << "a1"
            << "Beta" << DropPosition::On << "Unassigned[u1] Alpha[Child[c1]] Beta[a1]" << 2;
        // A task dropped above the top project Alpha does not go to the top level; it goes first
        // into Unassigned.
        QTest::newRow("task above a top project stays in Unassigned")
            << "a1"
            << "Alpha" << DropPosition::Above << "Unassigned[a1 u1] Alpha[Child[c1]] Beta" << -1;
        QTest::newRow("project above a top project")
            << "Child"
            << "Alpha" << DropPosition::Above << "Unassigned[u1] Child[c1] Alpha[a1] Beta" << -1;
        QTest::newRow("project on a project")
            << "Beta"
            << "Child" << DropPosition::On << "Unassigned[u1] Alpha[a1 Child[Beta c1]]" << 3;
        // Unassigned cannot take a sub-project, so a project dropped on it becomes its next
        // top-level sibling.
        QTest::newRow("project on Unassigned goes after it")
            << "Beta"
            << "Unassigned" << DropPosition::On << "Unassigned[u1] Beta Alpha[a1 Child[c1]]" << -1;
        QTest::newRow("project above an unassigned task goes after Unassigned")
            << "Child"
            << "u1" << DropPosition::Above << "Unassigned[u1] Child[c1] Alpha[a1] Beta" << -1;
    }
    // The place is checked before the move, then MoveToPlace applies it and the resulting tree is
    // compared.
    void dropPlace() {
        QFETCH(QString, node);
        QFETCH(QString, target);
        QFETCH(controls::DropPosition, where);
        QFETCH(QString, shape);
        QFETCH(int, owner);
        ProjectViewTree tree;
        const TreeDrop place = DropPlace(tree.store, tree.at(node), tree.at(target), where);
        QCOMPARE(place.owner, owner);
        MoveToPlace(tree.store, tree.at(node), place);
        QCOMPARE(tree.shape(), shape);
    }

    // The project window's tree Alpha[Child] Beta: a new project's node and the parent it takes.
    void projectWindowPlace_data() {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<bool>("asChild");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("parent");
        QTest::newRow("above a sub-project") << "Child" << false << "Alpha[new Child] Beta" << 1;
        QTest::newRow("above a top project") << "Alpha" << false << "new Alpha[Child] Beta" << -1;
        QTest::newRow("first child") << "Alpha" << true << "Alpha[new Child] Beta" << 1;
        QTest::newRow("only child") << "Beta" << true << "Alpha[Child] Beta[new]" << 2;
        QTest::newRow("without a focus") << "" << false << "new Alpha[Child] Beta" << -1;
        QTest::newRow("child without a focus") << "" << true << "new Alpha[Child] Beta" << -1;
    }
    // Builds the tree Alpha(1)[Child(3)] Beta(2) by hand. The empty focused title maps to
    // controls::NoNode.
    void projectWindowPlace() {
        QFETCH(QString, focused);
        QFETCH(bool, asChild);
        QFETCH(QString, shape);
        QFETCH(int, parent);
        ProjectTreeStore store(1);
        QHash<QString, controls::NodeId> nodes;
        auto add = [&](const QString& title, qint64 id, controls::NodeId under) {
            const controls::NodeId n = nodes[title] = store.addChild(under);
            store.record(n).ID = id;
            store.record(n).Title = title;
        };
        add(QStringLiteral("Alpha"), 1, controls::NoNode);
        add(QStringLiteral("Child"), 3, nodes["Alpha"]);
        add(QStringLiteral("Beta"), 2, controls::NoNode);
        const controls::NodeId added =
            AddProjectWindowNode(store, nodes.value(focused, controls::NoNode), asChild);
        store.record(added).Title = QStringLiteral("new");
        QCOMPARE(shapeOf(store), shape);
        QCOMPARE(ProjectWindowParentOf(store, added), parent);
    }
};

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this file.
QTEST_GUILESS_MAIN(TstCommandRules)
#include "tst_commandrules.moc"
