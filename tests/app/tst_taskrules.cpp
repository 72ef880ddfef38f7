// The task record's rules without windows: defaults of a new task, completion dates, and the
// journal row every post writes with its change.
#include "dm/TaskList.h"
#include "support/WindowStandIn.h"

#include <QtTest>

// Tests of how the data module posts tasks: defaults, completion dates, journal rows, events sent
// to a window, and behaviour when the journal cannot be written.
class TstTaskRules : public QObject {
    Q_OBJECT

    std::unique_ptr<TestFolder> m_folder;
    // Records the events and messages the module sends and supplies the comment typed for a
    // change.
    std::unique_ptr<WindowStandIn> m_host;
    std::unique_ptr<Tdm1> m_dm;

    // Each Activity row as ChangeType|User|Changes|Comment in the order written, with a null
    // Changes or Comment shown as empty, so whole rows can be compared as text.
    QStringList journal() {
        QStringList out;
        m_dm->EDBDatabase1.select(
            QStringLiteral("SELECT ChangeType || '|' || User || '|' || ifnull(Changes, '') || '|' "
                           "|| ifnull(Comment, '') FROM Activity ORDER BY rowid"),
            {}, [&](const QSqlQuery& q) { out << q.value(0).toString(); });
        return out;
    }
    engine::Field& field(const char* name) { return m_dm->ETasks.fieldByName(QString::fromLatin1(name)); }
    // Inserts, titles and posts a task, then returns the ID the posted row holds.
    qint64 newTask(const QString& title) {
        m_dm->ETasks.insert();
        field("Title").setValue(title);
        m_dm->ETasks.post();
        return field("ID").asInteger();
    }

  private slots:
    void init() {
        m_folder = std::make_unique<TestFolder>(QStringLiteral("alice"));
        createDatabaseWith(*m_folder, {{QStringLiteral("alice")}, {QStringLiteral("bob")}});
        // The display name is set before the module opens, so a new task's journal row reads
        // Assigned To: Alice A.
        execOn(*m_folder,
               QStringLiteral("UPDATE Users SET DisplayName = 'Alice A.' WHERE Username = 'alice'"));
        m_host = std::make_unique<WindowStandIn>();
        m_dm = std::make_unique<Tdm1>();
        m_host->watch(*m_dm);
        QVERIFY(m_dm->DataModuleCreate());
        // Journal rows written after this carry user 1.
        m_dm->CurrentUserID = 1;
    }
    void cleanup() {
        m_dm.reset();
        m_host.reset();
        m_folder.reset();
    }

    void newTaskUntouched() {
        m_dm->ETasks.insert();
        QCOMPARE(m_dm->TaskChangeType, QChar(QLatin1Char('I')));
        m_dm->ETasks.post();
        // A new task's row lists its defaults, each line closed by \r\n, with an empty comment.
        QCOMPARE(journal(),
                 QStringList{"I|1|Title: (New Task)\r\nStatus: Incomplete\r\nPriority: 5\r\nAssigned To: "
                             "Alice A.\r\n|"});
        QVERIFY(m_host->events.contains(QStringLiteral("taskStored")));
        // The history now lists the new row first.
        QCOMPARE(m_dm->EActivity.fieldByName(QStringLiteral("ChangeDesc")).asString(),
                 QStringLiteral("Added"));
    }

    // Each word of change names one edit made in editsAreJournalled; status 0 journals as a delete
    // (D), other changes as edits (E), an apostrophe is dropped, and each \r and \n of the
    // description becomes one blank, so \r\n leaves two.
    void editsAreJournalled_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("expected");
        QTest::newRow("status and priority") << "status2 priority3"
                                             << "E|1|Status: Complete\r\nPriority: 3\r\n|";
        QTest::newRow("delete") << "status0"
                                << "D|1|Status: Deleted\r\n|";
        QTest::newRow("working alone") << "working1"
                                       << "E|1|Working: 1\r\n|";
        QTest::newRow("apostrophes and lines") << "title description"
                                               << "E|1|Title: Bobs task\r\nDescription: first  second third|";
    }
    void editsAreJournalled() {
        QFETCH(QString, change);
        QFETCH(QString, expected);
        newTask(QStringLiteral("task"));
        // Counted after newTask, so its own insert row is not part of the check.
        const int before = int(journal().size());
        if (change.contains(QLatin1String("status2")))
            field("Status").setValue(2);
        if (change.contains(QLatin1String("status0")))
            field("Status").setValue(0);
        if (change.contains(QLatin1String("priority3")))
            field("Priority").setValue(3);
        if (change.contains(QLatin1String("working1")))
            field("Working").setValue(1);
        if (change.contains(QLatin1String("title")))
            field("Title").setValue(QStringLiteral("Bob's task"));
        if (change.contains(QLatin1String("description")))
            field("Description").setValue(QStringLiteral("first\r\nsecond\nthird"));
        m_dm->ETasks.post();
        // A single post writes exactly one journal row, however many fields it changed.
        QCOMPARE(journal().size(), before + 1);
        QCOMPARE(journal().last(), expected);
    }

    void commentWithoutApostrophesAndCut() {
        newTask(QStringLiteral("task"));
        // 105 characters; dropping the apostrophe leaves 104, and the row keeps the first 80, "its
        // " plus 76 x.
        m_host->taskComment = QStringLiteral("it's ") + QString(100, QLatin1Char('x'));
        field("Priority").setValue(2);
        m_dm->ETasks.post();
        // The fourth field of the row is the comment.
        QCOMPARE(journal().last().section(QLatin1Char('|'), 3),
                 QStringLiteral("its ") + QString(76, QLatin1Char('x')));
    }

    void completionIsStampedAndKept() {
        newTask(QStringLiteral("task"));
        field("Status").setValue(2);
        m_dm->ETasks.post();
        QCOMPARE(field("DateComplete").asDate(), QDate::currentDate());
        // An older date is written straight to the table, and refresh reloads the dataset so it
        // sees it.
        m_dm->EDBDatabase1.exec(QStringLiteral("UPDATE Tasks SET DateComplete = '2020-01-01'"));
        m_dm->ETasks.refresh();
        // Reopening leaves the stored date as it is.
        field("Status").setValue(1); // reopened: the date stays
        m_dm->ETasks.post();
        QCOMPARE(field("DateComplete").asDate(), QDate(2020, 1, 1));
        // Completing again stamps the current date once more.
        field("Status").setValue(2); // completed again: a new date
        m_dm->ETasks.post();
        QCOMPARE(field("DateComplete").asDate(), QDate::currentDate());
    }

    void movingOnPostsTheEdit() {
        const qint64 first = newTask(QStringLiteral("first"));
        newTask(QStringLiteral("second"));
        QVERIFY(m_dm->ETasks.locate(QStringLiteral("ID"), first));
        const int before = int(journal().size());
        field("Priority").setValue(9);
        // Moving on from an edited row posts it, with one journal row, as post does.
        m_dm->ETasks.next();
        QCOMPARE(journal().size(), before + 1);
        QCOMPARE(journal().last(), QStringLiteral("E|1|Priority: 9\r\n|"));
    }

    // What a window hears of a change, in the order it reacts: the new row shown before its title
    // is typed, the focus out of the panel before a cancel undoes the values, the stored row once
    // its lists are read again.
    void eventsInOrder_data() {
        // The numbers after dependencyListMoved are compared as sent and not read by the test.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("insert, post")
            << "insert post"
            << QStringList{"taskInsertStarted", "taskRecordChanged", "dependencyListMoved 1 0",
                           "dependencyListMoved 0 0", "taskStored"};
        QTest::newRow("edit, cancel")
            << "edit cancel" << QStringList{"taskEditStarted", "taskCancelling 0", "taskCancelled"};
        QTest::newRow("insert, cancel")
            << "insert cancel"
            << QStringList{"taskInsertStarted", "taskRecordChanged",       "taskCancelling 1",
                           "taskCancelled",     "dependencyListMoved 1 0", "dependencyListMoved 0 0",
                           "taskListsRead",     "taskRecordChanged"};
    }
    void eventsInOrder() {
        QFETCH(QString, steps);
        QFETCH(QStringList, expected);
        // A stored row is made first and its events cleared, so only the events of the steps are
        // compared.
        newTask(QStringLiteral("kept"));
        m_host->events.clear();
        // insert, edit (setting Priority), post, and any other word cancels.
        for (const QString& step : steps.split(QLatin1Char(' '))) {
            if (step == QLatin1String("insert"))
                m_dm->ETasks.insert();
            else if (step == QLatin1String("edit"))
                field("Priority").setValue(2);
            else if (step == QLatin1String("post"))
                m_dm->ETasks.post();
            else
                m_dm->ETasks.cancel();
        }
        QCOMPARE(m_host->events, expected);
    }

    // Bulk work: no window follows the record and no typed comment is taken, but messages still
    // reach the user; once the scope ends, the window follows again.
    void quietScopeLetsOnlyMessagesThrough() {
        newTask(QStringLiteral("kept"));
        m_host->events.clear();
        m_host->taskComment = QStringLiteral("typed for another change");
        {
            // For the scope's lifetime events and the typed comment are withheld, while messages
            // still go through.
            Tdm1::QuietScope quiet(*m_dm);
            m_dm->ETasks.insert();
            field("Title").setValue(QStringLiteral("bulk"));
            m_dm->ETasks.post();
            m_dm->message(QStringLiteral("still shown"), MessageKind::Warning);
        }
        QCOMPARE(m_host->events, QStringList());
        QCOMPARE(m_host->messages, QStringList{"still shown"});
        // The journal row is still written; only its comment field, checked next, is left empty.
        QVERIFY(journal().last().startsWith(QLatin1String("I|1|Title: bulk\r\n")));
        QCOMPARE(journal().last().section(QLatin1Char('|'), 3), QString());
        field("Priority").setValue(2);
        // Once the scope has ended, an edit reaches the window again.
        QCOMPARE(m_host->events, QStringList{"taskEditStarted"});
    }

    void cancelWritesNothing() {
        newTask(QStringLiteral("kept"));
        const int before = int(journal().size());
        field("Title").setValue(QStringLiteral("dropped"));
        m_dm->ETasks.cancel();
        // Cancel brings back the stored title and writes no journal row.
        QCOMPARE(field("Title").asString(), QStringLiteral("kept"));
        QCOMPARE(journal().size(), before);
    }

    // A change and its journal row commit together: a journal that cannot be written stores
    // nothing, says why, and keeps the edit open with what was typed, for a new insert too.
    void journalFailureStoresNothing_data() {
        QTest::addColumn<bool>("inserting");
        QTest::newRow("edit") << false;
        QTest::newRow("insert") << true;
    }
    void journalFailureStoresNothing() {
        QFETCH(bool, inserting);
        newTask(QStringLiteral("task"));
        const QStringList before = journal();
        // From here every insert into Activity aborts with this message.
        m_dm->EDBDatabase1.exec(QStringLiteral("CREATE TRIGGER NoJournal BEFORE INSERT ON Activity "
                                               "BEGIN SELECT RAISE(ABORT, 'journal refused'); END"));
        if (inserting)
            m_dm->ETasks.insert();
        field("Title").setValue(QStringLiteral("renamed"));
        try {
            m_dm->ETasks.post();
            // Reached only if post returned without throwing.
            QFAIL("the journal failure was not reported");
        } catch (const engine::EngineError& e) {
            // The database's own message travels up in the EngineError.
            QVERIFY2(e.message().contains(QLatin1String("journal refused")), qPrintable(e.message()));
        }
        // The table still holds only the first title, so the task change was not stored without
        // its journal row.
        QCOMPARE(
            m_dm->EDBDatabase1.scalar(QStringLiteral("SELECT group_concat(Title) FROM Tasks")).toString(),
            QStringLiteral("task"));
        QCOMPARE(journal(), before);
        QCOMPARE(m_dm->ETasks.state(), inserting ? engine::DatasetState::Insert : engine::DatasetState::Edit);
        QCOMPARE(field("Title").asString(), QStringLiteral("renamed"));
        // A depth of 0 shows no transaction is left open after the failure.
        QCOMPARE(m_dm->EDBDatabase1.transactionDepth(), 0);
        // Once the journal can be written again, the same post stores both.
        m_dm->EDBDatabase1.exec(QStringLiteral("DROP TRIGGER NoJournal"));
        // The same pending edit, kept through the failure, is posted again.
        m_dm->ETasks.post();
        QCOMPARE(m_dm->ETasks.state(), engine::DatasetState::Browse);
        QCOMPARE(journal().size(), before.size() + 1);
        QVERIFY(journal().last().startsWith(inserting ? QLatin1String("I|1|Title: renamed")
                                                      : QLatin1String("E|1|Title: renamed")));
        // In the insert case the new row is stored alongside the first one.
        QCOMPARE(m_dm->EDBDatabase1.scalar(QStringLiteral("SELECT count(*) FROM Tasks")).toInt(),
                 inserting ? 2 : 1);
    }

    // Journal rows and the dependency letters have statements of their own: a caller walking the
    // general query keeps its rows while tasks are posted.
    void postsLeaveTheGeneralQueryAlone() {
        // If posting or computing dependency letters reused the general query, the walk would lose
        // its rows; walking both IDs shows it does not.
        newTask(QStringLiteral("one"));
        newTask(QStringLiteral("two"));
        m_dm->RunQuery(QStringLiteral("SELECT ID FROM Tasks ORDER BY ID"));
        QStringList walked;
        for (m_dm->EQuery.first(); !m_dm->EQuery.eof(); m_dm->EQuery.next()) {
            const qint64 id = m_dm->EQuery.fieldByName(QStringLiteral("ID")).asInteger();
            walked << QString::number(id);
            QVERIFY(m_dm->ETasks.locate(QStringLiteral("ID"), id));
            field("Priority").setValue(7);
            m_dm->ETasks.post();
            TaskNodeData node;
            node.ID = id;
            CalcDependencyState(*m_dm, node);
        }
        QCOMPARE(walked, (QStringList{"1", "2"}));
        QCOMPARE(m_dm->EDBDatabase1.scalar(QStringLiteral("SELECT count(*) FROM Tasks WHERE Priority = 7"))
                     .toInt(),
                 2);
    }
};

QTEST_GUILESS_MAIN(TstTaskRules)
#include "tst_taskrules.moc"
