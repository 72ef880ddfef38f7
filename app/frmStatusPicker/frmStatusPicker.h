#pragma once

#include "frmPicker/frmPicker.h"

#include <QList>

class QListWidget;
class QPushButton;

// The drop-down of the "Status" filter: one row per status code, the row index being the code.
class TStatusPicker : public TPicker {
    Q_OBJECT
  public:
    explicit TStatusPicker(QWidget* parent = nullptr);

    // Checks the rows of the codes in filter and runs modally.
    int execute(const QList<qint64>& filter);
    void fill(const QList<qint64>& filter);

    // What Ok confirms: the checked codes in row order, and their captions each followed by ";".
    QList<qint64> checkedIds() const;
    QString checkedCaption() const;

  private:
    QListWidget* CheckList = nullptr;
};
