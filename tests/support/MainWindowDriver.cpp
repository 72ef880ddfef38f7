/*
 * Drives the program's main window with the mouse and keys. start() prepares the settings file,
 * starts the program, spies on taskListLoaded, shows the window and waits until it is active, then
 * finds the task tree and its store and loads the asked-for view. loads() counts the spy's
 * signals, and refresh() and loadView() compare that count before and after to confirm exactly one
 * load. The tree queries walk the store in tree order. openMenu works down from the menu bar
 * through each holding menu, and close() drops every pointer into the window before it ends the
 * run.
 */
#include "support/MainWindowDriver.h"

#include "support/GuiFixture.h"
#include "support/OnModal.h"

#include "frmMain/frmMain.h"
#include "os/Os.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDialog>
#include <QScopeGuard>
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using controls::NodeId;
using controls::NoNode;

namespace {

bool writeSettings(const QByteArray& bytes) {
    QFile file(os::settingsFilePath());
    // True only when every byte was written. WriteOnly replaces what the file held.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The menu an action is an item of; none for a menu of the menu bar.
QMenu* menuHolding(const QAction* action) {
    // These are the menus and menu bars the action was added to.
    const QObjectList holders = action->associatedObjects();
    // The bar's own extension menu holds its menus too.
    if (std::any_of(holders.begin(), holders.end(), [](QObject* o) { return qobject_cast<QMenuBar*>(o); }))
        return nullptr;
    for (QObject* o : holders)
        if (auto* menu = qobject_cast<QMenu*>(o); menu && menu->menuAction() != action)
            return menu;
    return nullptr;
}

} // namespace

MainWindowDriver::MainWindowDriver() : MainWindowDriver(Options{}) {}

MainWindowDriver::MainWindowDriver(const Options& options) {
    // On failure m stays null, which is how a test sees that the start failed.
    if (!start(options))
        m = nullptr;
}

MainWindowDriver::~MainWindowDriver() = default;

bool MainWindowDriver::start(const Options& options) {
    // When both options are given, the file is removed first and then written.
    if (options.noSettings)
        QFile::remove(os::settingsFilePath());
    if (options.settings && !writeSettings(*options.settings))
        return false;
    run = startVorrel();
    if (!run->main)
        return false;
    TMain& main = *run->main;
    // Loads are counted from this point on.
    m_loaded = std::make_unique<QSignalSpy>(&main, &TMain::taskListLoaded);
    // Before the first load, so that every model is checked while it is filled.
    if (options.checkModels)
        testModels(&main);
    if (options.size.isValid())
        main.resize(options.size);
    main.show();
    if (!QTest::qWaitForWindowActive(&main))
        return false;
    m = &main;
    tree = find<controls::TreeGrid>("TaskTree");
    store = static_cast<const TaskTreeStore*>(tree->gridModel());
    // With a negative tab, no load is asked for beyond the one the start did.
    return options.tab < 0 || loadView(options.tab);
}

QAction* MainWindowDriver::action(const char* name) const {
    return find<QAction>(name);
}

QMenu* MainWindowDriver::menu(const char* name) const {
    return find<QMenu>(name);
}

QWidget* MainWindowDriver::topLevel(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name)
            return w;
    // Null when no top-level window has that name.
    return nullptr;
}

QMenu* MainWindowDriver::openMenu(const char* name) const {
    return ::openMenu(*m, name);
}

void MainWindowDriver::choose(const char* actionName) const {
    chooseMenuItem(*m, actionName);
}

QMenu* openMenu(const QMainWindow& window, const char* name) {
    auto* wanted = window.findChild<QMenu*>(QLatin1String(name));
    // A missing, hidden or disabled menu cannot be opened, so null is returned.
    if (!wanted || !wanted->menuAction()->isVisible() || !wanted->menuAction()->isEnabled())
        return nullptr;
    if (QMenu* holder = menuHolding(wanted->menuAction())) {
        // A holding menu that is not yet open is opened first, by the same function, all the way
        // up to the menu bar.
        if (!holder->isVisible() && !openMenu(window, holder->objectName().toLatin1().constData()))
            return nullptr;
        QTest::mouseClick(holder, Qt::LeftButton, {}, holder->actionGeometry(wanted->menuAction()).center());
    } else {
        QMenuBar* bar = window.menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(wanted->menuAction()).center());
    }
    // A submenu opens after a short delay, as it does for a user's click.
    return QTest::qWaitFor([wanted] { return wanted->isVisible(); }, 1000) ? wanted : nullptr;
}

void chooseMenuItem(const QMainWindow& window, const char* actionName) {
    auto* item = window.findChild<QAction*>(QLatin1String(actionName));
    // Each failed check returns from this helper only, after recording the failure.
    QVERIFY2(item, actionName);
    QMenu* holder = menuHolding(item);
    QVERIFY2(holder, actionName);
    QVERIFY2(openMenu(window, holder->objectName().toLatin1().constData()), qPrintable(holder->objectName()));
    QVERIFY2(item->isVisible() && item->isEnabled(), actionName);
    MainWindowDriver::chooseIn(holder, item);
}

void MainWindowDriver::chooseIn(QMenu* menu, QAction* item) {
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

bool MainWindowDriver::refresh() const {
    const int before = loads();
    // The key is handled before keyClick returns. True only when exactly one load happened
    // meanwhile.
    QTest::keyClick(m, Qt::Key_R, Qt::ControlModifier);
    return loads() == before + 1;
}

bool MainWindowDriver::loadView(int tab) const {
    auto* tabs = find<QTabBar>("TabControl1");
    // A tab beyond the tab bar's count gives false without any click.
    if (!tabs || tab >= tabs->count())
        return false;
    if (tabs->currentIndex() == tab)
        return refresh();
    const int before = loads();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
    // Both must hold: the clicked tab became current, and exactly one load followed.
    return tabs->currentIndex() == tab && loads() == before + 1;
}

int MainWindowDriver::loads() const {
    // Zero before start() created the spy or after close().
    return m_loaded ? int(m_loaded->count()) : 0;
}

bool MainWindowDriver::letTimerFire() const {
    auto* timer = m->findChild<QTimer*>(QStringLiteral("Timer1"));
    if (!timer || !timer->isActive())
        return false;
    const int interval = timer->interval();
    QSignalSpy fired(timer, &QTimer::timeout);
    // Restarting with interval 0 makes it fire on the next event-loop pass. The wait allows up to
    // 1 s, and then the old interval is restored.
    timer->start(0);
    const bool ok = fired.wait(1000);
    timer->start(interval);
    return ok && fired.count() >= 1;
}

NodeId MainWindowDriver::node(const QString& title) const {
    if (title.isEmpty())
        return NoNode;
    // Walks every node in tree order; the first title match wins.
    for (NodeId n = store->firstNode(); n != NoNode; n = store->nextNode(n))
        if (store->record(n).Title == title)
            return n;
    return NoNode;
}

QString MainWindowDriver::titleOf(NodeId n) const {
    return n == NoNode ? QStringLiteral("(none)") : store->record(n).Title;
}

qint64 MainWindowDriver::focusedId() const {
    const NodeId n = tree->focusedNode();
    // For example, the node of project 7 gives -7, and a task node gives its task id.
    return n == NoNode                 ? -99
           : store->record(n).isTask() ? store->record(n).ID
                                       : -store->record(n).Project;
}

QString MainWindowDriver::titles() const {
    QStringList out;
    for (NodeId n = store->firstNode(); n != NoNode; n = store->nextNode(n))
        out << QString(store->levelOf(n) * 2, QLatin1Char(' ')) + store->record(n).Title;
    return out.join(QLatin1Char(';'));
}

QList<qint64> MainWindowDriver::taskIds() const {
    QList<qint64> ids;
    for (NodeId n = store->firstNode(); n != NoNode; n = store->nextNode(n))
        if (store->record(n).isTask())
            ids << store->record(n).ID;
    // Sorted, so the result does not depend on tree order.
    std::sort(ids.begin(), ids.end());
    return ids;
}

QString MainWindowDriver::cell(NodeId n, int column, int role) const {
    return store->indexOf(n, column).data(role).toString();
}

void MainWindowDriver::click(NodeId n, int column) const {
    clickNode(*tree, n, column);
}

void MainWindowDriver::reveal(NodeId n) const {
    revealNode(*tree, n);
}

QPoint MainWindowDriver::centre(NodeId n) const {
    return tree->visualRect(store->indexOf(n)).center();
}

void MainWindowDriver::leave() const {
    // Clicks the centre of the current index in the tree's viewport.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(tree->currentIndex()).center());
}

void MainWindowDriver::openPage(const char* tabWidget, int index) const {
    QTabBar* bar = find<QTabWidget>(tabWidget)->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

void MainWindowDriver::close() {
    if (m)
        m->close();
    // The pointers into the window, and the spy on it, are cleared before the run that owns the
    // window is ended.
    m = nullptr;
    tree = nullptr;
    store = nullptr;
    m_loaded.reset();
    run.reset();
}

QModelIndex rowOf(const QAbstractItemView& view, const QString& text) {
    const QAbstractItemModel* model = view.model();
    const QModelIndexList found =
        model->match(model->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly | Qt::MatchRecursive);
    return found.value(0);
}

void toggle(QAbstractItemView& view, const QString& text) {
    const QModelIndex index = rowOf(view, text);
    QVERIFY2(index.isValid(), qPrintable(text));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(index).center());
    // Space must go to the view, so the click has to have given it the focus.
    QCOMPARE(QApplication::focusWidget(), &view);
    QTest::keyClick(&view, Qt::Key_Space);
}

void inPicker(QToolButton* button, const std::function<void(QDialog&)>& steps) {
    QVERIFY(button);
    // The handler is in place before the click, so it meets the picker when it appears.
    WhenShown<QDialog> picker([] { return QApplication::activeModalWidget(); },
                              [&](QDialog& d) {
                                  // The guard presses Esc even when a step or the wait fails and
                                  // leaves the lambda early.
                                  const auto close = qScopeGuard([&d] {
                                      if (d.isVisible())
                                          QTest::keyClick(&d, Qt::Key_Escape);
                                  });
                                  // A transient window counts as active while its parent still is: wait for
                                  // the picker itself.
                                  QTRY_COMPARE(QApplication::activeWindow(), &d);
                                  steps(d);
                              });
    QTest::mouseClick(button, Qt::LeftButton);
    // Fails the test when the picker never appeared.
    QVERIFY(picker.ran);
}

QAbstractItemView& listOf(QDialog& picker) {
    // The first item view among the picker's children.
    return *picker.findChild<QAbstractItemView*>();
}
