#pragma once

#include "controls/TreeGrid.h"

#include "dm/ProjectTree.h"
#include "frmPicker/frmPicker.h"

#include <QHash>
#include <QList>

class AppContext;
namespace engine {
class Database;
}
class Tdm1;
class QPushButton;


// The drop-down of the "Projects" filter: the project tree with a tri-state check box per node.
// Checking a project checks everything below it; a parent whose children differ shows mixed.
class TProjectPicker : public TPicker {
    Q_OBJECT
  public:
    explicit TProjectPicker(AppContext& app, QWidget* parent = nullptr);

    // Builds the tree from the Projects table, checking the projects of filter, and runs modally.
    // Engine errors reach the caller.
    int execute(const QList<qint64>& filter);
    void fill(const QList<qint64>& filter);

    // What Ok confirms, in tree order: the ids of the checked nodes (mixed ones do not count) and
    // their titles each followed by ";".
    QList<qint64> checkedIds() const;
    QString checkedCaption() const;

    // The statement the tree is built from.
    static QString QueryText(const engine::Database& db);

    // The node of the project, or NoNode.
    controls::NodeId FindInProjectTree(qint64 id) const { return m_nodeOf.value(id, controls::NoNode); }

  private:
    Tdm1& m_dm;
    ProjectTreeStore* ProjectStore = nullptr;
    controls::TreeGrid* ProjectTree = nullptr;
    // Every node by project id: a fill looks up the parent of each of thousands of projects.
    QHash<qint64, controls::NodeId> m_nodeOf;
};
