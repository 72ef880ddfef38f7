#include "AppStart.h"
#include "VorrelApplication.h"
#include "frmMain/frmMain.h"

int main(int argc, char** argv) {
    VorrelApplication app(argc, argv);
    auto run = startVorrel();
    if (!run->main)
        return 1;
    run->main->show();
    return app.exec();
}
