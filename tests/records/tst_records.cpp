// The record layer against a real database file: the upgrade of earlier files, the login match and
// the choice lists, as the program and the mail add-in both use them.
#include "records/EmptyDatabase.h"
#include "records/Tables.h"
#include "records/Users.h"

#include "engine/Database.h"

#include <QTemporaryDir>
#include <QtTest>

// Each test function starts on a database built anew by init() in a temporary folder, which lasts
// as long as the test object.
class TstRecords : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The database folder. Every test function removes it and creates it again, so no test sees
    // another test's rows.
    QString data() const { return m_dir.path() + QStringLiteral("/Data"); }

  private slots:
    // Qt Test runs init() before each test function. Without the removal, rows from the previous
    // test would still be in the file that the next test opens.
    void init() {
        QDir(data()).removeRecursively();
        createEmptyDatabase(data());
    }

    // A database whose Tasks table still names the program's own collation is rebuilt without it
    // when opened: rows, ids and the id counter are kept.
    void earlierSchemaIsUpgraded() {
        {
            // The first connection lives only inside this block, so the second open below meets
            // the altered schema as a file from earlier.
            engine::Database db(records::catalog());
            db.open(data());
            // Three rows go in and 'gone' (id 3) is deleted. The id counter then stands at 3 while
            // the highest id left is 2, so a rebuild that lost the counter would hand out 3 again.
            db.exec(QStringLiteral(
                "INSERT INTO Tasks (Title, Status) VALUES ('one', 1), ('two', 2), ('gone', 1)"));
            db.exec(QStringLiteral("DELETE FROM Tasks WHERE Title = 'gone'"));
            // writable_schema lets the test rewrite the stored CREATE statement directly, without
            // touching the table's rows.
            db.exec(QStringLiteral("PRAGMA writable_schema=ON"));
            db.exec(QStringLiteral("UPDATE sqlite_master SET sql = replace(sql, '\"Title\" VARCHAR(80)', "
                                   "'\"Title\" VARCHAR(80) COLLATE UNI') WHERE name = 'Tasks'"));
            db.exec(QStringLiteral("PRAGMA writable_schema=OFF"));
            // The edit took: exactly one schema entry now names the collation.
            QCOMPARE(
                db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE sql LIKE '%COLLATE UNI%'"))
                    .toInt(),
                1);
        }
        engine::Database db(records::catalog());
        db.open(data());
        // After the rebuild, no schema entry names any collation at all.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE sql LIKE '%COLLATE%'"))
                     .toInt(),
                 0);
        // Each row is concatenated as ID, title and status, so "1one1,2two2" proves that both ids
        // and both statuses survived.
        QCOMPARE(
            db.scalar(QStringLiteral("SELECT group_concat(ID || Title || Status) FROM Tasks")).toString(),
            QStringLiteral("1one1,2two2"));
        db.exec(QStringLiteral("INSERT INTO Tasks (Title, Status) VALUES ('next', 1)"));
        // The result must be 4 and not 3, which shows that the rebuild kept the counter past the
        // deleted row.
        QCOMPARE(db.scalar(QStringLiteral("SELECT max(ID) FROM Tasks")).toInt(), 4);
        // The rebuilt table's indexes must be recreated; four of them must exist on Tasks.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                                          "tbl_name = 'Tasks'"))
                     .toInt(),
                 4);
        QCOMPARE(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    void loginMatch_data() {
        QTest::addColumn<QString>("login");
        // -1 stands for "no user expected". The two flags are compared only when a user is found.
        QTest::addColumn<qint64>("id"); // -1: not found
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("administrator");
        QTest::newRow("enabled administrator") << "alice" << qint64(1) << true << true;
        // The login match is case-sensitive, so "Alice" does not find alice.
        QTest::newRow("letter case counts") << "Alice" << qint64(-1) << false << false;
        QTest::newRow("enabled 0") << "bob" << qint64(2) << false << false;
        // NULL in the flag columns reads as false.
        QTest::newRow("enabled NULL") << "carol" << qint64(3) << false << false;
        QTest::newRow("no such user") << "dave" << qint64(-1) << false << false;
    }
    void loginMatch() {
        QFETCH(QString, login);
        QFETCH(qint64, id);
        QFETCH(bool, enabled);
        QFETCH(bool, administrator);
        engine::Database db(records::catalog());
        db.open(data());
        // Only bob has ProjectAdmin 1; alice has 0 and carol NULL, which is why the last
        // comparison tests for bob.
        db.exec(QStringLiteral("INSERT INTO Users (Username, Enabled, Administrator, ProjectAdmin) VALUES "
                               "('alice', 1, 1, 0), ('bob', 0, 0, 1), ('carol', NULL, NULL, NULL)"));
        const std::optional<records::LoginUser> user = records::findLoginUser(db, login);
        // An empty optional must come back exactly when no row matches.
        QCOMPARE(user.has_value(), id != -1);
        if (!user)
            return;
        QCOMPARE(user->id, id);
        QCOMPARE(user->enabled, enabled);
        QCOMPARE(user->administrator, administrator);
        QCOMPARE(user->projectAdmin, login == QLatin1String("bob"));
    }

    // Users by display name in the program's title order, equal names by id; statuses by code.
    void choiceLists() {
        engine::Database db(records::catalog());
        db.open(data());
        // The expected order is NULL (6), 'alpha' (4), 'same' (3), 'same' (5), 'Same' (2). The
        // NULL name sorts first, lower case comes before upper case for the same letters, and
        // equal names go by id, 3 before 5.
        db.exec(QStringLiteral("INSERT INTO Users (ID, Username, DisplayName) VALUES (5, 'z', 'same'), "
                               "(2, 'y', 'Same'), (3, 'x', 'same'), (4, 'w', 'alpha'), (6, 'v', NULL)"));
        // The statuses are inserted out of code order; the choice list must still return codes 1
        // and 3.
        db.exec(QStringLiteral("INSERT INTO StatusDescs VALUES (3, 'On Hold'), (1, 'Incomplete')"));
        // -1 as Parent marks the top project.
        db.exec(QStringLiteral(
            "INSERT INTO Projects (ID, Title, Parent) VALUES (7, 'Top', -1), (8, 'Child', 7)"));

        const records::Choices users = records::userChoices(db);
        QCOMPARE(users.ids, (QList<qint64>{6, 4, 3, 5, 2}));
        QCOMPARE(users.names, (QStringList{QString(), "alpha", "same", "same", "Same"}));
        const records::Choices statuses = records::statusChoices(db);
        QCOMPARE(statuses.ids, (QList<qint64>{1, 3}));
        QCOMPARE(statuses.names, (QStringList{"Incomplete", "On Hold"}));
        QStringList projects;
        for (const records::ProjectChoice& p : records::projectChoices(db))
            projects << QStringLiteral("%1<%2:%3").arg(p.id).arg(p.parent).arg(p.title);
        // projectChoices is not checked for order, so the entries are sorted before the comparison
        // and only their content counts.
        projects.sort();
        QCOMPARE(projects, (QStringList{"7<-1:Top", "8<7:Child"}));
    }
};

// Runs the tests under a QCoreApplication, with no GUI application.
QTEST_GUILESS_MAIN(TstRecords)
#include "tst_records.moc"
