#pragma once

#include <QDialog>
#include <QImage>

class QLabel;
class QPushButton;
class QTimer;
class QWidget;

// The product picture with version and maker's notice. Shown briefly (frameless, on top) while the
// program starts, and as an ordinary modal about box from the main window.
class TSplash : public QDialog {
    Q_OBJECT
  public:
    explicit TSplash(QWidget* parent = nullptr);

    // Non-modal, frameless, on top, centred; Timer1 closes it unless the user does first.
    void showAsSplash();
    // Ordinary modal window with a Close button and no timer; returns the exec() result.
    int showAsAbout();

    // The 474 x 257 product picture, drawn in code so it needs no resource files.
    static QImage picture();

    QPushButton* CloseButton = nullptr;
    QTimer* Timer1 = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void applyMode(bool splash);
    void centreOnScreen();

    QLabel* m_picture = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_copyright = nullptr;
    QLabel* m_productLink = nullptr;
    QWidget* m_makerPanel = nullptr;
};
