#include "AppStart.h"

#include "frmMain/frmMain.h"

#include <QApplication>

VorrelRun::~VorrelRun() {
    main.reset();
    context.reset();
}

std::unique_ptr<VorrelRun> startVorrel() {
    QApplication::setApplicationName(QStringLiteral("Vorrel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vorrel"));
    // The splash closes before the main window shows; that must not count as the last window closing.
    QApplication::setQuitOnLastWindowClosed(false);
    auto run = std::make_unique<VorrelRun>();
    run->context = std::make_unique<AppContext>();
    Tdm1& dm = run->context->data();
    run->startHost.watch(dm);
    if (!dm.DataModuleCreate())
        return run;
    // A database that opened but fails the window's first reads (a damaged table, a share that
    // went away) ends the start with the engine's words instead of ending the process.
    bool created = false;
    try {
        run->main = std::make_unique<TMain>(*run->context);
        created = run->main->FormCreate();
    } catch (const engine::EngineError& e) {
        ShowDataModuleMessage(dm.describe(e), MessageKind::Error);
    } catch (const std::exception& e) {
        ShowDataModuleMessage(QString::fromLocal8Bit(e.what()), MessageKind::Error);
    }
    if (!created) {
        run->main.reset();
        return run;
    }
    run->startHost.stop();
    run->main->observeDataModule();
    return run;
}
