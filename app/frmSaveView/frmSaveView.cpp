#include "frmSaveView/frmSaveView.h"

#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TSaveViewDialog::TSaveViewDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SaveViewDialog"));
    setWindowTitle(QStringLiteral("Save View"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Save Current View Settings as..."));
    ComboBox1 = new QComboBox;
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    // Titles that differ only in case are different views: neither the completion nor the match
    // on Enter may turn the typed title into a listed one of another case.
    ComboBox1->completer()->setCaseSensitivity(Qt::CaseSensitive);
    ComboBox1->setAccessibleName(QStringLiteral("View title"));
    // The text box inside takes the focus, so screen readers ask it for the name.
    ComboBox1->lineEdit()->setAccessibleName(QStringLiteral("View title"));
    ComboBox1->setMinimumWidth(260);
    label->setBuddy(ComboBox1);
    layout->addWidget(label);
    layout->addWidget(ComboBox1);
    auto* buttons = new QHBoxLayout;
    OkButton = new QPushButton(QStringLiteral("Ok"));
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"));
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TSaveViewDialog::addTitle(const QString& title) {
    const QString typed = ComboBox1->currentText();
    ComboBox1->addItem(title);
    ComboBox1->setEditText(typed);
}

QString TSaveViewDialog::title() const {
    return ComboBox1->currentText();
}
