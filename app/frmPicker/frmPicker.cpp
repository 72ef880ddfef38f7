/*
 * A frameless modal dialog base that draws its own one-pixel border and puts Ok and Cancel under a
 * list that a subclass supplies. The constructor wires the buttons to accept and reject.
 * setContent, called once with the list, installs the layout and the tab order.
 */
#include "frmPicker/frmPicker.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

TPicker::TPicker(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setModal(true);
    OkButton = new QPushButton(QStringLiteral("Ok"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setAutoDefault(false);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TPicker::setContent(QWidget* list, int spacing) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    // Room for the drawn frame.
    layout->setContentsMargins(5, 5, 5, 5);
    if (spacing >= 0)
        layout->setSpacing(spacing);
    layout->addWidget(list, 1);
    layout->addLayout(buttons);
    // The buttons were made first; Tab still goes from the list to them.
    setTabOrder(list, OkButton);
    setTabOrder(OkButton, CancelButton);
}

void TPicker::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    // For a 200 by 100 dialog the adjusted rect ends at x 199 and y 99, so the outline stays on
    // the widget's last pixel column and row.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
