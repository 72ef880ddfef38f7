#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;

// "Save View": the title to store the current view under, typed or chosen from the user's
// saved views. It keeps its text between uses.
class TSaveViewDialog : public QDialog {
    Q_OBJECT
  public:
    explicit TSaveViewDialog(QWidget* parent = nullptr);

    void addTitle(const QString& title);
    QString title() const;

    QComboBox* ComboBox1 = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;
};
