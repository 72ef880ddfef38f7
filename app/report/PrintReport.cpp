/*
 * Prints the task report by running DrawTaskReport on a PrinterSurface over the printer, with a
 * wait cursor and a window-modal progress dialog that appears only after half a second. Cancelling
 * the dialog and the caller's own progress callback can each stop the report.
 */
#include "report/PrintReport.h"

#include "report/PrinterSurface.h"

#include <QGuiApplication>
#include <QProgressDialog>

namespace {

// Scope guard: the override cursor is restored on every way out of PrintTaskReport.
struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

ReportResult PrintTaskReport(QPrinter& printer, ReportInput input, QWidget* parent, QString* error) {
    const WaitCursor wait;
    QProgressDialog dialog(QStringLiteral("Printing the task list..."), QStringLiteral("Cancel"), 0, 1,
                           parent);
    dialog.setObjectName(QStringLiteral("PrintProgress"));
    dialog.setWindowTitle(QStringLiteral("Print"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(500);
    // Without these, reaching the maximum would hide or reset the dialog while the report is still
    // going.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);

    // The caller's callback is moved out and captured by reference; the lambda is used only inside
    // DrawTaskReport, while outer is still alive.
    const auto outer = std::move(input.progress);
    // total may change between calls, so the maximum follows it. The caller's callback is asked
    // first, and a false from either side stops the report.
    input.progress = [&dialog, &outer](int done, int total) {
        if (dialog.maximum() != total)
            dialog.setMaximum(total);
        dialog.setValue(done);
        if (outer && !outer(done, total))
            return false;
        return !dialog.wasCanceled();
    };
    PrinterSurface surface(printer);
    const ReportResult result = DrawTaskReport(surface, input);
    // Set to the surface's reason only on Failed, and cleared otherwise.
    if (error)
        *error = result == ReportResult::Failed ? surface.errorString() : QString();
    return result;
}
