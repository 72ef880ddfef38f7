#pragma once

#include "dm/ScratchNodeData.h"

#include <QImage>
#include <QWidget>

class TShadow;
namespace controls {
class TreeGrid;
}

// The strip left of the scratchpad's tree: it draws the focused task's predecessor links, and a
// click beside a task's row links that task to the focused one or removes the link. The strip
// shares the tree's vertical coordinates, so each line ends at the row it names.
class LinkStrip : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kStripWidth = 41;

    LinkStrip(controls::TreeGrid* tree, ScratchTreeStore* store, TShadow* band, QWidget* parent = nullptr);

    // Repaints the bitmap for the focused node: white, and one three-part line per predecessor.
    void DrawPreds();
    const QImage& bitmap() const { return m_bitmap; }
    // The strip's y of the middle of the row that shows node: its own, or that of the outermost
    // collapsed parent hiding it.
    int rowMiddle(controls::NodeId node) const;

  signals:
    void linksChanged(controls::NodeId task);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void Panel2MouseDown(const QPoint& pos);
    void Panel2MouseMove(const QPoint& pos);
    void Panel2MouseLeave();
    controls::NodeId rowAt(int y) const; // the tree's row at the strip's height y, or NoNode
    controls::NodeId shownRow(controls::NodeId node) const;
    int treeOffset() const; // the strip's y of the tree's client y 0
    int defaultRowHeight() const;
    void describeLinks(controls::NodeId focused);

    controls::TreeGrid* m_tree;
    ScratchTreeStore* m_store;
    TShadow* m_band;
    QImage m_bitmap;
};
