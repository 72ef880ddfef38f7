#pragma once

#include "dm/dm.h"

#include <QObject>

class QWidget;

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
