#pragma once

#include <optional>

// The options of `vorrel` that do their work without a window (`--ics FILE`, `--help`). Given
// the process's arguments before any application object exists: the exit code when an option was
// there and has been carried out, nothing when the window is to start as usual.
std::optional<int> RunCommandLine(int& argc, char** argv);
