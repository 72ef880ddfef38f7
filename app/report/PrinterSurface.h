#pragma once

#include "dm/ReportLayout.h"

#include <QFont>
#include <QPainter>

class QPrinter;

// The report's page surface on a printer or a PDF file. Text is set in Arial where it is
// installed, else in its metric twin Liberation Sans; the status and working marks are drawn as
// shapes, so no symbol font is needed.
class PrinterSurface : public PageSurface {
  public:
    explicit PrinterSurface(QPrinter& printer);
    ~PrinterSurface() override;

    int dpiX() const override;
    int dpiY() const override;
    int pageWidth() const override;
    int pageHeight() const override;

    bool beginPage() override;
    void finish() override;
    // Also removes a PDF file begun by this surface, so that a cancelled report leaves no part behind.
    void abort() override;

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
    QPainter m_painter;
    QFont m_font;
    bool m_begun = false;
};
