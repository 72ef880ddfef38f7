// The project record's rules without windows: defaults of a new project, the refusal of a
// project that would be its own parent or ancestor and of a user without the right, the journal
// row of every change and delete, and the project history's computed columns.
#include "dm/Rights.h"
#include "support/TestFolder.h"

#include <QtTest>

namespace {
// Stands in for the main window: gives the typed comment and records what it would do on each
// project event.
class ProjectHost : public RecordingHost {
  public:
    // Text handed to the data module as the change comment; the source reads it at each call, so a
    // test can set it just before post().
    QString comment;
    // The comment box opened (true) and closed (false).
    QList<bool> commentStates;
    // One "id title" entry per projectStored event, oldest first; tests take the first word of the
    // last entry as the stored record's ID.
    QStringList posted;
    // Counts only the cancels that undo an insert; cancelling an edit adds zero.
    int insertedNodesDeleted = 0;
    int cancels = 0;
    // The Changes text sent on each history move, and an empty string when the history has no row,
    // as emptyHistoryShowsNoText expects.
    QStringList changesShown;

    // init calls this before DataModuleCreate, so events raised during creation are recorded too;
    // init then clears changesShown.
    void watch(Tdm1& dm) {
        RecordingHost::watch(dm);
        // Only the second comment source is given, and it captures this host, so later assignments
        // to comment are seen by the next post().
        dm.setCommentSources({}, [this] { return comment; });
        // Turns on the main-window case; statusDescription shows that with this off, StatusDesc
        // stays empty even for a known status.
        dm.setDetailsShown(true);
        DataEvents* e = &dm.events();
        // Insert and edit starts log true, while stored and cancelled log false, so one complete
        // edit cycle reads {true, false}.
        connect(e, &DataEvents::projectInsertStarted, this, [this] { commentStates << true; });
        connect(e, &DataEvents::projectEditStarted, this, [this] { commentStates << true; });
        // A stored new project logs, for example, "5 (new project)".
        connect(e, &DataEvents::projectStored, this, [this](qint64 id, const QString& title) {
            commentStates << false;
            posted << QString::number(id) + QLatin1Char(' ') + title;
        });
        connect(e, &DataEvents::projectCancelling, this,
                [this](bool inserting) { insertedNodesDeleted += inserting ? 1 : 0; });
        connect(e, &DataEvents::projectCancelled, this, [this] {
            ++cancels;
            commentStates << false;
        });
        connect(e, &DataEvents::projectHistoryMoved, this,
                [this](const QString& changes) { changesShown << changes; });
    }
};
} // namespace

// init gives each test function and each data row a fresh folder, database, host and data module;
// cleanup drops them all, so no test sees another's rows or journal.
class TstProjectRules : public QObject {
    Q_OBJECT

    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<ProjectHost> m_host;
    std::unique_ptr<Tdm1> m_dm;

    // Type, user, change text and comment of every journal row, oldest first.
    QStringList journal() {
        QStringList out;
        m_dm->EDBDatabase1.select(
            QStringLiteral("SELECT ID || '|' || ChangeType || '|' || User || '|' || ifnull(Changes, 'NULL') "
                           "|| '|' || ifnull(Comment, 'NULL') FROM ProjectActivity ORDER BY rowid"),
            {}, [&](const QSqlQuery& q) { out << q.value(0).toString(); });
        return out;
    }
    QVariant scalar(const QString& sql) { return m_dm->EDBDatabase1.scalar(sql); }
    engine::Field& field(engine::Dataset& ds, const char* name) {
        return ds.fieldByName(QString::fromLatin1(name));
    }
    engine::Field& field(const char* name) { return field(m_dm->EProjects, name); }
    // Finds the project by title in the dataset; false means no such row, which the tests turn
    // into a failure.
    bool goTo(const char* title) {
        return m_dm->EProjects.locate(QStringLiteral("Title"), QString::fromLatin1(title));
    }

  private slots:
    // The folder is created for alice; the refusal tests withdraw the ProjectAdmin right of user 1
    // to make changes fail, and every other test runs without that step.
    void init() {
        m_folder = std::make_unique<TestFolder>(QStringLiteral("alice"));
        createDatabaseWith(*m_folder, {{QStringLiteral("alice"), 1, 0, 1}, {QStringLiteral("bob")}});
        execOn(*m_folder,
               QStringLiteral("UPDATE Users SET DisplayName = 'Alice A.' WHERE Username = 'alice'"));
        // 1 Alpha, 2 Beta, 3 Child of Alpha, 4 Grandchild of Child; a task in Alpha and one in Child.
        execOn(*m_folder, QStringLiteral("INSERT INTO Projects (Title, Parent) VALUES ('Alpha', -1), "
                                         "('Beta', -1), ('Child', 1), ('Grandchild', 3)"));
        // These tasks let the delete tests check that tasks of a deleted project are detached.
        execOn(*m_folder, QStringLiteral("INSERT INTO Tasks (Title, Status, Project) VALUES ('in alpha', 1, "
                                         "1), ('in child', 1, 3)"));
        m_host = std::make_unique<ProjectHost>();
        m_dm = std::make_unique<Tdm1>();
        m_host->watch(*m_dm);
        QVERIFY(m_dm->DataModuleCreate());
        // Journal rows carry this ID in the user column, which is why every expected row has 1
        // there.
        m_dm->CurrentUserID = 1;
        // Drops the history moves made while the module was being created, so each test sees only
        // its own.
        m_host->changesShown.clear();
    }
    // The data module is released first, then the host that watched it, and last the folder
    // holding the database file.
    void cleanup() {
        m_dm.reset();
        m_host.reset();
        m_folder.reset();
    }

    // A top-level project's journal text has no Project line. A sub-project adds "Project: Alpha"
    // followed by an empty line. Both end with an empty comment rather than NULL.
    void newProjectIsJournalled_data() {
        QTest::addColumn<qint64>("parent");
        QTest::addColumn<QString>("expected");
        QTest::newRow("top level untouched")
            << qint64(-1) << "5|I|1|Title: (new project)\r\nStatus: Incomplete\r\n|";
        QTest::newRow("sub-project")
            << qint64(1) << "5|I|1|Title: (new project)\r\nStatus: Incomplete\r\nProject: Alpha\r\n\r\n|";
    }
    void newProjectIsJournalled() {
        QFETCH(qint64, parent);
        QFETCH(QString, expected);
        // A row is made current first so the insert starts from a browsing dataset, as it would in
        // the window.
        QVERIFY(goTo("Beta"));
        m_dm->EProjects.insert();
        QCOMPARE(m_dm->ProjectChangeType, QChar(QLatin1Char('I')));
        QCOMPARE(m_host->commentStates, QList<bool>{true});
        // The top-level case leaves Parent as the insert set it, which the scalar check below
        // expects to be -1.
        if (parent != -1)
            field("Parent").setValue(parent);
        m_dm->EProjects.post();

        QCOMPARE(journal(), QStringList{expected});
        // Checks the defaults of a new row: title "(new project)", no owner (-1), status 1, which
        // the journal names Incomplete. Parent is whatever the data row chose.
        QCOMPARE(scalar(QStringLiteral("SELECT Title || ',' || Parent || ',' || AssignedTo || ',' || Status "
                                       "FROM Projects WHERE ID = 5"))
                     .toString(),
                 QStringLiteral("(new project),%1,-1,1").arg(parent));
        QCOMPARE(m_host->commentStates, (QList<bool>{true, false}));
        QCOMPARE(m_host->posted, QStringList{"5 (new project)"});
        // The history follows at once, and shows the new row's text.
        QCOMPARE(field(m_dm->EProjectActivity, "ChangeDesc").asString(), QStringLiteral("Added"));
        // Field 3 of the expected journal row is its Changes text, so this proves the history
        // moved to the new row.
        QCOMPARE(m_host->changesShown.last(), expected.section(QLatin1Char('|'), 3, 3));
    }

    void editsAreJournalled_data() {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QVariant>("value");
        // The date cases are compared against the system locale's short format, filled in by the
        // test itself.
        QTest::addColumn<QString>("expected"); // %1: the value as a short date
        QTest::newRow("apostrophe kept")
            << "Alpha"
            << "Title" << QVariant(QStringLiteral("Bob's project")) << "E|1|Title: Bob's project\r\n|";
        // A status of 0 is journalled as Deleted, not dropped as an empty value.
        QTest::newRow("status 0 stays a change") << "Alpha"
                                                 << "Status" << QVariant(0) << "E|1|Status: Deleted\r\n|";
        QTest::newRow("owner by name") << "Alpha"
                                       << "AssignedTo" << QVariant(1) << "E|1|Owner: Alice A.\r\n|";
        QTest::newRow("start date") << "Alpha"
                                    << "StartDate" << QVariant(QDate(2026, 3, 1))
                                    << "E|1|Start Date: %1\r\n|";
        QTest::newRow("due date") << "Alpha"
                                  << "DueDate" << QVariant(QDate(2026, 4, 2)) << "E|1|Due Date: %1\r\n|";
        QTest::newRow("date complete")
            << "Alpha"
            << "DateComplete" << QVariant(QDate(2026, 5, 3)) << "E|1|Date Complete: %1\r\n|";
        // A parent that exists is journalled by its title. The top-level value -1 and the unknown
        // ID 99 are written as plain numbers. Every Project line ends with an extra empty line.
        QTest::newRow("parent to another") << "Child"
                                           << "Parent" << QVariant(2) << "E|1|Project: Beta\r\n\r\n|";
        QTest::newRow("parent to top level") << "Child"
                                             << "Parent" << QVariant(-1) << "E|1|Project: -1\r\n\r\n|";
        QTest::newRow("parent to a missing id") << "Grandchild"
                                                << "Parent" << QVariant(99) << "E|1|Project: 99\r\n\r\n|";
    }
    void editsAreJournalled() {
        QFETCH(QString, project);
        QFETCH(QString, fieldName);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        QVERIFY(goTo(project.toLatin1().constData()));
        const qint64 id = field("ID").asInteger();
        // No explicit edit() is called; setting the value starts the edit, as the change type E
        // checked next shows.
        m_dm->EProjects.fieldByName(fieldName).setValue(value);
        QCOMPARE(m_dm->ProjectChangeType, QChar(QLatin1Char('E')));
        m_dm->EProjects.post();
        if (expected.contains(QLatin1String("%1")))
            expected = expected.arg(QLocale::system().toString(value.toDate(), QLocale::ShortFormat));
        QCOMPARE(journal(), QStringList{QString::number(id) + QLatin1Char('|') + expected});
        // Naming the new parent did not move the record.
        QCOMPARE(field("ID").asInteger(), id);
        QCOMPARE(m_host->posted.last().section(QLatin1Char(' '), 0, 0).toLongLong(), id);
    }

    void commentFromTheHostCut() {
        QVERIFY(goTo("Alpha"));
        // The comment is 105 characters long: "it's " and 100 x. The stored comment keeps the
        // first 80, that is "it's " and 75 x, and the apostrophe is not escaped away.
        m_host->comment = QStringLiteral("it's ") + QString(100, QLatin1Char('x'));
        field("Title").setValue(QStringLiteral("renamed"));
        m_dm->EProjects.post();
        // section(4) takes everything from the fifth field on, so the comment is compared whole.
        QCOMPARE(journal().last().section(QLatin1Char('|'), 4),
                 QStringLiteral("it's ") + QString(75, QLatin1Char('x')));
    }

    // Child has ID 3, so setting its Parent to 3 must fail with "ID = Parent". The dataset stays
    // in Edit, the stored parent stays 1, and no journal row is written. The same open edit then
    // posts once given a valid parent.
    void ownParentIsRefused() {
        QVERIFY(goTo("Child"));
        field("Parent").setValue(3);
        try {
            m_dm->EProjects.post();
            QFAIL("a project became its own parent");
        } catch (const engine::EngineError& e) {
            QCOMPARE(e.message(), QStringLiteral("ID = Parent"));
        }
        QCOMPARE(m_dm->EProjects.state(), engine::DatasetState::Edit);
        QCOMPARE(scalar(QStringLiteral("SELECT Parent FROM Projects WHERE ID = 3")).toInt(), 1);
        QVERIFY(journal().isEmpty());
        // Mended, the same edit goes through.
        field("Parent").setValue(2);
        m_dm->EProjects.post();
        QCOMPARE(journal(), QStringList{"3|E|1|Project: Beta\r\n\r\n|"});
    }

    // Another copy changes the stored parents after this one has begun a move: the move is checked
    // against the parents as stored when it is written, up the whole chain.
    void ancestorThroughAnotherCopy_data() {
        // Traced cases follow. Beta under Alpha, while Alpha was put under Beta, is refused. Alpha
        // under Beta, while Beta was put under Grandchild (chain 4, 3, 1), is refused. Grandchild
        // under Beta, while Beta went under Alpha, passes. Beta under Grandchild, beside a stored
        // loop of 3 and 4, passes: that chain never reaches 2.
        QTest::addColumn<QString>("moved");
        QTest::addColumn<int>("newParent");
        QTest::addColumn<QString>("otherCopy");
        QTest::addColumn<bool>("refused");
        QTest::newRow("made children of each other")
            << "Beta" << 1 << "UPDATE Projects SET Parent = 2 WHERE ID = 1" << true;
        QTest::newRow("under its own grandchild's descendant")
            << "Alpha" << 2 << "UPDATE Projects SET Parent = 4 WHERE ID = 2" << true;
        QTest::newRow("a move elsewhere meanwhile")
            << "Grandchild" << 2 << "UPDATE Projects SET Parent = 1 WHERE ID = 2" << false;
        QTest::newRow("beside a loop stored already")
            << "Beta" << 4 << "UPDATE Projects SET Parent = 4 WHERE ID = 3" << false;
    }
    void ancestorThroughAnotherCopy() {
        QFETCH(QString, moved);
        QFETCH(int, newParent);
        QFETCH(QString, otherCopy);
        QFETCH(bool, refused);
        QVERIFY(goTo(moved.toLatin1().constData()));
        const qint64 id = field("ID").asInteger();
        // Read before the other copy writes, so a refused move can be checked against the old
        // stored value.
        const qint64 parentBefore = field("Parent").asInteger();
        field("Parent").setValue(newParent);
        // Written straight to the folder's database, bypassing this dataset, whose view of the
        // parents is now stale.
        execOn(*m_folder, otherCopy);
        QString error;
        try {
            m_dm->EProjects.post();
        } catch (const engine::EngineError& e) {
            error = e.message();
        }
        QCOMPARE(error, refused ? QStringLiteral("ID = Parent") : QString());
        QCOMPARE(scalar(QStringLiteral("SELECT Parent FROM Projects WHERE ID = %1").arg(id)).toLongLong(),
                 refused ? parentBefore : qint64(newParent));
        // A refused move writes no journal row, and an accepted one writes exactly one.
        QCOMPARE(journal().size(), refused ? 0 : 1);
        QCOMPARE(m_dm->EProjects.state(),
                 refused ? engine::DatasetState::Edit : engine::DatasetState::Browse);
    }

    // A right taken away by another administrator counts for the next change, whichever it is;
    // nothing of it is stored.
    void refusedWithoutTheRight_data() {
        // Each case withdraws the right in a different way: cleared to 0, set to NULL, or the user
        // row deleted. The tests expect the same refusal from all three.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("withdraw");
        const QString unset = QStringLiteral("UPDATE Users SET ProjectAdmin = 0 WHERE ID = 1");
        QTest::newRow("edit") << "edit" << unset;
        QTest::newRow("insert, right NULL") << "insert"
                                            << "UPDATE Users SET ProjectAdmin = NULL WHERE ID = 1";
        QTest::newRow("delete") << "delete" << unset;
        QTest::newRow("move to the top level, own row gone") << "root"
                                                             << "DELETE FROM Users WHERE ID = 1";
    }
    void refusedWithoutTheRight() {
        QFETCH(QString, operation);
        QFETCH(QString, withdraw);
        // Whole-table snapshots, taken before the change, so any stored side effect on projects or
        // tasks shows up as a difference.
        const QString projects =
            QStringLiteral("SELECT group_concat(ID || ':' || Parent || ':' || Title) FROM Projects");
        const QString tasks = QStringLiteral("SELECT group_concat(Title || ':' || Project) FROM Tasks");
        const QVariant projectsBefore = scalar(projects);
        const QVariant tasksBefore = scalar(tasks);
        QVERIFY(goTo("Child"));
        // The right is withdrawn after the dataset was loaded, so the check must read the current
        // right at the moment of the change.
        execOn(*m_folder, withdraw);
        QString refusal;
        try {
            if (operation == QLatin1String("edit")) {
                field("Title").setValue(QStringLiteral("renamed"));
                m_dm->EProjects.post();
            } else if (operation == QLatin1String("insert")) {
                m_dm->EProjects.insert();
                m_dm->EProjects.post();
            } else if (operation == QLatin1String("delete")) {
                m_dm->EProjects.remove();
            } else {
                // Child has ID 3; moving it to the top level is refused like the dataset
                // operations.
                m_dm->MoveProjectToRootLevel(3);
            }
            QFAIL("the change was stored");
        } catch (const engine::EngineError& e) {
            QVERIFY(Rights::isRefusal(e));
            refusal = e.message();
        }
        QCOMPARE(refusal, QStringLiteral("Only project administrators may maintain projects."));
        QCOMPARE(scalar(projects), projectsBefore);
        QCOMPARE(scalar(tasks), tasksBefore);
        QVERIFY(journal().isEmpty());
        // A refused change must not leave a transaction open.
        QCOMPARE(m_dm->EDBDatabase1.transactionDepth(), 0);
        QVERIFY(m_host->posted.isEmpty());
    }

    // The project row and its journal row commit together: a journal that cannot be written
    // stores nothing, says why and keeps the edit open with what was typed.
    void journalFailureStoresNothing() {
        QVERIFY(goTo("Alpha"));
        // A trigger that aborts any journal insert; the project update must be rolled back with
        // it, and the error must carry the trigger's text.
        m_dm->EDBDatabase1.exec(QStringLiteral("CREATE TRIGGER NoJournal BEFORE INSERT ON ProjectActivity "
                                               "BEGIN SELECT RAISE(ABORT, 'journal refused'); END"));
        field("Title").setValue(QStringLiteral("renamed"));
        try {
            m_dm->EProjects.post();
            QFAIL("the journal failure was not reported");
        } catch (const engine::EngineError& e) {
            QVERIFY2(e.message().contains(QLatin1String("journal refused")), qPrintable(e.message()));
        }
        QCOMPARE(scalar(QStringLiteral("SELECT Title FROM Projects WHERE ID = 1")).toString(),
                 QStringLiteral("Alpha"));
        QCOMPARE(m_dm->EProjects.state(), engine::DatasetState::Edit);
        // The typed title survives the failure, so the same edit can be posted again once the
        // journal works.
        QCOMPARE(field("Title").asString(), QStringLiteral("renamed"));
        QVERIFY(m_host->posted.isEmpty());
        QVERIFY(journal().isEmpty());
        // With the trigger gone, the still-open edit posts and journals normally.
        m_dm->EDBDatabase1.exec(QStringLiteral("DROP TRIGGER NoJournal"));
        m_dm->EProjects.post();
        QCOMPARE(m_host->posted, QStringList{"1 renamed"});
        QCOMPARE(journal(), QStringList{"1|E|1|Title: renamed\r\n|"});
    }

    void deleteDetachesAndJournals() {
        QVERIFY(goTo("Alpha"));
        // A delete journals no comment, so this text must not appear; the row expects NULL for
        // both changes and comment.
        m_host->comment = QStringLiteral("not used");
        m_dm->EProjects.remove();
        QCOMPARE(journal(), QStringList{"1|D|1|NULL|NULL"});
        // Deleting Alpha moves its direct child Child (3) to the top level. Grandchild keeps
        // parent 3, Alpha's task moves to -1, and the task in Child is untouched.
        QCOMPARE(scalar(QStringLiteral("SELECT group_concat(ID || ':' || Parent) FROM Projects")).toString(),
                 QStringLiteral("2:-1,3:-1,4:3"));
        QCOMPARE(scalar(QStringLiteral("SELECT group_concat(Title || ':' || Project) FROM Tasks")).toString(),
                 QStringLiteral("in alpha:-1,in child:3"));
    }

    // A delete whose companions fail leaves everything as it was.
    void failedDeleteChangesNothing() {
        QVERIFY(goTo("Alpha"));
        // Blocking every update of Projects makes detaching Alpha's child fail. The whole delete
        // must then leave the journal, the four projects, the task and the current row as they
        // were.
        m_dm->EDBDatabase1.exec(QStringLiteral("CREATE TRIGGER NoMove BEFORE UPDATE ON Projects "
                                               "BEGIN SELECT RAISE(ABORT, 'move refused'); END"));
        try {
            m_dm->EProjects.remove();
            QFAIL("the failed update was not reported");
        } catch (const engine::EngineError& e) {
            QVERIFY2(e.message().contains(QLatin1String("move refused")), qPrintable(e.message()));
        }
        QVERIFY(journal().isEmpty());
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM Projects")).toInt(), 4);
        QCOMPARE(scalar(QStringLiteral("SELECT Project FROM Tasks WHERE Title = 'in alpha'")).toInt(), 1);
        QCOMPARE(field("Title").asString(), QStringLiteral("Alpha"));
    }

    void cancelWritesNothing_data() {
        QTest::addColumn<bool>("inserting");
        QTest::newRow("insert") << true;
        QTest::newRow("edit") << false;
    }
    void cancelWritesNothing() {
        QFETCH(bool, inserting);
        QVERIFY(goTo("Alpha"));
        // In the edit case, setValue below starts the edit, so both cases log the same open and
        // close pair.
        if (inserting)
            m_dm->EProjects.insert();
        field("Title").setValue(QStringLiteral("dropped"));
        m_dm->EProjects.cancel();
        QCOMPARE(m_host->insertedNodesDeleted, inserting ? 1 : 0);
        QCOMPARE(m_host->cancels, 1);
        QCOMPARE(m_host->commentStates, (QList<bool>{true, false}));
        // After cancelling an insert, the dataset is back on Alpha with its stored title.
        QCOMPARE(field("Title").asString(), QStringLiteral("Alpha"));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM Projects")).toInt(), 4);
        QVERIFY(journal().isEmpty());
    }

    void statusDescription_data() {
        QTest::addColumn<bool>("mainWindow");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        // Statuses 0 to 3 have names; any other value, and any value when details are not shown,
        // gives an empty text.
        QTest::newRow("deleted") << true << 0 << "Deleted";
        QTest::newRow("incomplete") << true << 1 << "Incomplete";
        QTest::newRow("complete") << true << 2 << "Complete";
        QTest::newRow("on hold") << true << 3 << "On Hold";
        QTest::newRow("unknown") << true << 4 << "";
        QTest::newRow("negative") << true << -1 << "";
        QTest::newRow("without main window") << false << 2 << "";
    }
    void statusDescription() {
        QFETCH(bool, mainWindow);
        QFETCH(int, status);
        QFETCH(QString, expected);
        m_dm->setDetailsShown(mainWindow);
        // Sets the status of every project at once through a bound parameter, so Beta's row
        // carries the value under test.
        m_dm->EDBDatabase1.exec(QStringLiteral("UPDATE Projects SET Status = ?"), {status});
        QVERIFY(goTo("Beta"));
        QCOMPARE(field("StatusDesc").asString(), expected);
    }

    void historyOldestFirstWithGoneUsers() {
        // Three rows for Alpha are inserted out of date order. Bob (user 2) is then deleted, so
        // the history must sort oldest first and keep his row with an empty display name.
        for (const auto& [stamp, user, type] : {std::tuple{"2026-01-02 09:00:00.000", 2, "E"},
                                                {"2026-01-01 09:00:00.000", 1, "I"},
                                                {"2026-01-03 09:00:00.000", 1, "D"}})
            m_dm->EDBDatabase1.exec(QStringLiteral("INSERT INTO ProjectActivity (ID, ChangeDate, User, "
                                                   "ChangeType, Changes) VALUES (1, ?, ?, ?, ?)"),
                                    {QString::fromLatin1(stamp), user, QString::fromLatin1(type),
                                     QStringLiteral("text of ") + QString::fromLatin1(stamp).left(10)});
        // A row for Beta without a date; it must not appear in Alpha's history.
        m_dm->EDBDatabase1.exec(
            QStringLiteral("INSERT INTO ProjectActivity (ID, User, ChangeType) VALUES (2, 1, 'I')"));
        m_dm->EDBDatabase1.exec(QStringLiteral("DELETE FROM Users WHERE Username = 'bob'"));
        QVERIFY(goTo("Alpha"));
        engine::TableDataset& history = m_dm->EProjectActivity;
        QStringList rows;
        // The loop stops on the newest row, so the last shown text is that row's Changes. first()
        // then moves back and shows the oldest row's text.
        for (history.first(); !history.eof(); history.next())
            rows << field(history, "ChangeDate").asString().left(10) + QLatin1Char(' ') +
                        field(history, "ChangeDesc").asString() + QLatin1Char(' ') +
                        field(history, "DisplayName").asString();
        QCOMPARE(rows, (QStringList{"2026-01-01 Added Alice A.", "2026-01-02 Changed ",
                                    "2026-01-03 Deleted Alice A."}));
        QCOMPARE(m_host->changesShown.last(), QStringLiteral("text of 2026-01-03"));
        history.first();
        QCOMPARE(m_host->changesShown.last(), QStringLiteral("text of 2026-01-01"));
    }

    void emptyHistoryShowsNoText() {
        m_dm->EDBDatabase1.exec(QStringLiteral(
            "INSERT INTO ProjectActivity (ID, User, ChangeType, Changes) VALUES (1, 1, 'E', 'x')"));
        QVERIFY(goTo("Alpha"));
        m_dm->EProjectActivity.first();
        QCOMPARE(m_host->changesShown.last(), QStringLiteral("x"));
        QVERIFY(goTo("Beta"));
        // Beta has no history rows; the empty string emitted then tells the host to clear the text
        // shown from Alpha's row.
        m_dm->EProjectActivity.first();
        QVERIFY(m_dm->EProjectActivity.isEmpty());
        QCOMPARE(m_host->changesShown.last(), QString());
    }

    // Codes are matched case-sensitively. Only I, E and D have words, so "e" and unknown codes
    // give an empty text.
    void actionWords_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("word");
        QTest::newRow("insert") << "I"
                                << "Added";
        QTest::newRow("edit") << "E"
                              << "Changed";
        QTest::newRow("delete") << "D"
                                << "Deleted";
        QTest::newRow("unknown") << "X"
                                 << "";
        QTest::newRow("lower case") << "e"
                                    << "";
    }
    void actionWords() {
        QFETCH(QString, code);
        QFETCH(QString, word);
        // The row belongs to Beta (ID 2), so after goTo it is Beta's only history row.
        m_dm->EDBDatabase1.exec(
            QStringLiteral("INSERT INTO ProjectActivity (ID, User, ChangeType) VALUES (2, 1, ?)"), {code});
        QVERIFY(goTo("Beta"));
        QCOMPARE(field(m_dm->EProjectActivity, "ChangeType").asString(), code);
        QCOMPARE(field(m_dm->EProjectActivity, "ChangeDesc").asString(), word);
    }
};

// Runs the tests with a core application and no windows.
QTEST_GUILESS_MAIN(TstProjectRules)
#include "tst_projectrules.moc"
