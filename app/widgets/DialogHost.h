#pragma once

#include "dm/dm.h"

class QWidget;

// Shows a data module message in the dialog service's box of the same kind.
void ShowDataModuleMessage(const QString& text, MessageKind kind, QWidget* parent = nullptr);

// Shows the data module's messages before the main window exists.
class DialogHost : public DmHost {
  public:
    void showMessage(const QString& text, MessageKind kind) override;
};
