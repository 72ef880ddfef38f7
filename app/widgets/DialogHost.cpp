/*
 * Passes data module messages to the dialog service. watch() first drops any earlier connection,
 * so a host follows one data module at a time until stop().
 */
#include "widgets/DialogHost.h"

#include "controls/Dialogs.h"
#include "dm/DataEvents.h"

void ShowDataModuleMessage(const QString& text, MessageKind kind, QWidget* parent) {
    using controls::MsgKind;
    controls::Dialogs::message(text,
                               kind == MessageKind::Error     ? MsgKind::Error
                               : kind == MessageKind::Warning ? MsgKind::Warning
                                                              : MsgKind::Information,
                               parent);
}

void DialogHost::watch(Tdm1& dm) {
    stop();
    m_shown = connect(&dm.events(), &DataEvents::message, this,
                      [](const QString& text, MessageKind kind) { ShowDataModuleMessage(text, kind); });
}

void DialogHost::stop() {
    disconnect(m_shown);
}
