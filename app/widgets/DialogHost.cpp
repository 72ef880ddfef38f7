#include "widgets/DialogHost.h"

#include "controls/Dialogs.h"

void ShowDataModuleMessage(const QString& text, MessageKind kind, QWidget* parent) {
    using controls::MsgKind;
    controls::Dialogs::message(text,
                               kind == MessageKind::Error     ? MsgKind::Error
                               : kind == MessageKind::Warning ? MsgKind::Warning
                                                              : MsgKind::Information,
                               parent);
}

void DialogHost::showMessage(const QString& text, MessageKind kind) {
    ShowDataModuleMessage(text, kind);
}
