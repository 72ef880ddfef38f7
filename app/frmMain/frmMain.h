#pragma once

#include "controls/TreeGrid.h"
#include "dm/AppContext.h"
#include "dm/Reminder.h"
#include "dm/ReportLayout.h"
#include "dm/SettingsList.h"
#include "dm/TaskCommands.h"
#include "dm/TaskList.h"
#include "dm/dm.h"
#include "frmMain/CessorPage.h"
#include "frmMain/MainMenus.h"
#include "frmMain/TaskTreeCells.h"
#include "frmProjects/ProjectFormHost.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>

class QHBoxLayout;
class QLabel;
class QTableView;
class QStackedWidget;
class QTabBar;
class QTabWidget;
class QTimer;
class QSplitter;
class FilterBar;
class QuickFilter;
class TitleFilter;
class TSortForm;
class TProjectForm;
class TSaveViewDialog;
class TScratchPad;
class TPrintForm;
class TUserForm;
class TDeleteForm;
class TLegend;
class TFindTasks;
class LegendTrigger;
class TaskInfoPage;
class ProjectInfoPage;
class HistoryPage;
class DesktopNotifier;

// The main window: who is at the keyboard, what they may do, the task view and its settings.
class TMain : public QMainWindow, public ProjectFormHost, public CessorPageHost {
    Q_OBJECT
  public:
    explicit TMain(AppContext& app, QWidget* parent = nullptr);
    ~TMain() override;

    // The start-up steps; false when the login may not use the program, which then ends.
    bool FormCreate();

    void SaveView(SettingsList& list) const;
    void RestoreView(const SettingsList& list);

    // From now until the window goes, it follows the events of the data module, shows its messages
    // and gives it the typed comments.
    void observeDataModule();

    // What the view is filtered and sorted by, read-only, for tests: no widget shows the ids.
    const QList<qint64>& userFilter() const;
    const QList<qint64>& statusFilter() const;
    const QList<qint64>& projectFilter() const;
    const QStringList& sortFields() const { return SortFieldList; }
    // The node that was focused when the running insert began.
    controls::NodeId insertAnchor() const { return InsertAnchor; }
    // The print options and the settings record as the window keeps them between its reads and writes.
    const ReportOptions& printOptions() const { return PrintOptions; }
    const SettingsList& settingsRecord() const { return settingsList; }

  private:
    AppContext& m_app;
    Tdm1& m_dm;

    // Commands, slots and the window's side of the data module's events.
    void LoadTaskList();

    void Exit1Click();
    void Print1Click();
    void Export1Click();
    void ExportCalendar1Click();
    void Refresh1Click();
    void Timer1Timer();
    void VorrelHelp1Click();
    void VorrelForums1Click();
    void AboutVorrel1Click();
    void SavedViewClick(const QString& title);
    void SaveCurrentViewAs1Click();
    void TabControl1Change();
    void View1Click();
    void Sort1Click();

    // The first node in tree order holding the task; with select, it is focused and ETasks moves to it.
    controls::NodeId FindNode(bool select, qint64 id,
                              controls::Reveal reveal = controls::Reveal::ExpandParents);
    controls::NodeId FindProjectNode(qint32 projectId) const;
    // Shows the pages for the focused node and keeps ETasks and EProjects on it.
    void TaskTreeFocusChanged(controls::NodeId node, int column);
    // Saves the pending edit before the focus leaves its node; a save that fails keeps the focus.
    void TaskTreeFocusChanging(controls::NodeId oldNode, int oldColumn, controls::NodeId newNode,
                               int newColumn, bool* allow);
    void TaskTreeCollapsed(controls::NodeId node);

    void showMessage(const QString& text, MessageKind kind) override;

    // The window's side of a task or project change.
    QString historyComment() const;
    void setHistoryComment(bool enabled);
    void SynchNode();
    void focusTaskTree();
    void taskInsertStarted();
    void deleteInsertedNode();
    void focusInsertAnchor();
    void taskRecordChanged();
    QString projectHistoryComment() const;
    void setProjectHistoryComment(bool enabled);
    void projectPosted(qint64 id, const QString& title);
    void deleteInsertedProjectNode();
    void projectCancelled();

    // Enter saves and Esc discards the task or project being edited.
    bool DialogKey(int key) override;
    // Saves (or discards) the edit in progress; a failure is shown once and leaves the dataset in
    // edit with the user's values. True when nothing is left unsaved.
    bool postOrReport(engine::Dataset& ds) override;
    void cancelOrReport(engine::Dataset& ds) override;
    void copyProjectToScratchpad(qint64 projectId) override;
    QWindow* transientParentWindow() const override { return windowHandle(); }
    // "&Projects": the projects window, for project administrators.
    void Projects1Click();
    void ProjectScratchpad1Click();
    void CopyProjecttoProjectScratchPad1Click();
    // The project lists of the detail panel follow the projects table.
    void reloadProjectChoices();
    void reloadUserChoices();

    // The dependency commands of the tree's popup, run by the Predecessors/Successors page.
    void AssignPredecessorClick();
    void AssignSuccessorClick();
    void CreateNewPredecessorClick();
    void CreateNewSuccessorClick();

    // The task and project commands of "&Edit" and of the tree's popup. Each checks, when it runs,
    // what this user may do on the focused node; the menus' enabled states only mirror that.
    void InsertTask1Click();
    void DeleteTask1Click();
    void AddProject2Click();
    void DeleteProject2Click();
    void ExpandAll1Click();
    // "Find Tasks...": the chosen task is shown in the tree, the filters widened for it if the
    // user agrees.
    void FindTasks1Click();
    void showFoundTask(qint64 id);
    // The menus' commands, and what they may offer on the focused node.
    void runCommand(MainMenus::Command command);
    MainMenus::Facts menuFacts() const;
    // Dragging the focused node in the Project View; a drop is stored before the node moves.
    bool TaskTreeDragAllowed(controls::NodeId node) const;
    bool TaskTreeDragOver(controls::NodeId node, controls::NodeId target, controls::DropPosition where) const;
    void TaskTreeDragDrop(controls::NodeId node, controls::NodeId target, controls::DropPosition where);

  signals:
    void taskListLoaded();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildMenus();
    void buildCommands();
    bool projectAdmin() const;
    // The same, saying why when not.
    bool projectAdminOrTell();
    bool projectFormShown() const;
    // Whether the data module's current row is the focused node's own, as the commands need.
    bool onTaskRow(controls::NodeId node) const;
    bool onProjectRow(controls::NodeId node) const;
    // Runs a command of TaskCommands on ds, showing why when nothing was stored.
    bool storeChange(engine::TableDataset& ds, const std::function<TaskCommands::Outcome()>& command);
    void buildLayout();
    QHBoxLayout* buildViewTabs();
    QWidget* buildTaskTree();
    QWidget* buildDetailPages();
    void buildStatusBar();
    void FormShow();
    bool FormClose();
    bool identifyUser();
    void loadSavedViews();
    void addSavedViewEntry(const QString& title);
    // One message naming the source and every key of list that could not be read.
    void reportUnreadable(const SettingsList& list, const QString& source);
    QList<std::pair<QString, QTableView*>> gridColumns() const;
    void saveProjectFormLayout(SettingsList& list) const;
    void restoreProjectFormLayout(const SettingsList& list);
    void applyAutoRefresh(bool on);
    // Due reminders: one notification a day naming this user's due tasks; a click on it shows the
    // first of them in the tree.
    void remindOfDueTasks();
    void showRemindedTask();
    void applyDueReminders(bool on);
    void readReminderMemory();
    void keepReminderMemory();
    reminder::Memory m_reminded;
    DesktopNotifier* m_notifier = nullptr;
    qint64 m_remindedTask = 0;
    QString m_remindedTitle;
    void applyViewSettings();
    void showDetailPages(controls::NodeId node);
    // The detail pages' saves, discards and messages go to the window.
    void connectDetailPages();
    void bindDetailControls();
    void updateNavigators();
    enum class RowFound { Yes, Gone, Failed };
    RowFound followFocus(engine::TableDataset& ds, qint64 id, bool sameNode);
    void showRowGone(const QString& what);

    // The "Projects", "Users" and "Status" boxes above the tree, and the lists they choose.
    FilterBar* m_filterBar = nullptr;
    // The quick filter's box, and what it keeps of the loaded tree.
    QuickFilter* m_quickFilter = nullptr;
    std::unique_ptr<TitleFilter> m_titleFilter;
    void applyQuickFilter();
    void showListStatus();
    QString m_loadedStatus;
    int m_loadedTasks = 0;
    controls::NodeId nearestShownTask(controls::NodeId node) const;
    // The task tree's cells and their in-place editors; gone before the tree.
    std::unique_ptr<TaskTreeCells> m_cells;
    CessorPage* m_cessorPage = nullptr;
    // The dependency page's side of the window.
    TaskFilters taskFilters() const override;
    bool focusTaskNode(qint64 id) override;
    void recalcTaskNode(qint64 id) override;
    controls::NodeId addNewTaskNode() override;
    void removeTaskNode(controls::NodeId node) override;
    void focusNewTaskNode(controls::NodeId node) override;
    void linkedTaskGivenUp(qint64 current) override;
    void linkedTaskStored() override;
    void editNewTaskTitle() override;
    bool m_discardingNode = false;
    // The node the panel was last shown for; another column of it moves no row.
    controls::NodeId m_shownNode = controls::NoNode;
    // The view the tree was last loaded in.
    int m_loadedTab = 0;

    bool m_shown = false;
    bool m_inFormShow = false;
    bool m_settingsUnreadable = false;
    bool m_settingsFileExisted = false;

    // The window's widgets and state: its own, reached by tests through object names.
    // The node that was focused when an insert began; none while no insert runs from the tree.
    controls::NodeId InsertAnchor = controls::NoNode;

    TaskInfoPage* m_taskInfo = nullptr;
    HistoryPage* m_taskHistory = nullptr;
    // Project pages.
    ProjectInfoPage* m_projectInfo = nullptr;
    HistoryPage* m_projectHistory = nullptr;

    SettingsList settingsList;
    QString settingsFileName;
    QStringList SortFieldList;
    TaskTreeStore* TaskStore = nullptr;

    MainMenus* m_menus = nullptr;
    TSaveViewDialog* SaveViewDialog = nullptr;
    // The print options, kept in the settings record.
    ReportOptions PrintOptions;
    TProjectForm* ProjectForm = nullptr;
    TScratchPad* ScratchPad = nullptr;
    TPrintForm* PrintForm = nullptr;
    TUserForm* UserForm = nullptr;
    TDeleteForm* DeleteForm = nullptr;
    TFindTasks* m_findTasks = nullptr;
    QTimer* Timer1 = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;
    QTabBar* TabControl1 = nullptr;
    controls::TreeGrid* TaskTree = nullptr;
    QWidget* Panel2 = nullptr;
    LegendTrigger* Image1 = nullptr;
    TLegend* Legend = nullptr;
    TSortForm* SortForm = nullptr;
    QStackedWidget* NoTask = nullptr;
    QTabWidget* TaskDetails = nullptr;
    QTabWidget* ProjectPages = nullptr;
    QSplitter* MainSplitter = nullptr;
};
