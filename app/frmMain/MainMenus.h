#pragma once

#include <QObject>

class QAction;
class QMenu;
class QMenuBar;
class QPoint;
class QWidget;

// The main window's menu bar and the task tree's popup. Every item keeps its object name, text,
// shortcut and place; choosing one is told by triggered(). What may be chosen follows the facts
// the window gives to updateEnabled() when "&Edit" or the popup is about to open.
class MainMenus : public QObject {
    Q_OBJECT
  public:
    enum class Command {
        Print,
        Export,
        ExportCalendar,
        Exit,
        Refresh,
        Sort,
        SaveCurrentViewAs,
        Projects,
        ProjectScratchpad,
        Users,
        DeleteOldTasks,
        Help,
        Forums,
        About,
        InsertTask,
        DeleteTask,
        AddProject,
        DeleteProject,
        FindTasks,
        ExpandAll,
        AssignPredecessor,
        CreateNewPredecessor,
        AssignSuccessor,
        CreateNewSuccessor,
        CopyProjectToScratchpad,
    };
    Q_ENUM(Command)

    // What the focused node of the task tree is.
    enum class Node { None, Task, Unassigned, Project };
    struct Facts {
        bool projectView = false;
        Node node = Node::None;
        // The first node of the tree ("Unassigned" in the Project View) is never deleted or copied.
        bool first = false;
    };

    // Fills bar; the popup is a menu of window.
    MainMenus(QMenuBar* bar, QWidget* window);

    void updateEnabled(const Facts& facts);
    // The rights found for the user at the start show or hide "&Projects" and "&Administration".
    void setRights(bool projectAdmin, bool administrator);
    bool projectAdmin() const;
    bool autoRefresh() const;
    void setAutoRefresh(bool on);
    bool dueReminders() const;
    void setDueReminders(bool on);
    void popup(const QPoint& globalPos);

    // The entries of "Saved &Views", each holding the title it loads.
    void clearSavedViews();
    void addSavedView(const QString& caption, const QString& title);
    bool hasSavedView(const QString& title) const;

  signals:
    void triggered(MainMenus::Command command);
    void autoRefreshToggled(bool on);
    void dueRemindersToggled(bool on);
    void savedViewChosen(const QString& title);
    // "&Edit" or the popup is about to open: the window answers with updateEnabled().
    void enabledStatesWanted();
    // "&View" is about to open: the window answers with setAutoRefresh().
    void viewMenuOpening();

  private:
    QAction* command(QMenu* menu, const QString& text, const char* name, Command id);
    void buildFileMenu(QMenuBar* bar);
    void buildViewMenu(QMenuBar* bar);
    void buildProjectAndAdminMenus(QMenuBar* bar);
    void buildEditMenu(QMenuBar* bar);
    void buildPopup(QWidget* window);

    QMenu* File1 = nullptr;
    QAction* Print1 = nullptr;
    QAction* Export1 = nullptr;
    QAction* ExportCalendar1 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* Edit1 = nullptr;
    QAction* InsertTask1 = nullptr;
    QAction* DeleteTask1 = nullptr;
    QAction* AddProject2 = nullptr;
    QAction* DeleteProject2 = nullptr;
    QAction* FindTasks1 = nullptr;
    QMenu* View1 = nullptr;
    QAction* Refresh1 = nullptr;
    QAction* AutoRefresh1 = nullptr;
    QAction* DueReminders1 = nullptr;
    QAction* Sort1 = nullptr;
    QAction* SaveCurrentViewAs1 = nullptr;
    QMenu* SavedViews1 = nullptr;
    QMenu* Projects2 = nullptr;
    QAction* Projects1 = nullptr;
    QAction* ProjectScratchpad1 = nullptr;
    QMenu* Administration1 = nullptr;
    QAction* Users1 = nullptr;
    QAction* DeleteOldTasks1 = nullptr;
    QAction* DatabaseConfiguration1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* VorrelHelp1 = nullptr;
    QAction* VorrelForums1 = nullptr;
    QAction* AboutVorrel1 = nullptr;
    QMenu* TaskMenu = nullptr;
    QAction* AddTask1 = nullptr;
    QAction* DeleteTask2 = nullptr;
    QAction* AddProject1 = nullptr;
    QAction* DeleteProject1 = nullptr;
    QAction* ExpandAll1 = nullptr;
    QAction* AssignPredecessorTask1 = nullptr;
    QAction* CreateNewPredecessorTask1 = nullptr;
    QAction* AssignSuccessorTask1 = nullptr;
    QAction* CreateNewSuccessorTask1 = nullptr;
    QAction* CopyProjecttoProjectScratchPad1 = nullptr;
};
