/*
 * Gives cells that carry a check state a centred check box and a whole-cell toggle, and hands
 * every other cell to QStyledItemDelegate unchanged. paint draws the cell's background, selection
 * and focus without the built-in check, then draws the indicator in the middle. editorEvent flips
 * the state on a left release inside the cell or on Space or Select, and swallows double clicks.
 */
#include "frmUsers/CheckCellDelegate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

// Both are needed: the model must mark the cell user-checkable and also return a check state for
// it.
bool CheckCellDelegate::hasCheck(const QModelIndex& index) {
    return index.flags().testFlag(Qt::ItemIsUserCheckable) && index.data(Qt::CheckStateRole).isValid();
}

void CheckCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    if (!hasCheck(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    QStyleOptionViewItem check = cell;
    // Only the size of this rectangle is used; its position is worked out again so the box sits in
    // the centre.
    const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &check, widget);

    // The background, selection and focus frame, without the check at the left.
    cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    // With the text cleared, the cell control paints nothing but background, selection and focus
    // frame.
    cell.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

    // A cell 100 pixels wide at x = 200 has its centre at x = 249, so a 13-pixel box starts at 249
    // - 6 = 243.
    check.rect = QRect(option.rect.center() - QPoint(box.width() / 2, box.height() / 2), box.size());
    // The focus frame belongs to the cell drawn above, so the indicator is drawn without one.
    check.state &= ~QStyle::State_HasFocus;
    // The state comes from the check state initStyleOption read from the model; a partially
    // checked cell is drawn as off.
    check.state |= cell.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, widget);
}

bool CheckCellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Disabled cells and cells without a check state get the default handling.
    if (!hasCheck(index) || !index.flags().testFlag(Qt::ItemIsEnabled))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A right click, or a press that is dragged out of the cell before release, does not
        // toggle.
        if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint()))
            return false;
        break;
    }
    case QEvent::MouseButtonDblClick:
        return true; // a double click turns it once, by its release
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
        break;
    }
    default:
        return false;
    }
    // The new value is worked out from the model's current data, so a partially checked cell
    // becomes checked. The result is whatever setData reports, for example false when the model
    // refuses the row.
    const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}
