#pragma once

#include "dm/ReportLayout.h"

#include <QFont>
#include <QPainter>

#include <memory>

class QPagedPaintDevice;
class QPdfWriter;
class QPrinter;
class ReplaceFile;

// The report's page surface on a printer or a PDF file. Text is set in Arial where it is
// installed, else in its metric twin Liberation Sans; the status and working marks are drawn as
// shapes, so no symbol font is needed.
//
// A printer with an output file name writes a PDF with its page layout and resolution into a
// temporary file beside that file, which replaces it only once the whole report is written: a
// report that is cancelled, fails part-way or is interrupted by an error never harms the file
// that was there.
class PrinterSurface : public PageSurface {
  public:
    explicit PrinterSurface(QPrinter& printer);
    // Without finish(), what was begun is dropped as by abort().
    ~PrinterSurface() override;

    int dpiX() const override;
    int dpiY() const override;
    int pageWidth() const override;
    int pageHeight() const override;

    bool beginPage() override;
    bool finish() override;
    void abort() override;
    // Why beginPage() or finish() failed, when the system said.
    QString errorString() const { return m_error; }

    void setFont(const ReportFont& font) override;
    int textWidth(const QString& text) const override;
    int textHeight(const QString& text) const override;
    void drawText(int x, int y, const QString& text, const QRect& clip) override;
    void drawLine(int x1, int y1, int x2, int y2) override;
    void drawSymbol(ReportSymbol symbol, const QRect& box, const QRect& clip) override;

    static QFont qtFont(const ReportFont& font);

  private:
    bool applyClip(const QRect& clip);

    QPrinter& m_printer;
    std::unique_ptr<ReplaceFile> m_file;
    std::unique_ptr<QPdfWriter> m_pdf;
    QPagedPaintDevice* m_device; // the PDF writer, or else the printer
    QPainter m_painter;
    QFont m_font;
    QString m_error;
    bool m_begun = false;
    bool m_done = false;
};
