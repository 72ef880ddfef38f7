// The filter bar and its three pickers, driven as a user does: a click on a drop-down button, check
// marks set by a click on the row and Space, the popup menu, Enter, Esc or the buttons; then the
// filter lists, the caption boxes and the task tree are read.
#include "frmMain/frmMain.h"
#include "frmProjectPicker/frmProjectPicker.h"
#include "frmUserPicker/frmUserPicker.h"
#include "os/Os.h"
#include "support/GuiFixture.h"
#include "support/MainWindowDriver.h"
#include "support/OnModal.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <functional>

using controls::NodeId;
using controls::NoNode;
using Ids = QList<qint64>;

namespace {
// The fixture runs as this login. With no saved user list, the user filter starts as this login's
// ID alone, which is the {1} that firstStartFilters expects.
const QString kLogin = QStringLiteral("alice");
// Alice and Bob see their own tasks; user 9 no longer exists.
const QByteArray kSettings = "CheckedUserIDs=1,9\r\nStatusSelection=1,3\r\n";

// Users alice (1, "Alice A."), bob (2, "Aaron B.": listed first), carol (3, disabled). Projects:
// Alpha with Beta and Gamma; Orphan, whose parent row is missing; "Aaa grandchild" under Mid under
// Zed, both coming after it in title order; Kid under Hidden, whose status has no description.
void createDatabase(const TestFolder& f) {
    // The users take IDs 1 to 3 in the order listed here, and the updates below match on those
    // IDs. The 0 given for carol is the only difference between her row and the others.
    createDatabaseWith(
        f, {UserRow{kLogin}, UserRow{QStringLiteral("bob")}, UserRow{QStringLiteral("carol"), 0}});
    // Bob's display name sorts before Alice's, so the picker's row order (Aaron B., Alice A.,
    // Carol C.) differs from ID order. That is how okAndCancel tells them apart: checking Aaron B.
    // gives the filter {2, 1}, not {1, 2}.
    for (auto [id, name] : {std::pair{1, "Alice A."}, {2, "Aaron B."}, {3, "Carol C."}})
        execOn(f, QStringLiteral("UPDATE Users SET DisplayName = ? WHERE ID = ?"),
               {QString::fromLatin1(name), id});
    // A parent of -1 puts a project at the top level, as Alpha, Zed and Hidden show in
    // projectTree's expected text. Mid names Zed, whose ID is higher, and Orphan names 99, which
    // no row has.
    for (auto [id, title, parent, status] : {std::tuple{1, "Alpha", -1, 1},
                                             {2, "Beta", 1, 1},
                                             {3, "Gamma", 1, 1},
                                             {4, "Orphan", 99, 1},
                                             {5, "Mid", 6, 1},
                                             {6, "Zed", -1, 1},
                                             {7, "Hidden", -1, 9},
                                             {8, "Kid", 7, 1},
                                             {9, "Aaa grandchild", 5, 1}})
        execOn(f, QStringLiteral("INSERT INTO Projects (ID, Title, Parent, Status) VALUES (?, ?, ?, ?)"),
               {id, QString::fromLatin1(title), parent, status});
    // With kSettings (users 1 and 9, statuses 1 and 3) only tasks 1, 2 and 3 pass, and every
    // okAndCancel row starts from them. Each other task is let in by one change: 4 by Bob, 5 by
    // status 2 (Complete), 6 by Carol, 7 by status 0 (Deleted).
    for (auto [id, title, status, project, user] : {std::tuple{1, "Alpha task", 1, 1, 1},
                                                    {2, "Beta task", 1, 2, 1},
                                                    {3, "Gamma task", 3, 3, 1},
                                                    {4, "Bob task", 1, -1, 2},
                                                    {5, "Done task", 2, 2, 1},
                                                    {6, "Carol task", 1, -1, 3},
                                                    {7, "Deleted task", 0, -1, 1}})
        execOn(f,
               QStringLiteral("INSERT INTO Tasks (ID, Title, Status, Priority, Project, AssignedTo, Working) "
                              "VALUES (?, ?, ?, 5, ?, ?, 0)"),
               {id, QString::fromLatin1(title), status, project, user});
}


// Opens the view's popup menu with a right click on its current row and clicks the action.
void popupMenu(QAbstractItemView& view, const QString& actionName) {
    // The handler is set up before the right click, so it can act on the popup once the popup is
    // active. menu.ran afterwards shows whether it did.
    WhenShown<QMenu> menu([] { return QApplication::activePopupWidget(); },
                          [&](QMenu& popup) {
                              QAction* action = nullptr;
                              // Actions are matched by objectName rather than by their text, so a
                              // step names them as "ClearAll1" or "CheckAll1". If two actions
                              // share a name, the last one wins.
                              for (QAction* a : popup.actions())
                                  if (a->objectName() == actionName)
                                      action = a;
                              // The popup is closed before failing so that it does not stay open
                              // over the picker and hold up the rest of the test.
                              if (!action) {
                                  popup.close();
                                  QFAIL(qPrintable(QStringLiteral("no menu item ") + actionName));
                              }
                              // The action is hit at the centre of its own rectangle, as a user's
                              // click would be.
                              QTest::mouseClick(&popup, Qt::LeftButton, {},
                                                popup.actionGeometry(action).center());
                          });
    // Through the window, as the platform delivers it: that is where a right click becomes a popup.
    QWidget* window = view.window();
    // visualRect is in viewport coordinates, so it is mapped up to the window before the click is
    // sent to the window's handle.
    const QPoint at = view.viewport()->mapTo(window, view.visualRect(view.currentIndex()).center());
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, at);
    // This stays false when no popup became active, for instance when the view offers no menu on a
    // right click.
    QVERIFY(menu.ran);
}

// The rows' texts in tree order, those with a check mark only when checked is set.
QStringList rowTexts(const QAbstractItemView& view, bool checked) {
    QStringList out;
    const QAbstractItemModel* model = view.model();
    // This is a std::function rather than auto because the lambda calls itself and must name its
    // own type.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex i = model->index(r, 0, parent);
            // Children are walked whether or not their parent matched, so a checked Beta under a
            // partly checked Alpha is still listed. For a flat list, each row has no children and
            // the recursion ends at once.
            if (!checked || i.data(Qt::CheckStateRole).toInt() == Qt::Checked)
                out << i.data().toString();
            walk(i);
        }
    };
    // The default index is the invisible root, so the walk starts at the top-level rows.
    walk({});
    return out;
}

// The project tree as text: "Alpha~(Beta+,Gamma)"; + checked, ~ mixed.
QString treeText(const QAbstractItemModel& model, const QModelIndex& parent = {}) {
    QStringList nodes;
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex i = model.index(r, 0, parent);
        // With tri-state items, the parent reports Qt::PartiallyChecked when some but not all of
        // its children are checked. That state gets the "~" mark.
        const int check = i.data(Qt::CheckStateRole).toInt();
        QString node = i.data().toString() + (check == Qt::Checked            ? QStringLiteral("+")
                                              : check == Qt::PartiallyChecked ? QStringLiteral("~")
                                                                              : QString());
        // Only rows with children get parentheses, so leaves such as "Orphan" or "Gamma" stand
        // bare. Recursing here makes the text nest, as in "Zed(Mid(Aaa grandchild))".
        if (model.rowCount(i) > 0)
            node += QLatin1Char('(') + treeText(model, i) + QLatin1Char(')');
        nodes << node;
    }
    return nodes.join(QLatin1Char(','));
}

} // namespace

// Each test builds its own database and main window through GuiFixture and MainWindowDriver, so no
// state carries over between tests or between data rows.
class TestPickers : public QObject {
    Q_OBJECT

  private slots:
    // The bar's boxes left to right, their buttons, and the outer widths from the settings.
    void filterBar_data() {
        // The widths column is appended to kSettings. An empty value leaves the window to its
        // design widths.
        QTest::addColumn<QByteArray>("widths");
        QTest::addColumn<int>("projectWidth");
        QTest::addColumn<int>("statusWidth");
        QTest::newRow("design") << QByteArray() << 250 << 200;
        QTest::newRow("saved") << QByteArray("ProjectNavPanelWidth=150\r\nStatusNavPanelWidth=180\r\n") << 150
                               << 180;
        // Both stored widths lie under 100, one of them negative. Each is expected to come out as
        // 100, both on screen and in the settings written on close.
        QTest::newRow("below the minimum")
            << QByteArray("ProjectNavPanelWidth=40\r\nStatusNavPanelWidth=-5\r\n") << 100 << 100;
    }
    void filterBar() {
        QFETCH(QByteArray, widths);
        QFETCH(int, projectWidth);
        QFETCH(int, statusWidth);
        GuiFixture f(kLogin);
        createDatabase(f);
        // The width lines are appended to kSettings, so the filters are the same in every row and
        // only the panel widths vary.
        MainWindowDriver w({.settings = kSettings + widths});
        QVERIFY(w.m);
        auto* bar = w.find<QSplitter>(QStringLiteral("NavPanel"));
        QVERIFY(bar);
        // The bar is a fixed strip 29 pixels high, placed wholly above the tab bar.
        QCOMPARE(bar->height(), 29);
        QVERIFY(bar->geometry().bottom() < w.find<QTabBar>(QStringLiteral("TabControl1"))->geometry().top());

        // Starting at -1 lets the first part sit at x = 0. Each later part must then start
        // strictly right of the one before, so parts neither overlap nor change order.
        int lastRight = -1;
        for (const char* name : {"ProjectNavPanel", "Splitter3", "Panel5", "Splitter4", "StatusNavPanel"}) {
            auto* part = w.find<QWidget>(QLatin1String(name));
            QVERIFY2(part && part->parentWidget() == bar, name);
            QVERIFY2(part->x() > lastRight, name);
            // Each part must be identifiable by a screen reader. That means either its own
            // accessible name, which the splitters need, or a label inside it.
            QVERIFY2(!part->accessibleName().isEmpty() || !part->findChildren<QLabel*>().isEmpty(), name);
            lastRight = part->geometry().right();
        }
        for (auto [panel, label, box, button] :
             {std::tuple{"ProjectNavPanel", "Projects", "ProjectList", "Image4"},
              {"Panel5", "Users", "UsernameList", "Image2"},
              {"StatusNavPanel", "Status", "StatusList", "Image3"}}) {
            auto* p = w.find<QWidget>(QLatin1String(panel));
            auto* e = p->findChild<QLineEdit*>(QLatin1String(box));
            auto* b = p->findChild<QToolButton*>(QLatin1String(button));
            QVERIFY2(e && b, panel);
            // The caption boxes are read-only, so their text changes only when a picker is
            // accepted.
            QVERIFY(e->isReadOnly());
            QCOMPARE(p->findChild<QLabel*>()->text(), QString::fromLatin1(label));
            // The label's buddy is the box, so the label's mnemonic moves focus to the box.
            QCOMPARE(p->findChild<QLabel*>()->buddy(), e);
            QCOMPARE(b->size(), QSize(18, 21));
            QVERIFY(!b->accessibleName().isEmpty());
            // The button sits right beside its box, which is where the picker takes its width from.
            QCOMPARE(b->x(), e->geometry().right() + 1);
        }

        auto* projects = w.find<QWidget>(QStringLiteral("ProjectNavPanel"));
        auto* users = w.find<QWidget>(QStringLiteral("Panel5"));
        auto* statuses = w.find<QWidget>(QStringLiteral("StatusNavPanel"));
        // The outer widths come from the settings row, or from the design values when none are
        // stored.
        QCOMPARE(projects->width(), projectWidth);
        QCOMPARE(statuses->width(), statusWidth);
        // A wider window widens only the "Users" box.
        const int usersWidth = users->width();
        // Only the middle "Users" panel may stretch. The extra 200 pixels must all go to it while
        // the outer two keep their widths.
        w.m->resize(w.m->width() + 200, w.m->height());
        // QTRY_ is used because the splitter's layout may settle only after the resize has
        // returned.
        QTRY_COMPARE(users->width(), usersWidth + 200);
        QCOMPARE(projects->width(), projectWidth);
        QCOMPARE(statuses->width(), statusWidth);

        // The settings file is read back after close. For the below-the-minimum row, that checks
        // that 100 is what gets stored, not 40 or -5.
        w.m->close();
        SettingsList saved;
        QVERIFY(saved.loadFromFile(os::settingsFilePath()));
        QCOMPARE(saved.integer(QStringLiteral("ProjectNavPanelWidth"), -1), projectWidth);
        QCOMPARE(saved.integer(QStringLiteral("StatusNavPanelWidth"), -1), statusWidth);
    }

    // Without settings: the login's tasks of status 1 and 3 from every project, at the first reload.
    void firstStartFilters() {
        GuiFixture f(kLogin);
        createDatabase(f);
        // No settings are given, so the filters come from the login and from the status defaults.
        MainWindowDriver w;
        QVERIFY(w.m);
        QCOMPARE(w.main().userFilter(), Ids{1});
        QCOMPARE(w.main().statusFilter(), (Ids{1, 3}));
        // An empty project list restricts nothing, so tasks from projects 1, 2 and 3 all appear
        // after the reload.
        QCOMPARE(w.main().projectFilter(), Ids{});
        QCOMPARE(w.find<QLineEdit>(QStringLiteral("StatusList"))->text(),
                 QStringLiteral("Incomplete;On Hold;"));
        // No tasks are shown until the first reload. Ctrl+R is what loads them.
        QCOMPARE(w.taskIds(), Ids{});
        QTest::keyClick(w.m, Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(w.taskIds(), (Ids{1, 2, 3}));
        // The picker takes its check marks from the user list, so only the login's own row is
        // checked.
        inPicker(w.find<QToolButton>(QStringLiteral("Image2")),
                 [](QDialog& picker) { QCOMPARE(rowTexts(listOf(picker), true), QStringList{"Alice A."}); });
    }

    // Ok (Enter or the button) rewrites the list and its caption box and reloads the tasks; Esc and
    // Cancel change nothing; the next opening shows the check marks of the list.
    void okAndCancel_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("loads");
        QTest::addColumn<Ids>("filter");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<Ids>("tasks");
        // Tasks 1, 2 and 3 are what kSettings shows before any picker is touched. Rows whose
        // change adds no task expect these again.
        const Ids unchanged{1, 2, 3};
        QTest::newRow("users: Enter, in row order")
            << "Image2" << QStringList{"toggle:Aaron B.", "key:Enter"} << 1 << Ids{2, 1}
            << "Aaron B.;Alice A.;" << Ids{1, 2, 3, 4};
        // Accepting without a change still rewrites the list from the picker's rows. User 9 has no
        // row, so it drops out, leaving {1}, and the accept counts as one load.
        QTest::newRow("users: Ok drops the user who is gone")
            << "Image2" << QStringList{"click:OkButton"} << 1 << Ids{1} << "Alice A.;" << unchanged;
        // An empty user list means every user's tasks, Carol's task 6 included. Task 5 (status 2)
        // and task 7 (status 0) stay out through the status filter.
        QTest::newRow("users: Clear All, every user's tasks")
            << "Image2" << QStringList{"menu:ClearAll1", "key:Enter"} << 1 << Ids{} << ""
            << Ids{1, 2, 3, 4, 6};
        // Check All also checks Carol, although her account is disabled, giving the list {2, 1, 3}
        // in row order.
        QTest::newRow("users: Check All takes the disabled user too")
            << "Image2" << QStringList{"menu:CheckAll1", "key:Enter"} << 1 << Ids{2, 1, 3}
            << "Aaron B.;Alice A.;Carol C.;" << Ids{1, 2, 3, 4, 6};
        // Esc leaves the list as loaded, with the missing user 9 still in it, and triggers no
        // load.
        QTest::newRow("users: Esc") << "Image2" << QStringList{"toggle:Aaron B.", "key:Escape"} << 0
                                    << Ids{1, 9} << "Alice A.;" << unchanged;
        QTest::newRow("users: Cancel") << "Image2" << QStringList{"menu:ClearAll1", "click:CancelButton"} << 0
                                       << Ids{1, 9} << "Alice A.;" << unchanged;
        // The status list and its caption come out in ID order, 1, 2, 3, with Complete between
        // Incomplete and On Hold. Task 5 is the only task with status 2.
        QTest::newRow("statuses: Complete added")
            << "Image3" << QStringList{"toggle:Complete", "key:Enter"} << 1 << Ids{1, 2, 3}
            << "Incomplete;Complete;On Hold;" << Ids{1, 2, 3, 5};
        // Unchecking both defaults and checking Deleted leaves only status 0, which matches only
        // task 7.
        QTest::newRow("statuses: Deleted alone")
            << "Image3" << QStringList{"toggle:Incomplete", "toggle:On Hold", "toggle:Deleted", "key:Enter"}
            << 1 << Ids{0} << "Deleted;" << Ids{7};
        QTest::newRow("statuses: Esc") << "Image3" << QStringList{"toggle:Complete", "key:Escape"} << 0
                                       << Ids{1, 3} << "Incomplete;On Hold;" << unchanged;
        // Only project 2 is selected. Task 5 is also in project 2 but has status 2, so it stays
        // out and only task 2 is shown.
        QTest::newRow("projects: a sub-project alone")
            << "Image4" << QStringList{"toggle:Beta", "key:Enter"} << 1 << Ids{2} << "Beta;" << Ids{2};
        // Checking Alpha checks its sub-projects as well, so the list holds all three. The task
        // list is unchanged because tasks 1 to 3 were already shown.
        QTest::newRow("projects: a parent brings its sub-projects")
            << "Image4" << QStringList{"toggle:Alpha", "click:OkButton"} << 1 << Ids{1, 2, 3}
            << "Alpha;Beta;Gamma;" << unchanged;
        QTest::newRow("projects: Esc")
            << "Image4" << QStringList{"toggle:Alpha", "key:Escape"} << 0 << Ids{} << "" << unchanged;
    }
    void okAndCancel() {
        QFETCH(QString, button);
        QFETCH(QStringList, steps);
        QFETCH(int, loads);
        QFETCH(Ids, filter);
        QFETCH(QString, caption);
        QFETCH(Ids, tasks);
        GuiFixture f(kLogin);
        createDatabase(f);
        MainWindowDriver w({.settings = kSettings});
        QVERIFY(w.m);
        // Each button maps to the filter list it edits and to the object name of its caption box.
        const TMain& m = w.main();
        const QMap<QString, std::pair<const Ids*, QString>> lists{
            {"Image2", {&m.userFilter(), "UsernameList"}},
            {"Image3", {&m.statusFilter(), "StatusList"}},
            {"Image4", {&m.projectFilter(), "ProjectList"}}};
        // This is bound to the window's own list, so the later comparison sees the list as it
        // stands after the picker has closed.
        const Ids& list = *lists[button].first;
        QLineEdit* box = w.find<QLineEdit>(lists[button].second);
        QCOMPARE(w.taskIds(), (Ids{1, 2, 3}));
        // Only the loads caused by the picker are counted, by taking the difference from this
        // value.
        const int before = w.loads();

        inPicker(w.find<QToolButton>(button), [&](QDialog& picker) {
            QAbstractItemView& view = listOf(picker);
            for (const QString& step : steps) {
                // "toggle:Aaron B." splits into "toggle" and "Aaron B.". section(':', 1) keeps
                // everything after the first colon, so an argument may itself contain colons.
                const QString what = step.section(QLatin1Char(':'), 0, 0);
                const QString arg = step.section(QLatin1Char(':'), 1);
                if (what == QLatin1String("toggle"))
                    toggle(view, arg);
                else if (what == QLatin1String("menu"))
                    popupMenu(view, arg);
                else if (what == QLatin1String("click"))
                    QTest::mouseClick(picker.findChild<QPushButton*>(arg), Qt::LeftButton);
                else
                    // Under load the application's focus may not be back from a popup menu yet; the
                    // picker's own focus widget is the one the key is meant for.
                    QTest::keyClick(picker.focusWidget() ? picker.focusWidget() : &picker,
                                    arg == QLatin1String("Enter") ? Qt::Key_Return : Qt::Key_Escape);
                // A failed step stops the run, so later steps do not act on a picker left in an
                // unexpected state.
                if (QTest::currentTestFailed())
                    return;
            }
            // Enter, Esc, Ok and Cancel must each close the picker. A picker still open would
            // leave the modal loop waiting.
            QVERIFY2(!picker.isVisible(), "the picker is still open");
        });
        // A QVERIFY inside the lambda returns only from the lambda, so failure is checked again
        // here before comparing anything else.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(w.loads() - before, loads);
        QCOMPARE(list, filter);
        QCOMPARE(box->text(), caption);
        QCOMPARE(w.taskIds(), tasks);

        // Reopening shows whether the picker reads its check marks from the stored list. After Esc
        // or Cancel, the discarded changes must not reappear.
        inPicker(w.find<QToolButton>(button), [&](QDialog& picker) {
            QCOMPARE(rowTexts(listOf(picker), true), caption.split(QLatin1Char(';'), Qt::SkipEmptyParts));
            // Esc closes the second picker without touching the list.
            QTest::keyClick(picker.focusWidget() ? picker.focusWidget() : &picker, Qt::Key_Escape);
        });
    }

    // The picker opens under its box, as wide as box and button; every user is listed, in columns
    // of equal width, one more for every 200 pixels of the picker's width.
    void userPickerLayout_data() {
        // The picker gets one column plus one for each full 200 pixels of its width. For example,
        // a 450-pixel picker gives 450 / 200 + 1 = 3 columns.
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("columns");
        QTest::newRow("narrow") << 700 << 1;
        QTest::newRow("two columns") << 810 << 2;
        QTest::newRow("four columns") << 1210 << 4;
    }
    void userPickerLayout() {
        QFETCH(int, windowWidth);
        QFETCH(int, columns);
        GuiFixture f(kLogin);
        createDatabase(f);
        // MainWidth sets the window's width, which reaches the picker through the Users box, the
        // only panel that stretches.
        MainWindowDriver w({.settings = kSettings + "MainWidth=" + QByteArray::number(windowWidth) + "\r\n"});
        QVERIFY(w.m);
        auto* box = w.find<QLineEdit>(QStringLiteral("UsernameList"));
        auto* button = w.find<QToolButton>(QStringLiteral("Image2"));
        inPicker(button, [&](QDialog& picker) {
            // The picker opens just below its box, with its left edge aligned to the box.
            QCOMPARE(picker.pos(), box->mapToGlobal(QPoint(0, box->height())));
            QCOMPARE(picker.width(), box->width() + button->width());
            QVERIFY(!picker.windowTitle().isEmpty());
            QCOMPARE(picker.width() / 200 + 1, columns);

            auto& list = static_cast<QListWidget&>(listOf(picker));
            QCOMPARE(list.objectName(), QStringLiteral("CheckList"));
            // Rows are sorted by display name, which is why Aaron B. (ID 2) comes first. The
            // disabled Carol is listed as well.
            QCOMPARE(rowTexts(list, false), (QStringList{"Aaron B.", "Alice A.", "Carol C."}));
            QCOMPARE(rowTexts(list, true), QStringList{"Alice A."});
            // The picker keeps one ID for each row in row order, which is how a checked row maps
            // back to a user ID.
            QCOMPARE(qobject_cast<TUserPicker*>(&picker)->PickerUserIDs, (Ids{2, 1, 3}));
            // Every item is exactly viewport width / columns wide, using integer division, so all
            // columns are equal.
            for (int row = 0; row < list.count(); ++row)
                QCOMPARE(list.visualItemRect(list.item(row)).width(), list.viewport()->width() / columns);
        });
    }

    // Missing ancestors, the top level for a missing parent, checks from the list, tri-state checks.
    void projectTree() {
        GuiFixture f(kLogin);
        createDatabase(f);
        // The stored project list holds only Beta (2), so only task 2 passes before the picker
        // opens.
        MainWindowDriver w({.settings = kSettings + "ProjectSelection=2\r\n"});
        QVERIFY(w.m);
        QCOMPARE(w.taskIds(), Ids{2});
        QCOMPARE(w.find<QLineEdit>(QStringLiteral("ProjectList"))->text(), QStringLiteral("Beta;"));

        inPicker(w.find<QToolButton>(QStringLiteral("Image4")), [&](QDialog& picker) {
            auto& tree = static_cast<QTreeView&>(listOf(picker));
            QCOMPARE(tree.objectName(), QStringLiteral("ProjectTree"));
            QVERIFY(tree.isHeaderHidden());
            // Beta's check makes Alpha mixed. Hidden's row and Kid are present although Hidden's
            // status has no description, and Orphan sits at the top level because its parent 99 is
            // missing.
            QCOMPARE(treeText(*tree.model()),
                     QStringLiteral("Zed(Mid(Aaa grandchild)),Alpha~(Beta+,Gamma),Hidden(Kid),Orphan"));
            // The first row becomes current, so keys pressed in the tree act from the top.
            QCOMPARE(tree.currentIndex(), tree.model()->index(0, 0));
            // Every row that has children is expanded when the picker opens, so all check marks
            // are visible without clicking.
            for (const QString& parent : {"Zed", "Mid", "Alpha", "Hidden"})
                QVERIFY2(tree.isExpanded(rowOf(tree, parent)), qPrintable(parent));
            auto& p = *qobject_cast<TProjectPicker*>(&picker);
            // ID 99 is only referenced as a parent and has no row, so the lookup yields NoNode.
            QCOMPARE(p.FindInProjectTree(99), NoNode);
            const auto& store = static_cast<const ProjectTreeStore&>(*tree.model());
            QCOMPARE(store.record(p.FindInProjectTree(8)).Title, QStringLiteral("Kid"));
            QCOMPARE(store.record(p.FindInProjectTree(8)).Parent, 7);

            // Checking a parent checks its whole branch, so both Beta and Gamma become checked.
            toggle(tree, QStringLiteral("Alpha"));
            QVERIFY(treeText(*tree.model()).contains(QLatin1String("Alpha+(Beta+,Gamma+)")));
            // Unchecking one child leaves the parent mixed.
            toggle(tree, QStringLiteral("Beta"));
            QVERIFY(treeText(*tree.model()).contains(QLatin1String("Alpha~(Beta,Gamma+)")));
            QTest::keyClick(&tree, Qt::Key_Return);
        });
        // Only fully checked rows go into the list. Alpha is mixed and Beta is now unchecked, so
        // only Gamma (3) remains.
        QCOMPARE(w.main().projectFilter(), Ids{3});
        QCOMPARE(w.find<QLineEdit>(QStringLiteral("ProjectList"))->text(), QStringLiteral("Gamma;"));
        QCOMPARE(w.taskIds(), Ids{3});
    }
};

QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"
