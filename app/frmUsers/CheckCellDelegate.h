#pragma once

#include <QStyledItemDelegate>

// Draws a check box in the middle of its cell and lets a click anywhere in the cell, or Space,
// turn it; cells without a check box are left to the usual delegate.
class CheckCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

  private:
    static bool hasCheck(const QModelIndex& index);
};
