#pragma once

#include "dm/dm.h"

#include <QObject>

#include <memory>

class QWidget;

class TMain;

// Shows a data module message in the dialog service's box of the same kind.
void ShowDataModuleMessage(const QString& text, MessageKind kind, QWidget* parent = nullptr);

// Shows the data module's messages in boxes of their own until stopped: before the main window
// exists, or in tools without one.
class DialogHost : public QObject {
  public:
    void watch(Tdm1& dm);
    void stop();

  private:
    QMetaObject::Connection m_shown;
};

// The objects of one run, created in the program's order. Empty main when the start ended
// (no database, or a login that may not use the program).
struct VorrelRun {
    DialogHost startHost;
    std::unique_ptr<Tdm1> dm;
    std::unique_ptr<TMain> main;
    ~VorrelRun();
};

std::unique_ptr<VorrelRun> startVorrel();
