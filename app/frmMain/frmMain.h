#pragma once

#include "controls/TreeGrid.h"
#include "dm/ReportLayout.h"
#include "dm/AppContext.h"
#include "dm/SettingsList.h"
#include "dm/TaskList.h"
#include "dm/dm.h"
#include "frmProjects/ProjectFormHost.h"
#include "widgets/DetailWidgets.h"

#include <QMainWindow>
#include <QStringList>

#include <memory>

class QAction;
class QCheckBox;
class QDialog;
class QPushButton;
class TSelectCessor;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QTableView;
class QToolButton;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QTabBar;
class QTabWidget;
class QTimer;
class QComboBox;
class QDateEdit;
class QSplitter;
class TSplash;
class FilterBar;
class TSortForm;
class TProjectForm;
class TSaveViewDialog;
class TScratchPad;
class TPrintForm;
class TUserForm;
class TDeleteForm;
class TLegend;
class LegendTrigger;
class RowsModel;
namespace controls {
class DateEdit;
class ReverseSpinBox;
class TreeComboBox;
class FieldLinks;
class CellEditors;
} // namespace controls

// The columns of the task tree, by their logical index.
enum TaskColumn {
    ColTitle,
    ColStatus,
    ColPriority,
    ColWorking,
    ColAssignedTo,
    ColEstComplDate,
    ColDue,
    ColProject
};

// The main window: who is at the keyboard, what they may do, the task view and its settings.
class TMain : public QMainWindow, public ProjectFormHost {
    Q_OBJECT
  public:
    explicit TMain(AppContext& app, QWidget* parent = nullptr);
    ~TMain() override;

    // The start-up steps; false when the login may not use the program, which then ends.
    bool FormCreate();

    void SaveView(SettingsList& list) const;
    void RestoreView(const SettingsList& list);

    // From now until the window goes, it follows the events of the data module, shows its messages and gives
    // it the typed comments.
    void observeDataModule();

    using HistoryPane = panel::HistoryPane;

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
    void Refresh1Click();
    void AutoRefresh1Click();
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
    // Cell texts and what screen readers hear, by column.
    QVariant TaskTreeCellData(controls::NodeId node, int column, int role) const;
    void TaskTreeDrawCell(QPainter& painter, const controls::CellPaint& cell) const;
    bool TaskTreeSearch(controls::NodeId node, const QString& typed) const;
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
    void showProjectChanges(const QString& changes);
    void enableRemoveButton(bool predecessors, bool enabled);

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
    // A task history row became current.
    void ZActivityAfterScroll(int row);
    // The project lists of the detail panel follow the projects table.
    void reloadProjectChoices();
    void reloadUserChoices();

    // The dependency commands of the Predecessors/Successors page, also run by the tree's popup.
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
    void Edit1Click();
    void TaskMenuPopup();
    // Dragging the focused node in the Project View; a drop is stored before the node moves.
    bool TaskTreeDragAllowed(controls::NodeId node) const;
    bool TaskTreeDragOver(controls::NodeId node, controls::NodeId target, controls::DropPosition where) const;
    void TaskTreeDragDrop(controls::NodeId node, controls::NodeId target, controls::DropPosition where);
    void RemovePredecessorClick();
    void RemoveSuccessorClick();
    // Goes to the linked task of a list row.
    void PredGridDblClick(int row);
    void SuccGridDblClick(int row);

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
    // Stores one changed field of the current row; a failure leaves the row as it was.
    bool storeField(engine::TableDataset& ds, const QString& field, const QVariant& value);
    void buildLayout();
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
    void applyViewSettings();
    void showDetailPages(controls::NodeId node);
    QWidget* buildTaskInfoPage();
    QWidget* buildCessorPage();
    QWidget* buildHistoryPage(HistoryPane& pane, const QString& pageName, const QString& gridName);
    QHBoxLayout* navigatorBar(engine::Dataset& ds, const QString& prefix, const QString& commentName,
                              QToolButton*& post, QToolButton*& cancel, QLineEdit*& comment);
    void showHistoryRow(HistoryPane& pane, int row);
    QWidget* buildProjectInfoPage();
    void bindDetailControls();
    void updateNavigators();
    void reloadProjectHistory();
    enum class RowFound { Yes, Gone, Failed };
    RowFound followFocus(engine::TableDataset& ds, qint64 id, bool sameNode);
    void showRowGone(const QString& what);

    // The "Projects", "Users" and "Status" boxes above the tree, and the lists they choose.
    FilterBar* m_filterBar = nullptr;
    std::unique_ptr<controls::FieldLinks> m_taskLinks;
    std::unique_ptr<controls::FieldLinks> m_projectLinks;
    std::unique_ptr<controls::FieldLinks> m_gridLinks;
    controls::CellEditors* m_cellEditors = nullptr;
    // The in-tree editors (frmMainGrid.cpp).
    void buildGridEditors();
    void bindGridEditors();
    void refreshGridEditors();
    RowsModel* m_predRows = nullptr;
    RowsModel* m_succRows = nullptr;
    // The dependency commands (frmMainCessors.cpp).
    void openCessorLookup(QChar mode);
    bool linkCessor(QChar mode, qint64 other);
    void createCessor(bool predecessor);
    void removeCessor(bool predecessor);
    void gotoCessor(bool predecessor, int row);
    // Reads a task node's dependency letters again and repaints it; a task without a node is skipped.
    void recalcTaskNode(qint64 id);
    bool m_reloadingProjectHistory = false;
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

    // Task Info page.
    QLineEdit* Title = nullptr;
    QComboBox* AssignedTo = nullptr;
    QComboBox* Status = nullptr;
    controls::ReverseSpinBox* Priority = nullptr;
    controls::DateEdit* EstComplDate = nullptr;
    QCheckBox* DBCheckBox1 = nullptr;
    controls::DateEdit* Due = nullptr;
    controls::TreeComboBox* Project = nullptr;
    QPlainTextEdit* Description = nullptr;
    QLineEdit* DBEdit1 = nullptr;
    QLineEdit* DBText7 = nullptr;
    QToolButton* TaskPost = nullptr;
    QToolButton* TaskCancel = nullptr;
    QLineEdit* HistoryComment = nullptr;
    // The in-place editors of the task tree's cells (columns 1 to 7).
    QComboBox* GridStatus = nullptr;
    controls::ReverseSpinBox* GridPriority = nullptr;
    QCheckBox* GridWorking = nullptr;
    QComboBox* GridAssignedTo = nullptr;
    controls::DateEdit* GridEstComplDate = nullptr;
    controls::DateEdit* GridDue = nullptr;
    controls::TreeComboBox* GridProject = nullptr;
    // Predecessors/Successors page.
    QWidget* TabSheet4 = nullptr;
    QWidget* PredPanel = nullptr;
    QWidget* SuccPanel = nullptr;
    QTableView* PredGrid = nullptr;
    QTableView* SuccGrid = nullptr;
    QPushButton* AssignPredecessor = nullptr;
    QPushButton* CreateNewPredecessor = nullptr;
    QPushButton* RemovePredecessor = nullptr;
    QPushButton* AssignSuccessor = nullptr;
    QPushButton* CreateNewSuccessor = nullptr;
    QPushButton* RemoveSuccessor = nullptr;
    TSelectCessor* SelectCessor = nullptr;
    HistoryPane TaskHistory;
    HistoryPane ProjectHistory;
    QTableView* HistoryGrid = nullptr;
    QLabel* TaskChanges = nullptr;
    // Project pages.
    QToolButton* ProjectPost = nullptr;
    QToolButton* ProjectCancel = nullptr;
    QLineEdit* ProjectHistoryComment = nullptr;
    QLabel* ProjectChanges = nullptr;

    SettingsList settingsList;
    QString settingsFileName;
    QStringList SortFieldList;
    TaskTreeStore* TaskStore = nullptr;

    QMenu* File1 = nullptr;
    QMenu* Edit1 = nullptr;
    QMenu* View1 = nullptr;
    QMenu* SavedViews1 = nullptr;
    QAction* SaveCurrentViewAs1 = nullptr;
    TSaveViewDialog* SaveViewDialog = nullptr;
    // The print options, kept in the settings record.
    ReportOptions PrintOptions;
    QMenu* Projects2 = nullptr;
    QAction* Projects1 = nullptr;
    TProjectForm* ProjectForm = nullptr;
    QAction* ProjectScratchpad1 = nullptr;
    TScratchPad* ScratchPad = nullptr;
    QAction* Print1 = nullptr;
    QAction* Export1 = nullptr;
    QAction* Users1 = nullptr;
    QAction* DeleteOldTasks1 = nullptr;
    TPrintForm* PrintForm = nullptr;
    TUserForm* UserForm = nullptr;
    TDeleteForm* DeleteForm = nullptr;
    QMenu* Administration1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* Refresh1 = nullptr;
    QAction* Sort1 = nullptr;
    QAction* AutoRefresh1 = nullptr;
    QAction* DatabaseConfiguration1 = nullptr;
    QAction* VorrelHelp1 = nullptr;
    QAction* VorrelForums1 = nullptr;
    QAction* AboutVorrel1 = nullptr;
    QAction* InsertTask1 = nullptr;
    QAction* DeleteTask1 = nullptr;
    QAction* AddProject2 = nullptr;
    QAction* DeleteProject2 = nullptr;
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
    QLineEdit* ProjectTitle = nullptr;
    QComboBox* ProjectOwner = nullptr;
    QComboBox* ProjectStatus = nullptr;
    controls::DateEdit* ProjectStart = nullptr;
    controls::DateEdit* ProjectDue = nullptr;
    controls::DateEdit* ProjectComplete = nullptr;
    QSplitter* MainSplitter = nullptr;
};
