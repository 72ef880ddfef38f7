#pragma once

#include <QSpinBox>

namespace controls {

// A spin box for rankings where the smallest number is the highest rank (priority 1 is the
// most urgent): the up arrow, Up and PageUp lower the number, and down raises it.
class ReverseSpinBox : public QSpinBox {
    Q_OBJECT
  public:
    using QSpinBox::QSpinBox;

    void stepBy(int steps) override;

  protected:
    StepEnabled stepEnabled() const override;
};

} // namespace controls
