#pragma once

#include "controls/TreeGrid.h"
#include "dm/AppContext.h"
#include "dm/TaskList.h"
#include "dm/dm.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <utility>

class QPushButton;
class QTableView;
class RowsModel;
class TSelectCessor;

// What the dependency page needs of the window around it: the edit in progress, the task tree and
// the window's messages. The main window provides it.
class CessorPageHost {
  public:
    // Saves (or discards) the edit in progress, showing a failure once; true when nothing is left unsaved.
    virtual bool postOrReport(engine::Dataset& ds) = 0;
    virtual void showMessage(const QString& text, MessageKind kind) = 0;
    virtual TaskFilters taskFilters() const = 0;
    // Focuses the task's first node; false when the view shows none.
    virtual bool focusTaskNode(qint64 id) = 0;
    // Reads a task node's dependency letters again and repaints it; a task without a node is skipped.
    virtual void recalcTaskNode(qint64 id) = 0;

    // A linked task is created in steps: its node first, where "Insert Task" would put it ...
    virtual controls::NodeId addNewTaskNode() = 0;
    virtual void removeTaskNode(controls::NodeId node) = 0;
    // ... focused once its row is being inserted ...
    virtual void focusNewTaskNode(controls::NodeId node) = 0;
    // ... then either given up, the task it was linked to being focused again ...
    virtual void linkedTaskGivenUp(qint64 current) = 0;
    // ... or stored, and its title ready for typing once the nodes show the link.
    virtual void linkedTaskStored() = 0;
    virtual void editNewTaskTitle() = 0;

  protected:
    ~CessorPageHost() = default;
};

// The Predecessors/Successors page of the task details: the current task's two dependency lists
// and the commands that link, create, remove and go to the tasks in them.
class CessorPage : public QWidget {
    Q_OBJECT
  public:
    CessorPage(AppContext& app, CessorPageHost& host, QWidget* parent = nullptr);

    // Shows the lists of the current task again.
    void reload();
    // The data module moved a list to a row (enabled) or found it empty.
    void enableRemoveButton(bool predecessors, bool enabled);
    // The grids whose columns the settings keep, by their key.
    QList<std::pair<QString, QTableView*>> grids() const;

  public slots:
    // Also run by the task tree's popup menu.
    void AssignPredecessorClick();
    void AssignSuccessorClick();
    void CreateNewPredecessorClick();
    void CreateNewSuccessorClick();

  private:
    void RemovePredecessorClick();
    void RemoveSuccessorClick();
    // Goes to the linked task of a list row.
    void PredGridDblClick(int row);
    void SuccGridDblClick(int row);

    QTableView* buildGrid(const QString& name, const QString& accessibleName, RowsModel* rows);
    void connectButtons();
    qint64 currentTaskId() const;
    void openCessorLookup(QChar mode);
    bool linkCessor(QChar mode, qint64 other);
    void createCessor(bool predecessor);
    void removeCessor(bool predecessor);
    void gotoCessor(bool predecessor, int row);

    Tdm1& m_dm;
    CessorPageHost& m_host;
    RowsModel* m_predRows = nullptr;
    RowsModel* m_succRows = nullptr;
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
};
