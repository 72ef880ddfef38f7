#include "frmLegend/frmLegend.h"

#include "widgets/TaskIcon.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {

constexpr int PictureWidth = 353;
constexpr int PictureHeight = 246;
constexpr int Zoom = 8;
constexpr int IconSide = 13 * Zoom;
constexpr int Margin = 8;
constexpr int Swatch = 10;
constexpr int SwatchGap = 5;
// Space between a key and the rule that gathers it for its leader line.
constexpr int RuleGap = 4;

using namespace IconColour;
const QColor Ground(250, 250, 250);
const QColor Ink(0, 0, 0);

struct Item {
    QColor colour;
    QString text;
};

struct Key {
    QString heading; // empty when the item texts already say which part they describe
    QList<Item> items;
    bool hollowSwatches = false; // the frame key shows outlines, like the frame itself
};

QFont legendFont(int pixels, bool bold = false) {
    QFont f;
    f.setStyleHint(QFont::SansSerif);
    // Pixel sizes, because the picture has a fixed size in pixels whatever the screen.
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

class KeyPainter {
  public:
    explicit KeyPainter(int pixels) : m_text(legendFont(pixels)), m_bold(legendFont(pixels, true)) {}

    int rowHeight() const { return std::max(QFontMetrics(m_text).height(), Swatch) + 2; }

    QSize size(const Key& key) const {
        const QFontMetrics fm(m_text);
        int width = key.heading.isEmpty() ? 0 : QFontMetrics(m_bold).horizontalAdvance(key.heading);
        for (const Item& item : key.items)
            width = std::max(width, Swatch + SwatchGap + fm.horizontalAdvance(item.text));
        const int rows = int(key.items.size()) + (key.heading.isEmpty() ? 0 : 1);
        return {width, rows * rowHeight()};
    }

    void draw(QPainter& p, const QPoint& topLeft, const Key& key) const {
        const int h = rowHeight();
        int y = topLeft.y();
        p.setPen(Ink);
        if (!key.heading.isEmpty()) {
            p.setFont(m_bold);
            p.drawText(QRect(topLeft.x(), y, 1000, h), Qt::AlignLeft | Qt::AlignVCenter, key.heading);
            y += h;
        }
        p.setFont(m_text);
        for (const Item& item : key.items) {
            const QRect swatch(topLeft.x(), y + (h - Swatch) / 2, Swatch, Swatch);
            p.setRenderHint(QPainter::Antialiasing, false);
            if (key.hollowSwatches) {
                p.fillRect(swatch, item.colour);
                p.fillRect(swatch.adjusted(2, 2, -2, -2), Qt::white);
            } else {
                // A dark edge keeps the light colours visible on the light ground.
                p.fillRect(swatch, QColor(64, 64, 64));
                p.fillRect(swatch.adjusted(1, 1, -1, -1), item.colour);
            }
            p.drawText(QRect(topLeft.x() + Swatch + SwatchGap, y, 1000, h), Qt::AlignLeft | Qt::AlignVCenter,
                       item.text);
            y += h;
        }
    }

  private:
    QFont m_text;
    QFont m_bold;
};

const Key PredecessorKey{{},
                         {{Red, QStringLiteral("Incomplete predecessors exist")},
                          {Lime, QStringLiteral("All predecessors complete")},
                          {Black, QStringLiteral("No predecessors")}}};
const Key StatusKey{QStringLiteral("Task status"),
                    {{Lime, QStringLiteral("Incomplete")},
                     {Yellow, QStringLiteral("On Hold")},
                     {Black, QStringLiteral("Complete")},
                     {Silver, QStringLiteral("Deleted")}}};
const Key SuccessorKey{{},
                       {{Red, QStringLiteral("Incomplete successors exist")},
                        {Lime, QStringLiteral("All successors complete")},
                        {Black, QStringLiteral("No successors")}}};
const Key FrameKey{QStringLiteral("Due date"),
                   {{Red, QStringLiteral("Overdue")}, {Grey, QStringLiteral("Not overdue")}},
                   true};

// The sample icon, one picture pixel per icon pixel; every part in a different colour so each
// leader line points at something distinct.
QImage sampleIcon() {
    QImage img(13, 13, QImage::Format_RGB32);
    img.fill(Ground);
    TaskNodeData sample;
    sample.Status = 3;
    sample.PredState = 'C';
    sample.SuccState = 'I';
    QPainter p(&img);
    // A 17-pixel row starting two pixels up and left puts the icon's outline on the picture's edges.
    DrawStatusIcon(p, QRect(-2, -2, 17, 17), sample, QDate());
    return img;
}

// The leader's end on the icon: a ring, readable on any of the icon's colours.
void drawTarget(QPainter& p, const QPoint& at) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Ink, 1.5));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(at) + QPointF(0.5, 0.5), 3.5, 3.5);
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing, false);
}

void line(QPainter& p, int x1, int y1, int x2, int y2) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Ink, 1));
    p.drawLine(x1, y1, x2, y2);
}

} // namespace

QImage TLegend::LegendPicture() {
    QImage img(PictureWidth, PictureHeight, QImage::Format_RGB32);
    img.fill(Ground);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing, true);

    // The window has no border of its own.
    p.fillRect(QRect(0, 0, PictureWidth, 1), Grey);
    p.fillRect(QRect(0, PictureHeight - 1, PictureWidth, 1), Grey);
    p.fillRect(QRect(0, 0, 1, PictureHeight), Grey);
    p.fillRect(QRect(PictureWidth - 1, 0, 1, PictureHeight), Grey);

    const int ix = (PictureWidth - IconSide) / 2;
    const int iy = (PictureHeight - IconSide) / 2;
    // Centres of the parts the leaders point at, in picture pixels: the corners' thick inner
    // angles, the centre square and a point on the frame's left side.
    auto at = [&](double col, double row) { return QPoint(ix + int(col * Zoom), iy + int(row * Zoom)); };
    const QPoint predTarget = at(3, 3);
    const QPoint statusTarget = at(6.5, 6.5);
    const QPoint succTarget = at(10, 10);
    const QPoint frameTarget = at(0.5, 8.5);

    // Side keys have about an icon's width beside it; shrink the type if a wide font needs it.
    int pixels = 11;
    for (; pixels > 8; --pixels) {
        const KeyPainter k(pixels);
        const int side = ix - Margin - 2 * RuleGap - 4;
        if (k.size(StatusKey).width() <= side && k.size(FrameKey).width() <= side)
            break;
    }
    const KeyPainter keys(pixels);

    p.drawImage(QRect(ix, iy, IconSide, IconSide), sampleIcon());

    // Predecessors: above, at the left; a rule under the key drops to the top-left corner.
    {
        const QSize s = keys.size(PredecessorKey);
        const QPoint tl(Margin + 2, Margin);
        keys.draw(p, tl, PredecessorKey);
        const int ruleY = tl.y() + s.height() + RuleGap;
        line(p, tl.x(), ruleY, std::max(tl.x() + s.width(), predTarget.x()), ruleY);
        line(p, predTarget.x(), ruleY, predTarget.x(), predTarget.y());
    }
    // Successors: below, at the right; a rule over the key climbs to the bottom-right corner.
    {
        const QSize s = keys.size(SuccessorKey);
        const QPoint tl(PictureWidth - Margin - 2 - s.width(), PictureHeight - Margin - s.height());
        keys.draw(p, tl, SuccessorKey);
        const int ruleY = tl.y() - RuleGap;
        line(p, std::min(tl.x(), succTarget.x()), ruleY, tl.x() + s.width(), ruleY);
        line(p, succTarget.x(), ruleY, succTarget.x(), succTarget.y());
    }
    // Task status: right of the icon, centred on the leader that runs into the centre square.
    {
        const QSize s = keys.size(StatusKey);
        const int ruleX = ix + IconSide + 2 * RuleGap;
        const QPoint tl(ruleX + RuleGap + 2, statusTarget.y() - s.height() / 2);
        keys.draw(p, tl, StatusKey);
        line(p, ruleX, tl.y(), ruleX, tl.y() + s.height());
        line(p, statusTarget.x(), statusTarget.y(), ruleX, statusTarget.y());
    }
    // Due date: left of the icon, its leader running into the frame's left side.
    {
        const QSize s = keys.size(FrameKey);
        const int ruleX = ix - 2 * RuleGap;
        const QPoint tl(ruleX - RuleGap - 2 - s.width(), frameTarget.y() - s.height() / 2);
        keys.draw(p, tl, FrameKey);
        line(p, ruleX, tl.y(), ruleX, tl.y() + s.height());
        line(p, ruleX, frameTarget.y(), frameTarget.x(), frameTarget.y());
    }

    for (const QPoint& target : {predTarget, statusTarget, succTarget, frameTarget})
        drawTarget(p, target);
    return img;
}

TLegend::TLegend(QWidget* parent) : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_picture = LegendPicture();
    setFixedSize(m_picture.size());
    setAccessibleName(QStringLiteral("Status icon legend"));
    setAccessibleDescription(QStringLiteral(
        "Top-left corner: red, incomplete predecessors exist; green, all predecessors complete; black, no "
        "predecessors. Centre: green, incomplete; yellow, on hold; black, complete; grey, deleted. "
        "Bottom-right corner: red, incomplete successors exist; green, all successors complete; black, no "
        "successors. Frame: red, overdue; grey, not overdue."));
}

void TLegend::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, m_picture);
}

LegendTrigger::LegendTrigger(QWidget* parent) : QLabel(parent) {
    const QImage picture = LegendTriggerPicture();
    setPixmap(QPixmap::fromImage(picture));
    setFixedSize(picture.size());
    setToolTip(QStringLiteral("Display status icon legend (hold mouse button down)"));
    setAccessibleName(QStringLiteral("Status icon legend"));
}

void LegendTrigger::setAnchorWidget(QWidget* widget) {
    m_anchorWidget = widget;
}

void LegendTrigger::setAnchor(std::function<QPoint()> anchor) {
    m_anchor = std::move(anchor);
}

QPoint LegendTrigger::anchorPoint() const {
    if (m_anchor)
        return m_anchor();
    const QWidget* w = m_anchorWidget ? m_anchorWidget.data() : this;
    return w->mapToGlobal(QPoint(0, w->height()));
}

TLegend* LegendTrigger::legend() {
    if (!m_legend)
        m_legend = new TLegend(this);
    return m_legend;
}

void LegendTrigger::mousePressEvent(QMouseEvent* event) {
    TLegend* l = legend();
    QPoint at = anchorPoint();
    // A trigger near the screen's right edge would push the legend off the screen.
    if (const QScreen* screen = QGuiApplication::screenAt(at)) {
        const QRect room = screen->availableGeometry();
        at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - l->width())));
        at.setY(std::max(room.top(), std::min(at.y(), room.bottom() + 1 - l->height())));
    }
    l->move(at);
    l->show();
    l->raise();
    event->accept();
}

void LegendTrigger::mouseReleaseEvent(QMouseEvent* event) {
    if (m_legend)
        m_legend->hide();
    event->accept();
}

void LegendTrigger::hideEvent(QHideEvent* event) {
    // A legend left up by a trigger that vanished mid-press would have nothing to take it down.
    if (m_legend)
        m_legend->hide();
    QLabel::hideEvent(event);
}
