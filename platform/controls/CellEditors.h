#pragma once

#include "controls/TreeGrid.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>

namespace controls {

// In-place editing of a TreeGrid: one editor widget per column, laid over the focused cell and
// given the keyboard focus. Tab and Shift+Tab walk the cells in the header's display order and go
// on to the next or previous node in tree order, collapsed or not; in editors that allow it, Left
// and Right act as Shift+Tab and Tab, Down and Up move to the next or previous visible row in the
// same column. Enter and Esc go to the owner's dialogKey, unless the editor keeps them.
//
// The owner decides when an editor opens: its focusChanged handler calls hideAll() first, moves
// its data to the focused node, then openFocused(). Collapsing a node hides the editor; resizing,
// moving or scrolling places it again.
class CellEditors : public QObject {
    Q_OBJECT
  public:
    enum Flag {
        ArrowKeys = 1,      // Left/Right/Up/Down (without Shift, Ctrl or Alt) move between cells
        KeepEnterEscape = 2 // Enter and Esc stay with the editor and never reach dialogKey
    };

    explicit CellEditors(TreeGrid* tree);

    // The editor of column; it is hidden and re-parented to the tree. leftInset moves it right
    // from the column's left edge (a check box sits at the tree's text margin).
    void add(int column, QWidget* editor, int flags = ArrowKeys, int leftInset = 0);
    QWidget* editorFor(int column) const;
    int columnOf(const QWidget* widget) const; // the column whose editor is or holds widget; -1 none

    // Whether column of node gets its editor; without it, every registered column does.
    std::function<bool(NodeId node, int column)> canOpen;
    // Shows the current value in the editor without writing it (the editor's enter event).
    std::function<void(int column, QWidget* editor)> fill;
    // Enter or Esc pressed in an editor; true when the owner took it.
    std::function<bool(int key)> dialogKey;

    void hideAll();
    // Opens the editor of the focused cell, if there is one, over that cell, with the keyboard focus.
    void openFocused();
    QWidget* visibleEditor() const;

    // The cell walk, as the keys do it. Each is a move the tree's owner may refuse (focusChanging).
    // False when there was nowhere to go.
    bool tab(bool backward);
    bool moveRow(bool down);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Entry {
        QPointer<QWidget> widget;
        int flags = ArrowKeys;
        int inset = 0;
    };
    void place();
    void watch(QWidget* widget);
    int neighbourColumn(int column, bool backward) const;
    bool moveTo(NodeId node, int column);

    TreeGrid* m_tree;
    std::map<int, Entry> m_editors;
    int m_open = -1; // the column whose editor is shown
};

} // namespace controls
