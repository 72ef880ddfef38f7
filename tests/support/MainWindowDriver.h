#pragma once

#include "AppStart.h"

#include "controls/TreeGrid.h"
#include "dm/TaskList.h"

#include <QByteArray>
#include <QMainWindow>
#include <QSize>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QAbstractItemView;
class TMain;
class QAction;
class QDialog;
class QToolButton;
class QMenu;
class QSignalSpy;
class QTabBar;

// The main window as a user meets it: started as the program starts, shown and active; widgets and
// actions found by their object names, menus opened and items chosen with the mouse, keys pressed
// on whatever holds the focus, nodes of the task tree clicked. Boxes are answered by the
// ScriptedDialogs of the test's GuiFixture.
class MainWindowDriver {
  public:
    struct Options {
        // Written to the settings file before the start; none: the file is left as it is.
        std::optional<QByteArray> settings;
        // The settings file is removed before the start (a first start of this login).
        bool noSettings = false;
        // The view loaded once the window is active, as a user does: a click on its tab, or the
        // refresh key when it is the current one. -1: the list as the start loaded it.
        int tab = -1;
        QSize size;
        // A QAbstractItemModelTester on every model of the window, from before the first load.
        bool checkModels = true;
    };
    MainWindowDriver();
    explicit MainWindowDriver(const Options& options);
    ~MainWindowDriver();
    MainWindowDriver(const MainWindowDriver&) = delete;
    MainWindowDriver& operator=(const MainWindowDriver&) = delete;

    std::unique_ptr<VorrelRun> run;
    // The window once it is shown and active (and the view asked for is loaded); null otherwise.
    QMainWindow* m = nullptr;
    controls::TreeGrid* tree = nullptr;
    const TaskTreeStore* store = nullptr;

    // The data module the window works on, for what a test checks beneath the widgets.
    Tdm1& dm() const { return run->context->data(); }
    // The window itself, for the read-only accessors of what no widget shows.
    const TMain& main() const { return *run->main; }
    template <class W> W* find(const QString& name) const { return m->findChild<W*>(name); }
    template <class W> W* find(const char* name) const { return find<W>(QLatin1String(name)); }
    QAction* action(const char* name) const;
    QMenu* menu(const char* name) const;
    // The window of that object name among the top-level ones (the program's other windows).
    static QWidget* topLevel(const QString& name);

    // Opens a menu with the mouse: a menu of the menu bar by its title, a submenu by its item in
    // the menu that holds it. Null when the menu is not there to be opened.
    QMenu* openMenu(const char* name) const;
    // Chooses the action with the mouse in the menu that holds it, which is opened first; fails the
    // test when the menu or the item is not shown or the item is disabled.
    void choose(const char* actionName) const;
    static void chooseIn(QMenu* menu, QAction* item);

    // "&Refresh" by its key; true when the task list was loaded again.
    bool refresh() const;
    // Opens the view by a click on its tab, or refreshes it when it is the current one.
    bool loadView(int tab) const;
    // How many times the task list was loaded since the window was up.
    int loads() const;
    // Lets the auto-refresh timer fire once, at once instead of after its interval; true when it
    // was running and fired.
    bool letTimerFire() const;

    // Nodes of the task tree and what they show.
    controls::NodeId task(qint64 id) const { return FindTaskNode(*store, id); }
    controls::NodeId project(qint32 id) const { return FindProjectNode(*store, id); }
    const TaskNodeData& record(qint64 id) const { return store->record(task(id)); }
    // The first node in tree order with this title; NoNode for "" or an unknown title.
    controls::NodeId node(const QString& title) const;
    QString titleOf(controls::NodeId n) const;
    QString focusedTitle() const { return titleOf(tree->focusedNode()); }
    // The focused node's task id, minus its project id for a project node, -99 for none.
    qint64 focusedId() const;
    // Every node in tree order, two blanks per level, separated by ";".
    QString titles() const;
    // The tasks in the tree, by id, sorted.
    QList<qint64> taskIds() const;
    // What a cell shows, or tells a screen reader with Qt::AccessibleTextRole.
    QString cell(controls::NodeId n, int column, int role = Qt::DisplayRole) const;
    void click(controls::NodeId n, int column = 0) const;
    void reveal(controls::NodeId n) const;
    QPoint centre(controls::NodeId n) const;
    // Clicks back into the focused cell of the tree, as a user leaves a control.
    void leave() const;
    // Brings a page of a tab widget to the front by a click on its tab.
    void openPage(const char* tabWidget, int index) const;

    // Closes the window as the user does (the settings file is written) and ends the run.
    void close();

  private:
    bool start(const Options& options);
    std::unique_ptr<QSignalSpy> m_loaded;
};

// The row showing text, in a list or anywhere in a tree.
QModelIndex rowOf(const QAbstractItemView& view, const QString& text);
// Clicks a row, then toggles its check mark with Space as a keyboard user does.
void toggle(QAbstractItemView& view, const QString& text);
// Clicks a filter bar's drop-down button and, once its picker is up and active, does what the user
// does in it. A picker still open afterwards is closed with Esc, so that a failed step cannot hang
// the test.
void inPicker(QToolButton* button, const std::function<void(QDialog&)>& steps);
// The picker's list of users or statuses, or its project tree.
QAbstractItemView& listOf(QDialog& picker);

// The menus of a main window, opened and chosen with the mouse, for tests that start it themselves.
QMenu* openMenu(const QMainWindow& window, const char* name);
void chooseMenuItem(const QMainWindow& window, const char* actionName);
