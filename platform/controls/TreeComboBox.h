#pragma once

#include "treemodel/TreeGridModel.h"

#include <QComboBox>
#include <QHash>
#include <QList>
#include <QString>

class QFrame;

namespace controls {

class TreeGrid;

// A combo box that picks one item of a tree, such as a task's project. Closed, it looks and reads
// (to assistive tools too) like a QComboBox showing the chosen item's text; open, its popup is a
// fully expanded one-column TreeGrid of all items nested by parent.
//
// Keys: Alt+Down, F4 or Space open the popup; in it Enter or Return picks the focused item, a
// click picks the clicked one, and Esc, F4, Alt+Up, Alt+Down or a click elsewhere close it with
// no change. Typing in the popup finds the first item whose text starts with the typed letters.
//
// While the popup is open the tree in it holds the keyboard focus: the combo box gets a FocusOut
// with Qt::PopupFocusReason when it opens and its focus back when it closes. An owner that acts
// when the focus leaves should skip that reason (or check isPopupVisible()).
//
// Use setItems() and setKey() only: the QComboBox item list inside holds just the shown text.
class TreeComboBox : public QComboBox {
    Q_OBJECT
  public:
    static constexpr qint64 NoKey = -1;

    struct Item {
        qint64 key = NoKey;    // NoKey too, for a choice such as "(none)"
        qint64 parent = NoKey; // NoKey, or any key not among the items, puts the item at the top
        QString text;
    };

    explicit TreeComboBox(QWidget* parent = nullptr);
    ~TreeComboBox() override;

    // Replaces the items; the chosen key stays and its text is looked up again. Every item is
    // shown: one whose parent is missing, or whose parents lead back to itself, goes to the top
    // level. Siblings are ordered by text ignoring case, equal texts in the order given. Keys
    // should be unique; for a repeated key the first item is the parent and the shown text, the
    // others are listed all the same.
    void setItems(const QList<Item>& items);
    int itemCount() const { return m_model.nodeCount(); }

    qint64 key() const { return m_key; }
    // Any key is kept as given, even one not among the items, which shows an empty text.
    // Emits nothing.
    void setKey(qint64 key);
    QString text() const { return m_text; }

    void showPopup() override; // does nothing when disabled or empty
    void hidePopup() override;
    bool isPopupVisible() const;
    // The tree in the popup, for owners that draw or search their own way. The popup is made on
    // first use: most boxes are read far more often than opened.
    TreeGrid* popupGrid() const;

  signals:
    // The user picked an item other than the chosen one; key() and text() already show it.
    // Picking the chosen item again only closes the popup.
    void keyChosen(qint64 key);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    struct Entry {
        qint64 key = NoKey;
        QString text;
        int level = 0;
    };

    void pick(NodeId node);
    void focusChosen();
    void placePopup();
    int contentWidth();
    void popupHidden();

    TreeGridStore<Entry> m_model{1};
    QHash<qint64, NodeId> m_nodeOfKey; // the first item of each key
    void makePopup();

    QFrame* m_popup = nullptr;
    TreeGrid* m_grid = nullptr;
    qint64 m_key = NoKey;
    QString m_text;
    int m_contentWidth = -1;  // widest item with its indentation; -1: not measured since a change
    bool m_collapsed = false; // the user collapsed a node since the tree was last fully expanded
};

} // namespace controls
