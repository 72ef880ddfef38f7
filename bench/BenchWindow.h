#pragma once

// The benchmarks that time the main window start it as the tests do: through the tests' driver,
// shown, active and with its view loaded, and reach its widgets by their object names.

#include "BenchSupport.h"

#include "support/MainWindowDriver.h"

#include <cstdio>
#include <memory>
#include <optional>

namespace {

// Starts the program on programFolder as the bench login, every box answered by script. When the
// window does not come up, what the program showed is printed and the driver has no window.
std::unique_ptr<MainWindowDriver> startBenchWindow(const QString& programFolder,
                                                   MainWindowDriver::Options options = {}) {
    // A bench starts the program once, and it runs to the end.
    static std::optional<os::ScopedEnvironment> environment;
    environment.emplace(os::Environment{.login = kBenchLogin, .programFolder = programFolder, .splashMs = 1});
    controls::Dialogs::setScripted(true);
    // The models' own checks cost more than what is timed.
    options.checkModels = false;
    auto driver = std::make_unique<MainWindowDriver>(options);
    if (!driver->m) {
        std::fprintf(stderr, "the main window did not come up:\n");
        for (const QString& text : controls::Dialogs::shownTexts())
            std::fprintf(stderr, "  %s\n", qPrintable(text));
    }
    return driver;
}

// A settings file whose filter lists are empty: the window shows every task.
const QByteArray kEveryTask =
    QByteArrayLiteral("CheckedUserIDs=\r\nStatusSelection=\r\nProjectSelection=\r\n");

} // namespace
