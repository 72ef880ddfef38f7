/*
 * A line edit for the task tree's quick filter that handles Esc itself. The first Esc clears typed
 * text, an Esc in an empty box emits leave, and gaining the focus emits entered.
 */
#include "frmMain/QuickFilter.h"

#include <QKeyEvent>

QuickFilter::QuickFilter(QWidget* parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("QuickFilter"));
    setAccessibleName(QStringLiteral("Quick Filter"));
    setPlaceholderText(QStringLiteral("Quick filter (Ctrl+F)"));
    setToolTip(QStringLiteral("Shows only the tasks whose titles hold every word typed here"));
    setClearButtonEnabled(true);
    setMinimumWidth(180);
}

void QuickFilter::keyPressEvent(QKeyEvent* event) {
    // Only a bare Esc is taken here. Esc with a modifier, and every other key, gets the line
    // edit's own handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (text().isEmpty())
            emit leave();
        else
            clear();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void QuickFilter::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    emit entered();
}
