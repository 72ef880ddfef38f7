#pragma once

#include <QIcon>

// Vorrel's icon, drawn from the SVG built into the program at whatever size a window manager or
// task bar asks for.
QIcon programIcon();
