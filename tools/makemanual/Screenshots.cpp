/*
 * Starts the application on its demo database, shows the main window at a fixed size and saves
 * pictures of its views and windows as PNG files for the manual. ShotTaker drives the main window
 * by object name: it focuses tasks and projects in the task tree, switches views and detail pages,
 * triggers commands, and catches each window a step opens by polling for a newly visible top-level
 * widget. Steps pause with settle so queued work lands before a grab. A failure goes to err and
 * clears ok while later shots still run, and TakeScreenshots returns the names only when every
 * step succeeded.
 */
#include "Screenshots.h"

#include "AppStart.h"
#include "dm/TaskList.h"
#include "frmFindTasks/frmFindTasks.h"
#include "frmMain/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

// Lets queued work (layouts, loads, repaints) run.
void settle(int ms = 60) {
    // Keeps handling events for the whole span, each round waiting at most 10 ms.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Steps for taking the manual's pictures; m_ok stays true only while no step has failed, and
// m_written lists the files saved so far in order.
class ShotTaker {
  public:
    ShotTaker(TMain& main, Tdm1& dm, const QString& folder, QTextStream& err)
        : m_main(main), m_dm(dm), m_folder(folder), m_err(err) {}

    bool ok() const { return m_ok; }
    const QStringList& written() const { return m_written; }

    void save(QWidget* w, const QString& name) {
        if (!w) {
            fail(QStringLiteral("no widget for %1").arg(name));
            return;
        }
        // Lets pending repaints of the widget finish before it is grabbed.
        settle();
        // Without an alpha channel: a picture is one image in the PDF, not an image and its mask.
        const QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The file type follows the name's suffix.
        if (image.isNull() || !image.save(QDir(m_folder).filePath(name))) {
            fail(QStringLiteral("cannot save %1").arg(name));
            return;
        }
        m_written << name;
    }

    // Opens a window with open (modal or not), pictures it once it is shown and prepare() has
    // filled it, and closes it.
    void window(const std::function<void()>& open, const QString& name,
                const std::function<void(QWidget*)>& prepare = {}) {
        // Windows already showing are ignored so that only the one opened comes back as shown.
        QSet<QWidget*> before;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                before.insert(w);
        QEventLoop loop;
        bool done = false;
        int ticks = 0;
        QPointer<QWidget> shown;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!shown) {
                // Menus are skipped; if several new windows appear, the last one listed is taken.
                // prepare runs once, on the round the window is found.
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible() && !before.contains(w) && !qobject_cast<QMenu*>(w))
                        shown = w;
                if (shown && prepare)
                    prepare(shown);
            }
            // A few rounds for its first reads and layout.
            if (!shown || ++ticks < 4)
                return;
            poll.stop();
            save(shown, name);
            // Hidden, not closed: a window asking about unsaved work on close would stop the build.
            if (auto* dialog = qobject_cast<QDialog*>(shown.data()))
                dialog->reject();
            // The pointer is checked again because rejecting may have deleted the window.
            if (shown)
                shown->hide();
            done = true;
            loop.quit();
        });
        poll.start();
        // A window that never comes up ends the wait after 15 seconds; tied to loop, the timer is
        // dropped with it.
        QTimer::singleShot(15000, &loop, [&] { loop.quit(); });
        open();
        if (!done)
            loop.exec();
        poll.stop();
        if (!done)
            fail(QStringLiteral("no window came up for %1").arg(name));
        settle();
    }

    QAction* action(const char* name) {
        // Searches the main window's whole child tree by object name.
        auto* a = m_main.findChild<QAction*>(QLatin1String(name));
        if (!a)
            fail(QStringLiteral("no command %1").arg(QLatin1String(name)));
        return a;
    }
    // As the menus do before they show: their items follow the focused node.
    void command(const char* name) {
        for (const char* menu : {"Edit1", "TaskMenu"})
            if (auto* m = m_main.findChild<QMenu*>(QLatin1String(menu)))
                emit m->aboutToShow();
        // Even when the action is disabled and the failure is recorded, it is still triggered.
        if (QAction* a = action(name)) {
            if (!a->isEnabled())
                fail(QStringLiteral("the command %1 is not enabled").arg(QLatin1String(name)));
            a->trigger();
        }
    }
    void commandWindow(const char* actionName, const QString& name) {
        window([this, actionName] { command(actionName); }, name);
    }

    qint64 idOf(const char* table, const char* title) {
        // The table name is put into the SQL text; the title is bound as a parameter.
        return m_dm.EDBDatabase1
            .scalar(QStringLiteral("SELECT ID FROM %1 WHERE Title = ?").arg(QLatin1String(table)),
                    {QString::fromUtf8(title)})
            .toLongLong();
    }
    TaskTreeStore& store() const {
        // The task tree's model, taken as a TaskTreeStore.
        return *static_cast<TaskTreeStore*>(
            m_main.findChild<controls::TreeGrid*>(QStringLiteral("TaskTree"))->gridModel());
    }
    // The first task the query names (its one column an id), among the loaded ones.
    void focusTaskWhere(const char* what, const QString& query) {
        // Only nodes already loaded in the tree are found; otherwise focus reports the task
        // missing.
        focus(FindTaskNode(store(), m_dm.EDBDatabase1.scalar(query).toLongLong()), what);
    }
    void focusProject(const char* title) {
        focus(FindProjectNode(store(), qint32(idOf("Projects", title))), title);
    }
    void detailPage(int index) {
        if (auto* pages = m_main.findChild<QTabWidget*>(QStringLiteral("TaskDetails")))
            pages->setCurrentIndex(index);
        settle();
    }
    void view(int index) {
        if (auto* tabs = m_main.findChild<QTabBar*>(QStringLiteral("TabControl1")))
            tabs->setCurrentIndex(index);
        // A longer pause, as switching view reloads the tree.
        settle(150);
    }
    QWidget* child(const char* name) { return m_main.findChild<QWidget*>(QLatin1String(name)); }

  private:
    void focus(controls::NodeId node, const char* title) {
        auto* tree = m_main.findChild<controls::TreeGrid*>(QStringLiteral("TaskTree"));
        if (node == controls::NoNode) {
            fail(QStringLiteral("\"%1\" is not in the tree").arg(QString::fromUtf8(title)));
            return;
        }
        // The tree gets keyboard focus before the node is set so that commands act on it, with
        // column 0 current.
        tree->setFocus();
        tree->setFocusedNode(node, 0);
        settle();
    }
    void fail(const QString& why) {
        m_err << "makemanual: " << why << Qt::endl;
        m_ok = false;
    }

    TMain& m_main;
    Tdm1& m_dm;
    QString m_folder;
    QTextStream& m_err;
    QStringList m_written;
    bool m_ok = true;
};

void mainWindowShots(ShotTaker& s, TMain& main) {
    // Open tasks that show the most: links both ways, the longest journal.
    s.focusTaskWhere(
        "an open task with links",
        QStringLiteral(
            "SELECT ID FROM Tasks t WHERE Status = 1 AND EXISTS (SELECT 1 FROM Predecessors WHERE TaskID = "
            "t.ID) "
            "AND EXISTS (SELECT 1 FROM Predecessors WHERE PredecessorID = t.ID) ORDER BY ID LIMIT 1"));
    s.save(&main, QStringLiteral("todo-view.png"));
    s.detailPage(1);
    s.save(s.child("NoTask"), QStringLiteral("dependencies.png"));
    s.focusTaskWhere(
        "an open task with a journal",
        QStringLiteral(
            "SELECT ID FROM Tasks t WHERE Status IN (1, 3) ORDER BY (SELECT COUNT(*) FROM Activity a "
            "WHERE a.ID = t.ID AND a.Comment <> '') DESC, (SELECT COUNT(*) FROM Activity a WHERE a.ID = "
            "t.ID) DESC, ID LIMIT 1"));
    s.detailPage(2);
    s.save(s.child("NoTask"), QStringLiteral("task-history.png"));
    s.commandWindow("AssignPredecessorTask1", QStringLiteral("select-task.png"));
    s.detailPage(0);

    if (auto* quick = main.findChild<QLineEdit*>(QStringLiteral("QuickFilter"))) {
        // save's pause lets the filter apply before the grab; clearing afterwards restores the
        // full list for later shots.
        quick->setText(QStringLiteral("page"));
        s.save(&main, QStringLiteral("quick-filter.png"));
        quick->clear();
    }
    // The search is filled in and run before the window is pictured.
    s.window([&] { s.command("FindTasks1"); }, QStringLiteral("find-tasks.png"), [](QWidget* w) {
        if (auto* find = qobject_cast<TFindTasks*>(w)) {
            find->findChild<QLineEdit*>(QStringLiteral("FindWords"))->setText(QStringLiteral("supplier"));
            find->search();
        }
    });
    s.window([&] { main.findChild<QToolButton*>(QStringLiteral("Image2"))->click(); },
             QStringLiteral("user-picker.png"));
    s.commandWindow("Sort1", QStringLiteral("sort.png"));
    s.commandWindow("SaveCurrentViewAs1", QStringLiteral("save-view.png"));

    // View 1 is where projects are focused; the project's rows are expanded under it before the
    // shot, and view 0 is restored afterwards.
    s.view(1);
    s.focusProject("Beta Programme");
    auto* tree = main.findChild<controls::TreeGrid*>(QStringLiteral("TaskTree"));
    tree->expandRecursively(tree->currentIndex());
    s.save(&main, QStringLiteral("project-view.png"));
    s.focusProject("Company Website");
    s.commandWindow("CopyProjecttoProjectScratchPad1", QStringLiteral("scratchpad.png"));
    s.commandWindow("Projects1", QStringLiteral("projects.png"));
    s.view(0);

    s.commandWindow("Print1", QStringLiteral("print.png"));
    s.commandWindow("Users1", QStringLiteral("users.png"));
    s.commandWindow("DeleteOldTasks1", QStringLiteral("purge.png"));
}

} // namespace

QStringList TakeScreenshots(const QString& folder, QTextStream& err) {
    // The folder is created if missing; startVorrel's result keeps the application running until
    // this function returns.
    QDir().mkpath(folder);
    auto run = startVorrel();
    if (!run->main) {
        err << "makemanual: the main window did not start on the demo database" << Qt::endl;
        return {};
    }
    TMain& main = *run->main;
    // A fixed size keeps every picture the same size on each build.
    main.resize(960, 580);
    main.show();
    // A longer first pause for the demo database to load and the window to lay out.
    settle(300);
    ShotTaker shots(main, run->context->data(), folder, err);
    mainWindowShots(shots, main);
    main.hide();
    settle();
    // A list from a partial run is discarded.
    return shots.ok() ? shots.written() : QStringList();
}
