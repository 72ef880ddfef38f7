#pragma once

#include <QDialog>

class QPushButton;

// What the three filter drop-downs share: a window without a frame of its own, so it draws a
// one-pixel one, and the "Ok" (Enter) and "Cancel" (Esc) buttons under its list.
class TPicker : public QDialog {
    Q_OBJECT
  public:
    explicit TPicker(QWidget* parent = nullptr);

  protected:
    // Lays out the picker's list above the two buttons.
    void setContent(QWidget* list, int spacing = -1);
    void paintEvent(QPaintEvent* event) override;

    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;
};
