#pragma once

#include <QColor>
#include <QWidget>

// The translucent band the scratchpad lays over a row of its tree, to show which row a click on the
// link strip would link. Borderless, above every window, never active, and the mouse passes through.
class TShadow : public QWidget {
    Q_OBJECT
  public:
    explicit TShadow(QWidget* owner = nullptr);

    QColor colour() const { return m_colour; }
    void setColour(const QColor& colour);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor m_colour;
};
