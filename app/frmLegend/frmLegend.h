#pragma once

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>

// A borderless window showing what the parts and colours of the status icon mean. It takes
// neither focus nor activation, so the mouse button held on the trigger keeps it up.
class TLegend : public QWidget {
    Q_OBJECT
  public:
    explicit TLegend(QWidget* parent = nullptr);

    // 353 x 246: the enlarged status icon with a key for each of its four parts.
    static QImage LegendPicture();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage m_picture;
};

// The small picture in the main window's panel. Pressing any mouse button on it shows the legend
// with its top-left corner at the anchor; releasing the button hides it again.
class LegendTrigger : public QLabel {
    Q_OBJECT
  public:
    explicit LegendTrigger(QWidget* parent = nullptr);

    // The anchor is the bottom-left corner of this widget in screen coordinates, i.e. the first
    // pixel row below it, so the legend drops down just under it.
    void setAnchorWidget(QWidget* widget);
    // Or any point in screen coordinates, asked for at each press; it overrides the widget.
    void setAnchor(std::function<QPoint()> anchor);
    // Where the legend would go now; without an anchor, under the trigger itself.
    QPoint anchorPoint() const;

    // The one legend window, made on first use and kept.
    TLegend* legend();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QPointer<QWidget> m_anchorWidget;
    std::function<QPoint()> m_anchor;
    TLegend* m_legend = nullptr;
};
