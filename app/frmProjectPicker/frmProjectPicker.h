#pragma once

#include "controls/TreeGrid.h"

#include "frmPicker/frmPicker.h"

#include <QHash>
#include <QList>

class QPushButton;

// What a node of a project tree carries: the project's row, and its owner's name.
struct ProjectNodeData {
    qint64 ID = 0;
    QString Title;
    qint32 Parent = -1;
    qint16 Status = 0;
    double StartDate = 0;
    double DueDate = 0;
    double DateComplete = 0;
    qint32 AssignedTo = -1;
    QString OwnerName; // the owner's display name; empty without an owner
};

using ProjectTreeStore = controls::TreeGridStore<ProjectNodeData>;

// The drop-down of the "Projects" filter: the project tree with a tri-state check box per node.
// Checking a project checks everything below it; a parent whose children differ shows mixed.
class TProjectPicker : public TPicker {
    Q_OBJECT
  public:
    explicit TProjectPicker(QWidget* parent = nullptr);

    // Builds the tree from the Projects table, checking the projects of filter, and runs modally.
    // Engine errors reach the caller.
    int execute(const QList<qint64>& filter);
    void fill(const QList<qint64>& filter);

    // What Ok confirms, in tree order: the ids of the checked nodes (mixed ones do not count) and
    // their titles each followed by ";".
    QList<qint64> checkedIds() const;
    QString checkedCaption() const;

    // The statement the tree is built from.
    static QString QueryText();

    // The node of the project, or NoNode.
    controls::NodeId FindInProjectTree(qint64 id) const { return m_nodeOf.value(id, controls::NoNode); }

  private:
    controls::NodeId addNode(controls::NodeId parent, const ProjectNodeData& row);

    ProjectTreeStore* ProjectStore = nullptr;
    controls::TreeGrid* ProjectTree = nullptr;
    // Every node by project id: a fill looks up the parent of each of thousands of projects.
    QHash<qint64, controls::NodeId> m_nodeOf;
};
