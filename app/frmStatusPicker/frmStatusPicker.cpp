/*
 * Offers the four task statuses as a check list in which a row's index is its status code. fill
 * checks the rows whose codes are in a filter, and execute calls fill and then runs the dialog
 * modally. checkedIds and checkedCaption read the checked rows back in row order.
 */
#include "frmStatusPicker/frmStatusPicker.h"

#include <QListWidget>

TStatusPicker::TStatusPicker(QWidget* parent) : TPicker(parent) {
    setObjectName(QStringLiteral("StatusPicker"));
    setWindowTitle(QStringLiteral("Choose Statuses"));
    resize(207, 105);

    CheckList = new QListWidget(this);
    CheckList->setObjectName(QStringLiteral("CheckList"));
    CheckList->setAccessibleName(QStringLiteral("Statuses"));
    CheckList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Row i is status code i.
    for (const char* caption : {"Deleted", "Incomplete", "Complete", "On Hold"}) {
        auto* item = new QListWidgetItem(QString::fromLatin1(caption), CheckList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }

    setContent(CheckList, 4);
}

int TStatusPicker::execute(const QList<qint64>& filter) {
    fill(filter);
    CheckList->setFocus();
    return exec();
}

void TStatusPicker::fill(const QList<qint64>& filter) {
    // Filter codes are matched against row indices, so a code outside 0 to 3 checks nothing and a
    // duplicate code has no further effect.
    for (int row = 0; row < CheckList->count(); ++row)
        CheckList->item(row)->setCheckState(filter.contains(row) ? Qt::Checked : Qt::Unchecked);
    // Row 0 becomes current even when no row is checked.
    CheckList->setCurrentRow(0);
}

// Checking Incomplete and On Hold gives {1, 3}, and checkedCaption gives "Incomplete;On Hold;".
QList<qint64> TStatusPicker::checkedIds() const {
    QList<qint64> codes;
    for (int row = 0; row < CheckList->count(); ++row)
        if (CheckList->item(row)->checkState() == Qt::Checked)
            codes << row;
    return codes;
}

QString TStatusPicker::checkedCaption() const {
    QString caption;
    for (int row = 0; row < CheckList->count(); ++row)
        if (CheckList->item(row)->checkState() == Qt::Checked)
            caption += CheckList->item(row)->text() + QLatin1Char(';');
    // Empty when nothing is checked.
    return caption;
}
