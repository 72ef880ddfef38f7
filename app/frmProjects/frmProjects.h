#pragma once

#include "controls/TreeGrid.h"
#include "dm/ProjectTree.h"
#include "widgets/DetailWidgets.h"

#include <QDialog>
#include <QHash>

#include <memory>

class AppContext;
class Tdm1;
class QAction;
class QComboBox;
class QHBoxLayout;
class QKeySequence;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QTabWidget;
class QToolButton;
class QVBoxLayout;
class ProjectFormHost;
namespace engine {
class EngineError;
}
namespace controls {
class CellEditors;
class CheckComboBox;
class DateEdit;
class FieldLinks;
} // namespace controls

enum ProjectColumn { PColTitle, PColStatus, PColOwner, PColStartDate, PColDueDate, PColDateComplete };

// The projects window: the projects of the chosen statuses as a tree, the focused project's
// fields and history, and the commands that add, arrange and delete projects. Every change goes
// through the data module's project record, so that it is journalled (Move to Root Level aside).
class TProjectForm : public QDialog {
    Q_OBJECT
  public:
    TProjectForm(AppContext& app, ProjectFormHost* host);
    ~TProjectForm() override;

    // Builds the tree from the table with the current status choice; every show runs it.
    void FormShow();
    // The statement listing the projects of the checked items of StatusSelection (item 0 is
    // status 1); with none checked, every project.
    QString QueryText(const QList<int>& checkedItems) const;
    controls::NodeId FindInProjectTree(qint64 id) const;

    void ProjectTreeFocusChanged(controls::NodeId node, int column);
    void ProjectTreeFocusChanging(controls::NodeId oldNode, int oldColumn, controls::NodeId newNode,
                                  int newColumn, bool* allow);
    QVariant ProjectTreeGetText(controls::NodeId node, int column, int role) const;
    bool ProjectTreeIncrementalSearch(controls::NodeId node, const QString& typed) const;
    bool ProjectTreeDragAllowed(controls::NodeId node) const;
    bool ProjectTreeDragOver(controls::NodeId node, controls::NodeId target,
                             controls::DropPosition where) const;
    void ProjectTreeDragDrop(controls::NodeId node, controls::NodeId target, controls::DropPosition where);

    void AddProject1Click();
    void InsertChild1Click();
    void MovetoRootLevel1Click();
    void DeleteProject1Click();
    void FullExpand1Click();
    void PopupMenu1Popup();
    void StatusSelectionExit();
    // Copies the current record into the focused node.
    void SynchProjectNode();
    // Enter saves and Esc discards the task or project being edited; false when nothing was.
    bool DialogKey(int key);

    // What the data module asks of this window around a project change, while it is visible.
    QString historyCommentText() const;
    void setHistoryComment(bool enabled); // and empty it
    void deleteInsertedNode();
    void insertCancelled();
    void projectStored();

    controls::NodeId NodeBeforeInsert = controls::NoNode;

    controls::CheckComboBox* StatusSelection = nullptr;
    ProjectTreeStore* ProjectStore = nullptr;
    controls::TreeGrid* ProjectTree = nullptr;
    QSplitter* Splitter = nullptr;
    QTabWidget* ProjectTabs = nullptr;
    QLineEdit* Title = nullptr;
    QComboBox* Status = nullptr;
    QComboBox* AssignedTo = nullptr;
    controls::DateEdit* StartDate = nullptr;
    controls::DateEdit* DueDate = nullptr;
    controls::DateEdit* DateComplete = nullptr;
    QLabel* IDLabel = nullptr;
    QToolButton* Post = nullptr;
    QToolButton* Cancel = nullptr;
    QLineEdit* HistoryComment = nullptr;
    panel::HistoryPane History;
    QComboBox* GridStatus = nullptr;
    QComboBox* GridOwner = nullptr;
    controls::DateEdit* GridStartDate = nullptr;
    controls::DateEdit* GridDueDate = nullptr;
    controls::DateEdit* GridDateComplete = nullptr;

    QMenu* Edit1 = nullptr;
    QAction* AddProject1 = nullptr;
    QAction* DeleteProject1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* InsertSibling1 = nullptr;
    QAction* InsertChild1 = nullptr;
    QAction* MovetoRootLevel1 = nullptr;
    QAction* FullExpand1 = nullptr;
    QAction* Delete1 = nullptr;
    QAction* CopyProjecttoProjectScratchPad1 = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

  private:
    Tdm1& m_dm;
    void buildLayout();
    QAction* addCommand(QMenu* menu, const QString& text, const char* name, const QKeySequence& keys,
                        void (TProjectForm::*slot)());
    void buildEditMenu(QVBoxLayout* outer);
    QHBoxLayout* buildStatusRow();
    void buildProjectTree();
    void buildPopupMenu();
    QWidget* buildInfoPage();
    void buildGridEditors();
    void bindControls();
    void loadChoices();
    void recordChanged(); // the pages show the current record again
    void updateNavigator();
    bool onRecord(qint64 id) const;
    void focusNode(controls::NodeId node, int column = 0);
    void startInsert(controls::NodeId node, qint32 parent);
    // Stores what is pending and starts a new record; focused: the node focused at the start.
    bool beginInsert(controls::NodeId* focused);
    void message(const QString& text);
    // A refusal of the stored rows as a warning, any other engine error as an error.
    void showError(const engine::EngineError& e);

    ProjectFormHost* m_host;
    std::unique_ptr<controls::FieldLinks> m_links;
    std::unique_ptr<controls::FieldLinks> m_gridLinks;
    controls::CellEditors* m_cellEditors = nullptr;
    QHash<qint64, controls::NodeId> m_nodeById;
    QList<int> m_builtWith; // the status choice the tree was built with
    bool m_discarding = false;
};
