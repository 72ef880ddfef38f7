#include "AppStart.h"
#include "VorrelApplication.h"
#include "frmMain/frmMain.h"

#include <QApplication>

int main(int argc, char** argv) {
    VorrelApplication app(argc, argv);
    auto run = startVorrel();
    if (!run->main)
        return 1;
    run->main->show();
    QApplication::setQuitOnLastWindowClosed(true);
    return app.exec();
}
