#pragma once

#include "dm/ReportLayout.h"

class QPrinter;
class QString;
class QWidget;

// Prints the report on the printer with a wait cursor, and a progress dialog with Cancel once the
// report takes a while. A progress callback in input is still asked, and may cancel as well.
// When it fails, *error says why if the system told.
ReportResult PrintTaskReport(QPrinter& printer, ReportInput input, QWidget* parent, QString* error = nullptr);
