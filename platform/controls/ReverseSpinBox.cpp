#include "controls/ReverseSpinBox.h"

namespace controls {

void ReverseSpinBox::stepBy(int steps) {
    QSpinBox::stepBy(-steps);
}

QAbstractSpinBox::StepEnabled ReverseSpinBox::stepEnabled() const {
    // Each arrow moves the other way, so each may go only where the other one could.
    const StepEnabled plain = QSpinBox::stepEnabled();
    StepEnabled swapped = StepNone;
    if (plain & StepUpEnabled)
        swapped |= StepDownEnabled;
    if (plain & StepDownEnabled)
        swapped |= StepUpEnabled;
    return swapped;
}

} // namespace controls
