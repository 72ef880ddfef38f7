#pragma once

#include "dm/dm.h"

#include <memory>

class QWidget;

class TMain;

// Shows a data module message in the dialog service's box of the same kind.
void ShowDataModuleMessage(const QString& text, MessageKind kind, QWidget* parent = nullptr);

// Shows the data module's messages before the main window exists.
class DialogHost : public DmHost {
  public:
    void showMessage(const QString& text, MessageKind kind) override;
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
