#pragma once

// A database of users and their tasks, the data module on it and the user window as
// "&User Maintenance..." shows it, shared by the tests of the administration windows.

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

namespace adminfixture {

using controls::Button;
using controls::Dialogs;

inline const QDate kToday(2024, 6, 15);
inline const QString kOnlyAdministrators = QString::fromLatin1(UserRules::kAdministratorsOnly);
inline const QString kDeleteQuestion = QString::fromLatin1(UserRules::kDeleteQuestion);
inline const QStringList kTaskOwners{"2", "2", "2", "2", "1", "3", "3"}; // of tasks 1 to 7, as created

// Users: 1 alice (enabled administrator), 2 bob, 3 carol ("Zoe C.": last by display name),
// 4 dave (administrator, not enabled). Bob has tasks of every status; carol only closed ones.
inline void createDatabase(const TestFolder& f) {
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

} // namespace adminfixture
