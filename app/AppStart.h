#pragma once

#include "dm/AppContext.h"
#include "widgets/DialogHost.h"

#include <memory>

class TMain;

// The objects of one run, created in the program's order. Empty main when the start ended
// (no database, or a login that may not use the program).
struct VorrelRun {
    DialogHost startHost;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<TMain> main;
    ~VorrelRun();
};

std::unique_ptr<VorrelRun> startVorrel();
