#pragma once

#include "controls/TreeComboBox.h"
#include "controls/TreeGrid.h"
#include "dm/TaskList.h"
#include "dm/dm.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QPainter;
namespace controls {
class CellEditors;
class DateEdit;
class FieldLinks;
class ReverseSpinBox;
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

// The cells of the main window's task tree: what each shows, to the eye and to screen readers,
// how it is drawn and found by typing, and the in-place editors of columns 1 to 7, which write into
// the same task record, through the same rules and journal, as the detail panel.
class TaskTreeCells : public QObject {
    Q_OBJECT
  public:
    // Takes over the tree's cell callbacks; the tree and its store must outlive this object.
    TaskTreeCells(Tdm1& dm, controls::TreeGrid& tree, TaskTreeStore& store);
    ~TaskTreeCells() override;

    // Binds the editors to the task fields; panelLinks are the detail panel's links to the same
    // fields, kept showing what either side writes.
    void bind(const controls::FieldLinks& panelLinks);
    void setStatusChoices(const QList<qint64>& ids, const QStringList& names);
    void setUserChoices(const QList<qint64>& ids, const QStringList& names);
    void setProjectChoices(const QList<controls::TreeComboBox::Item>& items);
    // Shows the current row's values in the editors.
    void refresh();

    void hideEditors();
    // Opens the editor of the focused cell, when the focused node is a stored task.
    void openFocused();

    QVariant cellData(controls::NodeId node, int column, int role) const;
    void drawCell(QPainter& painter, const controls::CellPaint& cell) const;
    bool searchMatches(controls::NodeId node, const QString& typed) const;

    // Enter or Esc pressed in an editor; true when the window took it.
    std::function<bool(int key)> dialogKey;

  signals:
    // An editor whose value shows in the tree lost the focus.
    void editorLeft();
    // An editor wrote its field, or could not (text says why).
    void written();
    void writeFailed(const QString& text);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildEditors();
    void refreshOpenEditor();

    Tdm1& m_dm;
    controls::TreeGrid& m_tree;
    TaskTreeStore& m_store;
    std::unique_ptr<controls::FieldLinks> m_gridLinks;
    controls::CellEditors* m_cellEditors = nullptr;
    QComboBox* GridStatus = nullptr;
    controls::ReverseSpinBox* GridPriority = nullptr;
    QCheckBox* GridWorking = nullptr;
    QComboBox* GridAssignedTo = nullptr;
    controls::DateEdit* GridEstComplDate = nullptr;
    controls::DateEdit* GridDue = nullptr;
    controls::TreeComboBox* GridProject = nullptr;
};
