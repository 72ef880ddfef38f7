// The administration windows driven as a user does: the user window with its grid, panel and
// rules for deleting and closing, the reassignment of open tasks, the purge dialog, and the
// refusal of both commands to anyone who is not an administrator, also when the right is taken
// away by another copy while the window is open.
#include "controls/DateEdit.h"
#include "controls/Dialogs.h"
#include "dm/Purge.h"
#include "dm/SettingsList.h"
#include "dm/UserRules.h"
#include "engine/DateTimeNumber.h"
#include "engine/TableDataset.h"
#include "frmDelete/frmDelete.h"
#include "frmUsers/frmTaskReassignment.h"
#include "frmUsers/frmUsers.h"
#include "os/Os.h"
#include "records/Tables.h"
#include "support/GuiFixture.h"
#include "support/MainWindowDriver.h"
#include "support/OnModal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <csignal>
#include <functional>

using controls::Button;
using controls::Dialogs;

namespace {

const QDate kToday(2024, 6, 15);
const QString kOnlyAdministrators = QString::fromLatin1(UserRules::kAdministratorsOnly);
const QString kDeleteQuestion = QString::fromLatin1(UserRules::kDeleteQuestion);
const QStringList kTaskOwners{"2", "2", "2", "2", "1", "3", "3"}; // of tasks 1 to 7, as created

// Users: 1 alice (enabled administrator), 2 bob, 3 carol ("Zoe C.": last by display name),
// 4 dave (administrator, not enabled). Bob has tasks of every status; carol only closed ones.
void createDatabase(const TestFolder& f) {
    createDatabaseWith(f,
                       {UserRow{"alice", 1, 1, 1}, UserRow{"bob"}, UserRow{"carol"}, UserRow{"dave", 0, 1}});
    for (auto [id, name] : {std::pair{1, "Alice A."}, {2, "Bob B."}, {3, "Zoe C."}, {4, "Dave D."}})
        execOn(f, "UPDATE Users SET DisplayName = ? WHERE ID = ?", {name, id});
    for (auto [id, title, status, user] : {std::tuple{1, "Open", 1, 2},
                                           {2, "Held", 3, 2},
                                           {3, "Done", 2, 2},
                                           {4, "Gone", 0, 2},
                                           {5, "Alice's", 1, 1},
                                           {6, "Carol done", 2, 3},
                                           {7, "Carol gone", 0, 3}})
        execOn(f, "INSERT INTO Tasks (ID, Title, Status, Priority, AssignedTo) VALUES (?, ?, ?, 5, ?)",
               {id, title, status, user});
}

// The data module on a fresh database, as the program has it once it is started.
struct Session : DataSession {
    explicit Session(qint64 currentUser = 1, const QString& setupSql = {})
        : DataSession(
              [&](const TestFolder& f) {
                  createDatabase(f);
                  if (!setupSql.isEmpty())
                      for (const QString& sql : setupSql.split(';'))
                          execOn(f, sql);
              },
              currentUser) {}
    QStringList column(const QString& sql) const { return columnOn(folder, sql); }
};

// The user window shown and active, as "&User Maintenance..." shows it, but not modally so
// that the test can go on beside it.
struct UserWindow {
    TUserForm form;
    QTableView* grid = nullptr;

    explicit UserWindow(AppContext& app) : form(app) {
        testModels(&form);
        form.show();
        if (QTest::qWaitForWindowActive(&form))
            grid = form.UserGrid;
    }
    ~UserWindow() { form.hide(); }
    int rowOf(const QString& login) const {
        const QModelIndexList found =
            grid->model()->match(grid->model()->index(0, 0), Qt::DisplayRole, login, 1, Qt::MatchExactly);
        return found.isEmpty() ? -1 : found.first().row();
    }
    QPoint cell(int row, int column) const {
        return grid->visualRect(grid->model()->index(row, column)).center();
    }
    void clickCell(const QString& login, int column) {
        const int row = rowOf(login);
        QVERIFY2(row >= 0, qPrintable(login));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell(row, column));
    }
    QStringList logins() const {
        QStringList out;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out << grid->model()->index(r, 0).data().toString();
        return out;
    }
};

} // namespace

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
    void deleteUser_data();
    void deleteUser();
    void deleteAndReassignmentTogether();
    void rightWithdrawnWhileOpen_data();
    void rightWithdrawnWhileOpen();
    void administratorsDeletingEachOther();
    void userWindowSettings();
    void deleteDialog();
    void purge_data();
    void purge();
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

void TestAdmin::deleteUser_data() {
    QTest::addColumn<QString>("setupSql");
    QTest::addColumn<QString>("login");
    QTest::addColumn<int>("answer");       // to "Delete this user?"
    QTest::addColumn<QString>("inDialog"); // "" no dialog expected; "first", "last", "nobody", "cancel"
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("logins");     // left in the table
    QTest::addColumn<QStringList>("assignedTo"); // of tasks 1 to 7

    const QStringList asBefore{"2", "2", "2", "2", "1", "3", "3"};
    const QStringList all{"alice", "bob", "carol", "dave"};
    const QString question = QString::fromLatin1(UserRules::kDeleteQuestion);

    QTest::newRow("answered No") << QString() << "bob" << int(Button::No) << "" << QStringList{question}
                                 << all << asBefore;
    QTest::newRow("only closed tasks: no dialog, they keep the old id")
        << QString() << "carol" << int(Button::Yes) << "" << QStringList{question}
        << QStringList{"alice", "bob", "dave"} << asBefore;
    QTest::newRow("open tasks to the first user, preselected")
        << QString() << "bob" << int(Button::Yes) << "first" << QStringList{question}
        << QStringList{"alice", "carol", "dave"} << QStringList{"1", "1", "2", "2", "1", "3", "3"};
    QTest::newRow("open tasks to another user")
        << QString() << "bob" << int(Button::Yes) << "last" << QStringList{question}
        << QStringList{"alice", "carol", "dave"} << QStringList{"3", "3", "2", "2", "1", "3", "3"};
    QTest::newRow("open tasks to nobody")
        << QString() << "bob" << int(Button::Yes) << "nobody" << QStringList{question}
        << QStringList{"alice", "carol", "dave"} << QStringList{"-1", "-1", "2", "2", "1", "3", "3"};
    QTest::newRow("reassignment cancelled")
        << QString() << "bob" << int(Button::Yes) << "cancel" << QStringList{question} << all << asBefore;
    // Administrators count here whether enabled or not: dave lets alice go.
    QTest::newRow("administrator while a disabled one remains")
        << QString() << "alice" << int(Button::Yes) << "first" << QStringList{question}
        << QStringList{"bob", "carol", "dave"} << QStringList{"2", "2", "2", "2", "2", "3", "3"};
    QTest::newRow("last administrator")
        << QStringLiteral("UPDATE Users SET Administrator = 0 WHERE ID = 4") << "alice" << int(Button::Yes)
        << "" << QStringList{question, UserRules::kLastAdministrator} << all << asBefore;
}

void TestAdmin::deleteUser() {
    QFETCH(QString, setupSql);
    QFETCH(QString, login);
    QFETCH(int, answer);
    QFETCH(QString, inDialog);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, logins);
    QFETCH(QStringList, assignedTo);

    Session s(1, setupSql);
    QVERIFY(s.ready());
    UserWindow w(s.app);
    QVERIFY(w.grid);
    w.clickCell(login, 0);
    QStringList listed;
    QString chosenText;
    OnModal<TTaskReassignment> dialog([&](TTaskReassignment& d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("User has active tasks"));
        QCOMPARE(d.Label1->text(),
                 QStringLiteral("Active tasks exist that are assigned to the user you are "
                                "deleting.  Would you like to assign these tasks to another "
                                "user?"));
        for (int i = 0; i < d.AssignTo->count(); ++i)
            listed << d.AssignTo->itemText(i);
        QVERIFY(d.AssignTasks->isChecked());
        QCOMPARE(d.AssignTo->currentIndex(), 0);
        if (inDialog == "cancel") {
            QTest::keyClick(&d, Qt::Key_Escape);
            return;
        }
        if (inDialog == "last") {
            d.AssignTo->setFocus();
            QTest::keyClick(d.AssignTo, Qt::Key_End);
        } else if (inDialog == "nobody") {
            clickMark(d.RadioButton1);
            QVERIFY(!d.AssignTo->isEnabled());
        }
        chosenText = d.AssignTo->currentText();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    Dialogs::pushAnswer(Button(answer));
    QTest::keyClick(w.grid, Qt::Key_Delete, Qt::ControlModifier);

    QCOMPARE(dialog.ran, !inDialog.isEmpty());
    if (dialog.ran) {
        // Everybody else, by display name.
        const QStringList others = login == "bob" ? QStringList{"Alice A.", "Dave D.", "Zoe C."}
                                                  : QStringList{"Bob B.", "Dave D.", "Zoe C."};
        QCOMPARE(listed, others);
        if (inDialog == "last")
            QCOMPARE(chosenText, QStringLiteral("Zoe C."));
    }
    QCOMPARE(s.folder.takeShown(), shown);
    QCOMPARE(s.column("SELECT Username FROM Users ORDER BY Username"), logins);
    QCOMPARE(s.column("SELECT AssignedTo FROM Tasks ORDER BY ID"), assignedTo);
    QCOMPARE(w.logins(), logins);
    // The panel shows a row that is there.
    QVERIFY(logins.contains(w.form.Username->text()));
}

void TestAdmin::deleteAndReassignmentTogether() {
    Session s;
    QVERIFY(s.ready());
    // Another copy of the program is editing bob's row, so his row cannot go.
    engine::Database other(records::catalog(), "other-session");
    other.open(s.folder.dataFolder());
    engine::TableDataset otherUsers(other, "OtherUsers", "Users");
    otherUsers.setRowLocking(true);
    otherUsers.open();
    QVERIFY(otherUsers.locate("ID", 2));
    otherUsers.edit();
    QVERIFY(otherUsers.editing());

    UserWindow w(s.app);
    QVERIFY(w.grid);
    w.clickCell("bob", 0);
    OnModal<TTaskReassignment> dialog([](TTaskReassignment& d) { QTest::keyClick(&d, Qt::Key_Return); });
    Dialogs::pushAnswer(Button::Yes);
    QTest::keyClick(w.grid, Qt::Key_Delete, Qt::ControlModifier);
    QVERIFY(dialog.ran);
    const QStringList shown = s.folder.takeShown();
    QCOMPARE(shown.size(), 2);
    QVERIFY2(shown[1].contains("locked"), qPrintable(shown[1]));
    // The tasks were not moved without the delete.
    QCOMPARE(s.column("SELECT AssignedTo FROM Tasks ORDER BY ID"),
             (QStringList{"2", "2", "2", "2", "1", "3", "3"}));
    QCOMPARE(s.column("SELECT count(*) FROM Users WHERE ID = 2"), QStringList{"1"});
    otherUsers.cancel();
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

// alice and bob are the only administrators and delete each other at once, each from a copy of
// their own. alice's delete passed its first check and waits on the reassignment dialog while
// bob's commits; inside its transaction it then finds no other administrator and is refused.
void TestAdmin::administratorsDeletingEachOther() {
    Session s(
        1, "UPDATE Users SET Administrator = 1 WHERE ID = 2;UPDATE Users SET Administrator = 0 WHERE ID = 4");
    QVERIFY(s.ready());
    UserWindow w(s.app);
    QVERIFY(w.grid);
    engine::Database bobsCopy(records::catalog(), "bobs-copy");
    bobsCopy.open(s.folder.dataFolder());
    engine::TableDataset bobsUsers(bobsCopy, "BobsUsers", "Users");
    bobsUsers.setRowLocking(true);
    bobsUsers.open();

    w.clickCell("bob", 0);
    QString bobsError = "not run";
    OnModal<TTaskReassignment> dialog([&](TTaskReassignment& d) {
        try {
            if (bobsUsers.locate("ID", 1)) {
                UserRules::deleteUser(bobsUsers, std::nullopt, 2);
                bobsError.clear();
            }
        } catch (const engine::EngineError& e) {
            bobsError = e.message();
        }
        QTest::keyClick(&d, Qt::Key_Return);
    });
    Dialogs::pushAnswer(Button::Yes);
    QTest::keyClick(w.grid, Qt::Key_Delete, Qt::ControlModifier);
    QVERIFY(dialog.ran);
    QCOMPARE(bobsError, QString());
    QCOMPARE(s.folder.takeShown(), (QStringList{kDeleteQuestion, UserRules::kLastAdministrator}));
    QCOMPARE(s.column("SELECT Username FROM Users WHERE Administrator = 1"), QStringList{"bob"});
    // bob's open tasks were not handed on without the delete.
    QCOMPARE(s.column("SELECT AssignedTo FROM Tasks ORDER BY ID"), kTaskOwners);
    bobsUsers.close();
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

void TestAdmin::deleteDialog() {
    Session s;
    QVERIFY(s.ready());
    TDeleteForm form(s.app);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(form.windowTitle(), QStringLiteral("Delete Tasks"));
    QCOMPARE(form.Label1->text(), QStringLiteral("Tasks not modified since "));
    QCOMPARE(form.Label2->text(),
             QStringLiteral(
                 "This option will permantly delete tasks from the database.  It is recommended that it "
                 "be run periodically to free space used by old deleted and completed tasks. The "
                 "history for these tasks will also be deleted. It is recommended that you back up the "
                 "database prior to continuing."));
    QCOMPARE(form.DeletedTasks->text(), QStringLiteral("Deleted Tasks"));
    QCOMPARE(form.CompletedTasks->text(), QStringLiteral("Completed Tasks"));
    QVERIFY(form.DeletedTasks->isChecked() && form.CompletedTasks->isChecked());
    QVERIFY(!form.IncompleteTasks->isVisible() && !form.TasksOnHold->isVisible());
    QVERIFY(!form.IncompleteTasks->isChecked() && !form.TasksOnHold->isChecked());
    QCOMPARE(form.Button1->text(), QStringLiteral("Delete Tasks"));
    QVERIFY(form.Button1->isDefault());
    QCOMPARE(form.Button2->text(), QStringLiteral("Cancel"));
    QCOMPARE(form.PriorTo->date(), QDate(2023, 6, 16));
    QVERIFY(form.minimumSize() == form.maximumSize()); // a fixed frame

    // Every showing starts a year back again.
    form.PriorTo->editor()->setFocus();
    QTest::keyClick(form.PriorTo->editor(), Qt::Key_Delete);
    QVERIFY(form.PriorTo->isEmpty());
    QTest::keyClick(&form, Qt::Key_Escape);
    QVERIFY(!form.isVisible());
    s.folder.pinClock(QDateTime(QDate(2025, 1, 31), QTime(8, 0)));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.PriorTo->date(), QDate(2024, 2, 1));
    form.hide();
}

void TestAdmin::purge_data() {
    QTest::addColumn<QString>("setupSql");
    QTest::addColumn<QStringList>("clicks"); // boxes of the dialog, or "clear date", or "escape"
    QTest::addColumn<int>("answer");         // to the confirmation
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("tasks"); // left, by id
    // While the confirmation is up: "changed" reopens 10 and another process holds 11 in edit;
    // "demoted" takes alice's right away.
    QTest::addColumn<QString>("meanwhile");

    const QStringList all{"1", "2", "3", "4", "5", "6", "7", "10", "11", "12", "13", "14", "15", "16"};
    const QString kTwoKept =
        QStringLiteral("5 tasks deleted.  2 tasks were kept because they have changed since "
                       "they were found or are being updated by another user.");
    QTest::newRow("defaults") << QString() << QStringList() << int(Button::Yes)
                              << QStringList{"7 tasks found.  Delete?"}
                              << QStringList{"1", "2", "5", "12", "13", "14", "16"} << QString();
    QTest::newRow("confirmation cancelled") << QString() << QStringList() << int(Button::Cancel)
                                            << QStringList{"7 tasks found.  Delete?"} << all << QString();
    QTest::newRow("completed only") << QString() << QStringList{"DeletedTasks"} << int(Button::Yes)
                                    << QStringList{"4 tasks found.  Delete?"}
                                    << QStringList{"1", "2", "4", "5", "7", "11", "12", "13", "14", "16"}
                                    << QString();
    // Without a date only tasks without any journal row qualify.
    QTest::newRow("no date") << QString() << QStringList{"clear date"} << int(Button::Yes)
                             << QStringList{"5 tasks found.  Delete?"}
                             << QStringList{"1", "2", "5", "10", "11", "12", "13", "14", "16"} << QString();
    QTest::newRow("one task") << QStringLiteral("DELETE FROM Tasks WHERE ID < 10 OR ID = 15")
                              << QStringList{"DeletedTasks"} << int(Button::Yes)
                              << QStringList{"1 tasks found.  Delete?"}
                              << QStringList{"11", "12", "13", "14", "16"} << QString();
    QTest::newRow("nothing found") << QStringLiteral(
                                          "UPDATE Tasks SET Status = 1 WHERE ID IN (3, 4, 6, 7, 10, 11, 15)")
                                   << QStringList() << int(Button::Yes) << QStringList{Purge::kNoTasksMessage}
                                   << all << QString();
    QTest::newRow("neither box") << QString() << QStringList{"DeletedTasks", "CompletedTasks"}
                                 << int(Button::Yes) << QStringList{Purge::kNoKindMessage} << all
                                 << QString();
    QTest::newRow("dialog cancelled")
        << QString() << QStringList{"escape"} << int(Button::Yes) << QStringList() << all << QString();
    QTest::newRow("changed or in edit meanwhile")
        << QString() << QStringList() << int(Button::Yes) << QStringList{"7 tasks found.  Delete?", kTwoKept}
        << QStringList{"1", "2", "5", "10", "11", "12", "13", "14", "16"} << QStringLiteral("changed");
    QTest::newRow("right taken away meanwhile")
        << QString() << QStringList() << int(Button::Yes)
        << QStringList{"7 tasks found.  Delete?", kOnlyAdministrators} << all << QStringLiteral("demoted");
}

void TestAdmin::purge() {
    QFETCH(QString, setupSql);
    QFETCH(QStringList, clicks);
    QFETCH(int, answer);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, tasks);
    QFETCH(QString, meanwhile);

    // Beside the users' tasks (none journalled): 10 complete and 11 deleted, changed two years
    // ago; 12 complete, changed yesterday; 13 open and 14 on hold, old; 15 complete, never
    // journalled; 16 open, after 10 and after 12. 10 comes after 12.
    QString sql = QStringLiteral(
        "INSERT INTO Tasks (ID, Title, Status, Priority) VALUES (10, 'Old done', 2, 5), (11, 'Old deleted', "
        "0, 5), "
        "(12, 'Recent done', 2, 5), (13, 'Old open', 1, 5), (14, 'Old held', 3, 5), (15, 'Unjournalled', 2, "
        "5), "
        "(16, 'Waiting', 1, 5);"
        "INSERT INTO Activity (ID, ChangeDate, User, ChangeType) VALUES (10, '2022-06-01 10:00:00.000', 1, "
        "'E'), "
        "(11, '2022-01-01 10:00:00.000', 1, 'D'), (12, '2022-01-01 10:00:00.000', 1, 'I'), "
        "(12, '2024-06-14 17:00:00.000', 1, 'E'), (13, '2022-01-01 10:00:00.000', 1, 'I'), "
        "(14, '2022-01-01 10:00:00.000', 1, 'I');"
        "INSERT INTO ProjectActivity (ID, ChangeDate, User, ChangeType) VALUES (10, '2022-01-01 "
        "10:00:00.000', 1, 'I');"
        "INSERT INTO Predecessors (TaskID, PredecessorID) VALUES (16, 10), (16, 12), (10, 12)");
    if (!setupSql.isEmpty())
        sql += ';' + setupSql;
    Session s(1, sql);
    QVERIFY(s.ready());
    TDeleteForm form(s.app);
    OnModal<TDeleteForm> dialog([&](TDeleteForm& d) {
        for (const QString& what : clicks) {
            if (what == "escape") {
                QTest::keyClick(&d, Qt::Key_Escape);
                return;
            }
            if (what == "clear date") {
                clickMark(d.PriorTo->editor());
                QTest::keyClick(d.PriorTo->editor(), Qt::Key_Delete);
            } else {
                clickMark(d.findChild<QCheckBox*>(what));
            }
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    QProcess peer;
    const auto stopPeer = qScopeGuard([&] {
        if (peer.state() != QProcess::NotRunning) {
            ::kill(pid_t(peer.processId()), SIGKILL);
            peer.waitForFinished(10000);
        }
    });
    if (meanwhile == "changed") {
        peer.start(peerProgram(), {QStringLiteral("lock"), s.folder.dataFolder(), QStringLiteral("11")});
        QVERIFY(peer.waitForStarted());
        QVERIFY(peer.waitForReadyRead(10000));
        QCOMPARE(peer.readLine().trimmed(), QByteArray("locked"));
    }
    Dialogs::pushAnswer(Button(answer), [&] {
        if (meanwhile == "changed")
            execOn(s.folder, "UPDATE Tasks SET Status = 1 WHERE ID = 10");
        else if (meanwhile == "demoted")
            execOn(s.folder, "UPDATE Users SET Administrator = 0 WHERE ID = 1");
    });
    form.DeleteOldTasks1Click();
    QVERIFY(dialog.ran);
    QCOMPARE(s.folder.takeShown(), shown);
    QCOMPARE(s.column("SELECT ID FROM Tasks ORDER BY ID"), tasks);
    // Journal and dependency rows went with their tasks, and only with them; the project journal stays.
    QCOMPARE(s.column("SELECT count(*) FROM Activity WHERE ID NOT IN (SELECT ID FROM Tasks)"),
             QStringList{"0"});
    QCOMPARE(s.column("SELECT count(*) FROM Predecessors WHERE TaskID NOT IN (SELECT ID FROM Tasks) OR "
                      "PredecessorID NOT IN (SELECT ID FROM Tasks)"),
             QStringList{"0"});
    QCOMPARE(s.column("SELECT count(*) FROM Activity WHERE ID = 12"), QStringList{"2"});
    QCOMPARE(s.column("SELECT count(*) FROM Predecessors WHERE TaskID = 16 AND PredecessorID = 12"),
             QStringList{"1"});
    QCOMPARE(s.column("SELECT count(*) FROM ProjectActivity"), QStringList{"1"});
}

QTEST_MAIN(TestAdmin)
#include "tst_admin.moc"
