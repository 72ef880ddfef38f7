/*
 * Sets up the band as a top-level tool window that never takes focus, activation or mouse input,
 * and paints its whole rectangle in one colour.
 */
#include "frmScratchPad/frmShadow.h"

#include <QPainter>

TShadow::TShadow(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                         Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput) {
    setObjectName(QStringLiteral("Shadow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // 100/255, about 39% opaque, so the row beneath stays readable.
    setWindowOpacity(100.0 / 255.0);
    m_colour = palette().color(QPalette::Button);
}

void TShadow::setColour(const QColor& colour) {
    if (colour == m_colour)
        return;
    m_colour = colour;
    update();
}

void TShadow::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), m_colour);
}
