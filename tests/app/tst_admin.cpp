// The administration windows driven as a user does: the user window with its grid, panel and
// rule for closing, the refusal of its commands to anyone who is not an administrator, also when
// the right is taken away by another copy while the window is open, and the window's settings.
#include "app/AdminFixture.h"

#include <QtTest>

using namespace adminfixture;

class TestAdmin : public QObject {
    Q_OBJECT

    // Every case runs at the same moment; each case's fixture starts from it.
    TestEnvironment m_moment;

  private slots:
    void initTestCase() { m_moment.pinClock(QDateTime(kToday, QTime(9, 30))); }

    void rights_data();
    void rights();
    void userGrid();
    void editInGridAndPanel();
    void insertFillsDisplayName_data();
    void insertFillsDisplayName();
    void duplicateUsernameRefused();
    void closeNeedsEnabledAdministrator();
    void rightWithdrawnWhileOpen_data();
    void rightWithdrawnWhileOpen();
    void userWindowSettings();
};

void TestAdmin::rights_data() {
    QTest::addColumn<bool>("users"); // the user window, else the purge
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("setupSql");
    QTest::addColumn<bool>("allowed");

    for (bool users : {true, false}) {
        const char* what = users ? "user maintenance" : "delete old tasks";
        QTest::addRow("%s: administrator", what) << users << QStringLiteral("alice") << QString() << true;
        QTest::addRow("%s: plain user", what) << users << QStringLiteral("bob") << QString() << false;
        // The right is read when the command runs, not when the program started.
        QTest::addRow("%s: administrator demoted meanwhile", what)
            << users << QStringLiteral("alice")
            << QStringLiteral("UPDATE Users SET Administrator = 0 WHERE ID = 1") << false;
    }
}

// The commands chosen from the main window's "&Administration" menu, which only administrators
// see; run all the same for anyone else, they refuse.
void TestAdmin::rights() {
    QFETCH(bool, users);
    QFETCH(QString, login);
    QFETCH(QString, setupSql);
    QFETCH(bool, allowed);

    GuiFixture f(login);
    createDatabase(f);
    MainWindowDriver w;
    QVERIFY(w.m);
    const bool administrator = login == QLatin1String("alice");
    QCOMPARE(w.menu("Administration1")->menuAction()->isVisible(), administrator);
    if (!setupSql.isEmpty())
        execOn(f, setupSql);
    QWidget* window =
        MainWindowDriver::topLevel(users ? QStringLiteral("UserForm") : QStringLiteral("DeleteForm"));
    QVERIFY(window);
    QString caption;
    OnModal<QDialog> shown([&](QDialog& d) {
        caption = d.windowTitle();
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    const char* item = users ? "Users1" : "DeleteOldTasks1";
    if (administrator)
        w.choose(item);
    else
        w.action(item)->trigger();
    QCOMPARE(shown.ran, allowed);
    QVERIFY(!window->isVisible());
    if (allowed) {
        QCOMPARE(caption, users ? QStringLiteral("User Maintenance") : QStringLiteral("Delete Tasks"));
        QCOMPARE(f.takeShown(), QStringList());
    } else {
        QCOMPARE(f.takeShown(), QStringList{kOnlyAdministrators});
    }
    // Nothing was changed either way.
    QCOMPARE(columnOn(f, "SELECT count(*) FROM Users").value(0), QStringLiteral("4"));
    QCOMPARE(columnOn(f, "SELECT count(*) FROM Tasks").value(0), QStringLiteral("7"));
}

void TestAdmin::userGrid() {
    Session s;
    QVERIFY(s.ready());
    UserWindow w(s.app);
    QVERIFY(w.grid);
    QCOMPARE(w.form.windowTitle(), QStringLiteral("User Maintenance"));
    QVERIFY(w.grid->alternatingRowColors());
    QAbstractItemModel* model = w.grid->model();
    QStringList titles;
    for (int c = 0; c < model->columnCount(); ++c) {
        titles << model->headerData(c, Qt::Horizontal).toString();
        const int align = model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
        QCOMPARE(bool(align & Qt::AlignHCenter), c >= 2);
    }
    QCOMPARE(titles, (QStringList{"Username", "Display Name", "Enabled", "Administrator", "Proj. Maint."}));
    // By user name; the flags as check marks.
    QCOMPARE(w.logins(), (QStringList{"alice", "bob", "carol", "dave"}));
    auto flags = [&](int row) {
        QString out;
        for (int c = 2; c < 5; ++c) {
            const QModelIndex i = model->index(row, c);
            if (!(i.flags() & Qt::ItemIsUserCheckable) || (i.flags() & Qt::ItemIsEditable))
                out += '?'; // not a check box
            else
                out += i.data(Qt::CheckStateRole).toInt() == Qt::Checked ? '1' : '0';
        }
        return out;
    };
    QCOMPARE(flags(0), QStringLiteral("111"));
    QCOMPARE(flags(3), QStringLiteral("010"));
    QCOMPARE(model->index(2, 1).data().toString(), QStringLiteral("Zoe C."));

    // The panel shows the chosen row; the navigator has Post and Cancel only, with their hints.
    w.clickCell("dave", 1);
    QCOMPARE(w.form.Username->text(), QStringLiteral("dave"));
    QCOMPARE(w.form.DisplayName->text(), QStringLiteral("Dave D."));
    QVERIFY(!w.form.Enabled->isChecked());
    QVERIFY(w.form.Administrator->isChecked());
    QVERIFY(!w.form.ProjectAdmin->isChecked());
    QCOMPARE(w.form.ProjectAdmin->text(), QStringLiteral("Project Maintenance"));
    QCOMPARE(w.form.Post->toolTip(), QStringLiteral("Save edit"));
    QCOMPARE(w.form.Cancel->toolTip(), QStringLiteral("Cancel edit"));
    QVERIFY(!w.form.Post->isEnabled());
    QCOMPARE(w.form.Insert1->shortcut(), QKeySequence(Qt::Key_Insert));
    QCOMPARE(w.form.Delete1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    if (const QString dir = qEnvironmentVariable("VORREL_GRAB_DIR"); !dir.isEmpty())
        w.form.grab().save(dir + "/users.png");
}

void TestAdmin::editInGridAndPanel() {
    Session s;
    QVERIFY(s.ready());
    UserWindow w(s.app);
    QVERIFY(w.grid);

    // A click on carol's "Enabled" cell unticks it in the grid and in the panel at once.
    w.clickCell("carol", 2);
    QVERIFY(!w.form.Enabled->isChecked());
    QVERIFY(w.form.Post->isEnabled());
    QCOMPARE(s.column("SELECT Enabled FROM Users WHERE ID = 3"), QStringList{"1"});
    // The panel's box ticks "Proj. Maint." in the grid.
    clickMark(w.form.ProjectAdmin);
    QCOMPARE(w.grid->model()->index(w.rowOf("carol"), 4).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // Leaving the row stores it.
    w.clickCell("alice", 0);
    QCOMPARE(s.column("SELECT Enabled || ProjectAdmin FROM Users WHERE ID = 3"), QStringList{"01"});
    QCOMPARE(w.form.Username->text(), QStringLiteral("alice"));

    // Typing on a name cell edits it; Enter ends the cell, a second Enter stores the row.
    w.clickCell("bob", 1);
    QTest::keyClick(w.grid, 'R');
    QTest::keyClicks(QApplication::focusWidget(), "obert");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(w.form.DisplayName->text(),
                 QStringLiteral("Robert")); // the cell commits from the event loop
    QCOMPARE(s.column("SELECT DisplayName FROM Users WHERE ID = 2"), QStringList{"Bob B."});
    QTest::keyClick(w.grid, Qt::Key_Return);
    QCOMPARE(s.column("SELECT DisplayName FROM Users WHERE ID = 2"), QStringList{"Robert"});
    QVERIFY(!w.form.Post->isEnabled());

    // Esc drops a change not stored yet, in the grid as well.
    w.clickCell("bob", 3);
    QVERIFY(w.form.Administrator->isChecked());
    QTest::keyClick(w.grid, Qt::Key_Escape);
    QVERIFY(w.form.isVisible());
    QVERIFY(!w.form.Administrator->isChecked());
    QCOMPARE(w.grid->model()->index(w.rowOf("bob"), 3).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(s.column("SELECT Administrator FROM Users WHERE ID = 2"), QStringList{"0"});
    QCOMPARE(s.folder.takeShown(), QStringList());
}

void TestAdmin::insertFillsDisplayName_data() {
    QTest::addColumn<QString>("typedDisplayName");
    QTest::addColumn<QString>("storedDisplayName");
    QTest::newRow("display name left empty") << QString() << QStringLiteral("erin");
    QTest::newRow("display name typed first") << QStringLiteral("Erin E.") << QStringLiteral("Erin E.");
}

void TestAdmin::insertFillsDisplayName() {
    QFETCH(QString, typedDisplayName);
    QFETCH(QString, storedDisplayName);
    Session s;
    QVERIFY(s.ready());
    UserWindow w(s.app);
    QVERIFY(w.grid);
    w.clickCell("bob", 0);
    QTest::keyClick(w.grid, Qt::Key_Insert);
    QCOMPARE(w.grid->model()->rowCount(), 5);
    QCOMPARE(w.grid->currentIndex().row(), 4);
    QCOMPARE(QApplication::focusWidget(), w.form.Username);
    QVERIFY(w.form.Username->text().isEmpty());
    if (!typedDisplayName.isEmpty()) {
        clickMark(w.form.DisplayName);
        QTest::keyClicks(w.form.DisplayName, typedDisplayName);
        clickMark(w.form.Username);
    }
    QTest::keyClicks(w.form.Username, "erin");
    QTest::keyClick(w.form.Username, Qt::Key_Tab);
    QCOMPARE(w.form.DisplayName->text(), storedDisplayName);
    QCOMPARE(w.grid->model()->index(4, 1).data().toString(), storedDisplayName);
    clickMark(w.form.Post);
    // A new user may not start the program until an administrator ticks "Enabled".
    QCOMPARE(s.column("SELECT DisplayName || ':' || Enabled || Administrator || ProjectAdmin FROM Users "
                      "WHERE Username = 'erin'"),
             QStringList{storedDisplayName + ":000"});
    QCOMPARE(w.form.Username->text(), QStringLiteral("erin"));

    // An insert left untouched goes when another row is chosen.
    QTest::keyClick(w.grid, Qt::Key_Insert);
    QCOMPARE(w.grid->model()->rowCount(), 6);
    w.clickCell("alice", 0);
    QCOMPARE(w.grid->model()->rowCount(), 5);
    QCOMPARE(s.column("SELECT count(*) FROM Users"), QStringList{"5"});
    QCOMPARE(s.folder.takeShown(), QStringList());
}

void TestAdmin::duplicateUsernameRefused() {
    Session s;
    QVERIFY(s.ready());
    UserWindow w(s.app);
    QVERIFY(w.grid);
    w.clickCell("carol", 0);
    clickMark(w.form.Username);
    w.form.Username->selectAll();
    QTest::keyClicks(w.form.Username, "bob");
    QTest::keyClick(w.form.Username, Qt::Key_Return);
    // The engine's own words; the row stays in edit with what was typed.
    const QStringList shown = s.folder.takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains("Username", Qt::CaseInsensitive) ||
                 shown.first().contains("UNIQUE", Qt::CaseInsensitive),
             qPrintable(shown.first()));
    QVERIFY(w.form.Post->isEnabled());
    QCOMPARE(w.form.Username->text(), QStringLiteral("bob"));
    // Nor can the row be left or the window closed with it.
    w.clickCell("alice", 0);
    QCOMPARE(s.folder.takeShown().size(), 1);
    QCOMPARE(w.form.Username->text(), QStringLiteral("bob"));
    QCOMPARE(w.grid->currentIndex().row(), 2); // carol's row, showing what was typed
    w.form.close();
    QCOMPARE(s.folder.takeShown().size(), 1);
    QVERIFY(w.form.isVisible());
    QCOMPARE(s.column("SELECT Username FROM Users WHERE ID = 3"), QStringList{"carol"});
}

void TestAdmin::closeNeedsEnabledAdministrator() {
    Session s;
    QVERIFY(s.ready());
    UserWindow w(s.app);
    QVERIFY(w.grid);
    // Alice is the only enabled administrator; dave is one but not enabled.
    w.clickCell("alice", 2);
    QVERIFY(!w.form.Enabled->isChecked());
    w.form.close();
    QCOMPARE(s.folder.takeShown(), QStringList{UserRules::kNoEnabledAdministrator});
    QVERIFY(w.form.isVisible());
    // The change was stored on the way: the count is of stored rows.
    QCOMPARE(s.column("SELECT Enabled FROM Users WHERE ID = 1"), QStringList{"0"});

    // Enabling dave is enough.
    w.clickCell("dave", 2);
    QTest::keyClick(&w.form, Qt::Key_Escape); // drops the unstored tick: still refused
    w.form.close();
    QCOMPARE(s.folder.takeShown(), QStringList{UserRules::kNoEnabledAdministrator});
    w.clickCell("dave", 2);
    w.form.close();
    QCOMPARE(s.folder.takeShown(), QStringList());
    QVERIFY(!w.form.isVisible());
    QCOMPARE(s.column("SELECT Enabled FROM Users WHERE ID = 4"), QStringList{"1"});
}

// Another administrator's copy takes alice's right away while her user window is open: what she
// stores or deletes next is refused, and the table stays as it was.
void TestAdmin::rightWithdrawnWhileOpen_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("store a change") << "store" << QStringList{kOnlyAdministrators};
    QTest::newRow("store a new user") << "insert" << QStringList{kOnlyAdministrators};
    QTest::newRow("delete a user") << "delete" << QStringList{kDeleteQuestion, kOnlyAdministrators};
}

void TestAdmin::rightWithdrawnWhileOpen() {
    QFETCH(QString, command);
    QFETCH(QStringList, shown);
    Session s;
    QVERIFY(s.ready());
    UserWindow w(s.app);
    QVERIFY(w.grid);
    execOn(s.folder, "UPDATE Users SET Administrator = 0 WHERE ID = 1");
    const QString users =
        QStringLiteral("SELECT ID || ':' || Username || ':' || DisplayName || ':' || Enabled || "
                       "Administrator || ProjectAdmin FROM Users ORDER BY ID");
    const QStringList before = s.column(users);

    if (command == "store") {
        w.clickCell("bob", 0);
        clickMark(w.form.DisplayName);
        w.form.DisplayName->selectAll();
        QTest::keyClicks(w.form.DisplayName, "Robert");
        QTest::keyClick(w.form.DisplayName, Qt::Key_Return);
    } else if (command == "insert") {
        QTest::keyClick(w.grid, Qt::Key_Insert);
        QTest::keyClicks(w.form.Username, "erin");
        QTest::keyClick(w.form.Username, Qt::Key_Return);
    } else {
        w.clickCell("carol", 0);
        Dialogs::pushAnswer(Button::Yes);
        QTest::keyClick(w.grid, Qt::Key_Delete, Qt::ControlModifier);
    }
    QCOMPARE(s.folder.takeShown(), shown);
    QCOMPARE(s.column(users), before);
    QCOMPARE(s.column("SELECT AssignedTo FROM Tasks ORDER BY ID"), kTaskOwners);
    // What was typed stays, so that it can be dropped.
    QCOMPARE(w.form.Post->isEnabled(), command != "delete");
    if (s.dm->EUsers.editing())
        QTest::keyClick(&w.form, Qt::Key_Escape);
    QVERIFY(!s.dm->EUsers.editing());
    QCOMPARE(w.logins(), (QStringList{"alice", "bob", "carol", "dave"}));
    QCOMPARE(s.folder.takeShown(), QStringList());
}

void TestAdmin::userWindowSettings() {
    Session s;
    QVERIFY(s.ready());
    SettingsList list;
    list.setText("UserLeft=40\r\nUserTop=50\r\nUserHeight=420\r\nUserWidth=720\r\nUserRightWidth=230\r\n"
                 "UserCol1Width=170\r\nUserCol3Width=abc\r\nUserMax=y\r\n");
    {
        TUserForm form(s.app);
        const int designCol3 = form.UserGrid->columnWidth(3);
        form.FormCreate(list);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(!form.isMaximized()); // only "Y" maximizes
        QCOMPARE(form.frameGeometry(), QRect(40, 50, 720, 420));
        QCOMPARE(form.Panel1->width(), 230);
        QCOMPARE(form.UserGrid->columnWidth(1), 170);
        QCOMPARE(form.UserGrid->columnWidth(3), designCol3);

        // What the user changes is what is saved, also once the window is closed.
        form.UserGrid->horizontalHeader()->resizeSection(0, 140);
        form.close();
        QVERIFY(!form.isVisible());
        SettingsList saved;
        form.saveSettings(saved);
        QCOMPARE(saved.text(), QStringLiteral("UserMax=N\r\nUserLeft=40\r\nUserTop=50\r\nUserHeight=420\r\n"
                                              "UserWidth=720\r\nUserRightWidth=230\r\nUserCol0Width=140\r\n"
                                              "UserCol1Width=170\r\nUserCol2Width=%1\r\nUserCol3Width=%2\r\n"
                                              "UserCol4Width=%3\r\n")
                                   .arg(form.UserGrid->columnWidth(2))
                                   .arg(designCol3)
                                   .arg(form.UserGrid->columnWidth(4)));
    }
    // A window that was neither placed nor shown leaves its place to the next start.
    {
        TUserForm unplaced(s.app);
        unplaced.FormCreate(SettingsList());
        SettingsList saved;
        unplaced.saveSettings(saved);
        QVERIFY(!saved.contains("UserLeft") && !saved.contains("UserTop"));
        QCOMPARE(saved.integer("UserRightWidth", 0), 190);
        QVERIFY(saved.contains("UserWidth") && saved.contains("UserCol4Width"));
    }
    list.setText("UserMax=Y\r\nUserLeft=40\r\n");
    TUserForm maximized(s.app);
    maximized.FormCreate(list);
    maximized.show();
    QVERIFY(QTest::qWaitForWindowExposed(&maximized));
    QVERIFY(maximized.isMaximized());
    SettingsList saved;
    maximized.saveSettings(saved);
    QCOMPARE(saved.value("UserMax"), QStringLiteral("Y"));
    maximized.hide();
}

QTEST_MAIN(TestAdmin)
#include "tst_admin.moc"
