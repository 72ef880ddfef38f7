#pragma once

#include <QApplication>

// Database errors that no handler catches are shown with the engine's own message and end the
// operation in progress, not the program.
class VorrelApplication : public QApplication {
  public:
    VorrelApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
