/*
 * Provides the drawing surface the report is drawn on, over a QPrinter. When the printer has an
 * output file, drawing goes to a QPdfWriter on a ReplaceFile that copies the printer's PDF
 * version, resolution, layout, title and creator. The file is committed in finish or cancelled in
 * abort. beginPage opens the file and the painter at the first page and only starts new pages
 * after that. The destructor aborts a surface that was begun but never finished. Text is measured
 * against the current device, so sizes match the resolution being drawn at.
 */
#include "report/PrinterSurface.h"

#include "dm/ReplaceFile.h"

#include <QFontMetrics>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>

PrinterSurface::PrinterSurface(QPrinter& printer)
    : m_printer(printer), m_device(&printer), m_font(qtFont(ReportFont())) {
    if (printer.outputFileName().isEmpty())
        return;
    // The printer's own file output truncates the file before the first page is drawn, and does
    // not tell when a write fails; a PDF writer on a file of ours does neither.
    m_file = std::make_unique<ReplaceFile>(printer.outputFileName());
    m_pdf = std::make_unique<QPdfWriter>(&m_file->device());
    m_pdf->setPdfVersion(printer.pdfVersion());
    m_pdf->setResolution(printer.resolution());
    m_pdf->setPageLayout(printer.pageLayout());
    m_pdf->setTitle(printer.docName());
    m_pdf->setCreator(printer.creator());
    // All later measuring and drawing go through m_device, the PDF writer here and the printer
    // otherwise.
    m_device = m_pdf.get();
}

PrinterSurface::~PrinterSurface() {
    // A begun job that never reached finish is abandoned, and its file is cancelled.
    if (m_begun && !m_done)
        abort();
}

QFont PrinterSurface::qtFont(const ReportFont& font) {
    QFont f;
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(font.pointSize);
    f.setBold(font.bold);
    return f;
}

int PrinterSurface::dpiX() const {
    return m_device->logicalDpiX();
}

int PrinterSurface::dpiY() const {
    return m_device->logicalDpiY();
}

int PrinterSurface::pageWidth() const {
    return m_device->width();
}

int PrinterSurface::pageHeight() const {
    return m_device->height();
}

bool PrinterSurface::beginPage() {
    // After the first page, each call only starts a new page on the device.
    if (m_begun)
        return m_device->newPage();
    // The file is opened only when drawing begins; its error text is kept for errorString.
    if (m_file && !m_file->open()) {
        m_error = m_file->errorString();
        return false;
    }
    if (!m_painter.begin(m_device)) {
        // The painter failed to start, so the opened file is cancelled; m_error gets no text in
        // this case.
        if (m_file)
            m_file->cancel();
        return false;
    }
    m_begun = true;
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.setFont(m_font);
    return true;
}

bool PrinterSurface::finish() {
    // Set first, so the destructor never aborts after finish, even when ending fails.
    m_done = true;
    // A painter that never began counts as ended.
    const bool ended = !m_painter.isActive() || m_painter.end();
    if (!m_file)
        return ended;
    if (!ended) {
        m_file->cancel();
        return false;
    }
    // Committing is the step that can still fail after drawing; its error text is kept for
    // errorString.
    if (!m_file->commit()) {
        m_error = m_file->errorString();
        return false;
    }
    return true;
}

void PrinterSurface::abort() {
    m_done = true;
    if (m_file) {
        m_file->cancel();
        if (m_painter.isActive())
            m_painter.end();
        // Dropped now, so that nothing written after this point can reach the disk.
        m_pdf.reset();
        m_file.reset();
        // Back on the printer, so measuring calls still have a live device after the writer is
        // gone.
        m_device = &m_printer;
        return;
    }
    // Printer output: the job is aborted before the painter ends.
    m_printer.abort();
    if (m_painter.isActive())
        m_painter.end();
}

void PrinterSurface::setFont(const ReportFont& font) {
    m_font = qtFont(font);
    // Applies at once while painting; otherwise beginPage sets it.
    if (m_painter.isActive())
        m_painter.setFont(m_font);
}

int PrinterSurface::textWidth(const QString& text) const {
    return QFontMetrics(m_font, m_device).horizontalAdvance(text);
}

// A line's height, whatever the text: ascent and descent of the font.
int PrinterSurface::textHeight(const QString&) const {
    return QFontMetrics(m_font, m_device).height();
}

// False when the clip is empty: nothing would show.
bool PrinterSurface::applyClip(const QRect& clip) {
    // A null rect means no clip at all. A non-null empty rect would hide everything, so the caller
    // skips drawing.
    if (clip.isNull()) {
        m_painter.setClipping(false);
        return true;
    }
    if (clip.isEmpty())
        return false;
    m_painter.setClipRect(clip);
    return true;
}

void PrinterSurface::drawText(int x, int y, const QString& text, const QRect& clip) {
    if (!m_painter.isActive() || text.isEmpty() || !applyClip(clip))
        return;
    m_painter.setPen(Qt::black);
    // y is the top of the line; adding the ascent moves it down to the baseline QPainter expects.
    m_painter.drawText(QPoint(x, y + QFontMetrics(m_font, m_device).ascent()), text);
    // Clipping is turned off after each call, so one call's clip never carries over to the next.
    m_painter.setClipping(false);
}

void PrinterSurface::drawLine(int x1, int y1, int x2, int y2) {
    if (!m_painter.isActive())
        return;
    // A thin rule that still shows: about half a point.
    m_painter.setPen(QPen(Qt::black, std::max(1, dpiY() / 150)));
    m_painter.drawLine(x1, y1, x2, y2);
}

void PrinterSurface::drawSymbol(ReportSymbol symbol, const QRect& box, const QRect& clip) {
    if (!m_painter.isActive() || box.height() <= 0 || !applyClip(clip))
        return;
    // The mark stands on the text's baseline and is as tall as a capital letter, as a symbol
    // font's glyph would be.
    const qreal h = box.height();
    // Example: box height 100 gives a 62x62 square whose corner is 6 right of and 16.5 below the
    // box's corner.
    const qreal s = h * 0.62;
    const QRectF sq(box.x() + h * 0.06, box.y() + h * 0.165, s, s);
    // Maps fractions of the square (0..1 on each axis) to device coordinates.
    auto at = [&sq](qreal fx, qreal fy) {
        return QPointF(sq.left() + fx * sq.width(), sq.top() + fy * sq.height());
    };

    // The default stroke is s/10. The cross uses s/6, the tick s/7 and the hand outline s/14, each
    // at least 1.
    QPen pen(Qt::black, std::max<qreal>(1, s / 10), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    m_painter.setBrush(Qt::NoBrush);
    switch (symbol) {
    case ReportSymbol::Cross:
        pen.setWidthF(std::max<qreal>(1, s / 6));
        m_painter.setPen(pen);
        m_painter.drawLine(at(0.12, 0.12), at(0.88, 0.88));
        m_painter.drawLine(at(0.88, 0.12), at(0.12, 0.88));
        break;
    case ReportSymbol::EmptyBox:
        m_painter.setPen(pen);
        m_painter.drawRect(sq);
        break;
    case ReportSymbol::TickedBox: {
        m_painter.setPen(pen);
        m_painter.drawRect(sq);
        pen.setWidthF(std::max<qreal>(1, s / 7));
        m_painter.setPen(pen);
        const QPointF tick[] = {at(0.2, 0.52), at(0.42, 0.76), at(0.82, 0.22)};
        m_painter.drawPolyline(tick, 3);
        break;
    }
    case ReportSymbol::RaisedHand: {
        // An open palm: four fingers, a thumb to the left, and the heel of the hand.
        QPainterPath hand;
        const qreal fw = 0.16;
        const qreal fingerTops[] = {0.12, 0.0, 0.04, 0.16};
        for (int i = 0; i < 4; ++i) {
            QPainterPath finger;
            // Fingers are 0.16 wide with 0.005 gaps, so their left edges are 0.26, 0.425, 0.59 and
            // 0.755, and the last one ends at 0.915.
            const qreal left = 0.26 + i * (fw + 0.005);
            finger.addRoundedRect(QRectF(at(left, fingerTops[i]), at(left + fw, 0.62)), s * fw / 2,
                                  s * fw / 2);
            // Uniting the parts into one path means only the hand's outer edge is stroked, with no
            // lines where parts overlap.
            hand = hand.united(finger);
        }
        QPainterPath palm;
        palm.addRoundedRect(QRectF(at(0.26, 0.45), at(0.91, 1.0)), s * 0.18, s * 0.18);
        hand = hand.united(palm);
        QPainterPath thumb;
        // The thumb is built around the origin, so the rotation below pivots it at its base.
        // Translating then rotating places that base at (0.2, 0.62) and tilts it 35 degrees
        // anticlockwise on the page.
        thumb.addRoundedRect(QRectF(-s * 0.08, -s * 0.3, s * 0.16, s * 0.42), s * 0.08, s * 0.08);
        QTransform turn;
        turn.translate(at(0.2, 0.62).x(), at(0.2, 0.62).y());
        turn.rotate(-35);
        hand = hand.united(turn.map(thumb));
        pen.setWidthF(std::max<qreal>(1, s / 14));
        m_painter.setPen(pen);
        // The white fill covers whatever was drawn under the hand; the brush is reset after the
        // path is drawn.
        m_painter.setBrush(Qt::white);
        m_painter.drawPath(hand.simplified());
        m_painter.setBrush(Qt::NoBrush);
        break;
    }
    }
    // Clipping is turned off as in drawText, so the clip never reaches the next call.
    m_painter.setClipping(false);
}
