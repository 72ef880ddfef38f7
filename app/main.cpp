#include "AppStart.h"
#include "CommandLine.h"
#include "ProgramIcon.h"
#include "VorrelApplication.h"
#include "frmMain/frmMain.h"

#include <QApplication>

int main(int argc, char** argv) {
    // Options that need no window run without a display.
    if (const std::optional<int> code = RunCommandLine(argc, argv))
        return *code;
    VorrelApplication app(argc, argv);
    QApplication::setWindowIcon(programIcon());
    // Desktops match the window to its menu entry, and so to its icon, by this name.
    QApplication::setDesktopFileName(QStringLiteral("app.vorrel.Vorrel"));
    auto run = startVorrel();
    if (!run->main)
        return 1;
    run->main->show();
    QApplication::setQuitOnLastWindowClosed(true);
    return app.exec();
}
