#pragma once

#include <QLineEdit>

// The quick filter's box beside the view tabs: what is typed narrows the loaded tree at once
// (see TitleFilter); Esc clears it, and a second Esc hands the keys back to the tree.
class QuickFilter : public QLineEdit {
    Q_OBJECT
  public:
    explicit QuickFilter(QWidget* parent = nullptr);

  signals:
    // Esc in an empty box.
    void leave();
    // The box got the keys: typing is about to start.
    void entered();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
};
