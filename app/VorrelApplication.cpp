/*
 * Wraps event delivery so that an exception thrown by any handler becomes an error box.
 */
#include "VorrelApplication.h"

#include "controls/Dialogs.h"
#include "engine/EngineError.h"

VorrelApplication::VorrelApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool VorrelApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const engine::EngineError& e) {
        controls::Dialogs::message(e.message(), controls::MsgKind::Error);
    } catch (const std::exception& e) {
        controls::Dialogs::message(QString::fromLocal8Bit(e.what()), controls::MsgKind::Error);
    }
    // Reached only after a caught exception: the event counts as not handled.
    return false;
}
