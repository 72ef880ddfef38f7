#include "frmStatusPicker/frmStatusPicker.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

TStatusPicker::TStatusPicker(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("StatusPicker"));
    setWindowTitle(QStringLiteral("Choose Statuses"));
    setModal(true);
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

    OkButton = new QPushButton(QStringLiteral("Ok"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setAutoDefault(false);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    // Room for the drawn frame.
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(4);
    layout->addWidget(CheckList, 1);
    layout->addLayout(buttons);
}

int TStatusPicker::execute(const QList<qint64>& filter) {
    fill(filter);
    CheckList->setFocus();
    return exec();
}

void TStatusPicker::fill(const QList<qint64>& filter) {
    for (int row = 0; row < CheckList->count(); ++row)
        CheckList->item(row)->setCheckState(filter.contains(row) ? Qt::Checked : Qt::Unchecked);
    CheckList->setCurrentRow(0);
}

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
    return caption;
}

void TStatusPicker::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // The window has no frame of its own.
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
