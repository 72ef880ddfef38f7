#include "widgets/TaskIcon.h"

#include "engine/DateTimeNumber.h"
#include "records/Journal.h"

#include <QPainter>

namespace {

using namespace IconColour;
const QColor White(255, 255, 255);

// Lines and rectangles are filled spans rather than pen strokes: a stroke's last pixel depends on
// the paint engine, a filled rectangle's pixels do not. End points are exclusive throughout.
void hLine(QPainter& p, int x1, int y, int x2, const QColor& c) {
    if (x2 > x1)
        p.fillRect(QRect(x1, y, x2 - x1, 1), c);
}

void vLine(QPainter& p, int x, int y1, int y2, const QColor& c) {
    if (y2 > y1)
        p.fillRect(QRect(x, y1, 1, y2 - y1), c);
}

// The border pixels of the box x1..x2-1, y1..y2-1.
void outline(QPainter& p, int x1, int y1, int x2, int y2, const QColor& c) {
    if (x2 <= x1 || y2 <= y1)
        return;
    hLine(p, x1, y1, x2, c);
    hLine(p, x1, y2 - 1, x2, c);
    vLine(p, x1, y1, y2, c);
    vLine(p, x2 - 1, y1, y2, c);
}

void fill(QPainter& p, int x1, int y1, int x2, int y2, const QColor& c) {
    if (x2 > x1 && y2 > y1)
        p.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), c);
}

QColor linkColour(char state) {
    switch (state) {
    case 'I':
        return Red;
    case 'C':
        return Lime;
    default:
        return Black;
    }
}

QColor statusColour(qint16 status) {
    switch (status) {
    case 0:
        return Silver;
    case 1:
        return Lime;
    case 2:
        return Black;
    default:
        return Yellow;
    }
}

QString statusWord(qint16 status) {
    const QString word = records::StatusWord(status);
    return word.isEmpty() ? QStringLiteral("Unknown status") : word;
}

QString linkWords(char state, const QString& noun) {
    switch (state) {
    case 'I':
        return noun + QStringLiteral(" incomplete");
    case 'C':
        return noun + QStringLiteral(" complete");
    default:
        return QStringLiteral("no ") + noun;
    }
}

// A 13 x 13 box: grey border, white inside.
QImage emptyBox() {
    QImage img(13, 13, QImage::Format_ARGB32);
    img.fill(White);
    QPainter p(&img);
    outline(p, 0, 0, 13, 13, Grey);
    return img;
}

} // namespace

bool IsOverdue(const TaskNodeData& task, const QDate& today) {
    if (task.Due == 0 || !today.isValid())
        return false;
    // Due today already counts: the work should have been finished by the start of the day.
    return today >= engine::dateFromNumber(task.Due);
}

StatusIconInputs IconInputsOf(const TaskNodeData& task, const QDate& today) {
    return {IsOverdue(task, today), task.PredState, task.Status, task.SuccState};
}

StatusIconInputs IconInputsOf(const QString& stat) {
    auto at = [&stat](int i) { return i < stat.size() ? stat.at(i).toLatin1() : ' '; };
    const char digit = at(3);
    // Only the three digits with colours of their own matter; '3' and anything else draw yellow.
    const qint16 status = digit >= '0' && digit <= '9' ? qint16(digit - '0') : qint16(-1);
    return {at(0) == 'O', at(1), status, at(2)};
}

void DrawStatusIcon(QPainter& p, const QRect& content, const TaskNodeData& task, const QDate& today) {
    DrawStatusIcon(p, content, IconInputsOf(task, today));
}

void DrawStatusIcon(QPainter& p, const QRect& content, const StatusIconInputs& icon) {
    const int L = content.left();
    const int T = content.top();
    const int B = content.bottom() + 1;

    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);

    const QColor frame = icon.overdue ? Red : Grey;
    outline(p, L + 2, T + 2, L + 15, B - 2, frame);
    fill(p, L + 3, T + 3, L + 14, B - 3, White);

    const QColor pred = linkColour(icon.predState);
    hLine(p, L + 4, T + 4, L + 13, pred);
    hLine(p, L + 4, T + 5, L + 12, pred);
    vLine(p, L + 4, T + 4, T + 13, pred);
    vLine(p, L + 5, T + 5, T + 12, pred);

    fill(p, L + 6, T + 6, L + 11, T + 11, statusColour(icon.status));

    const QColor succ = linkColour(icon.succState);
    hLine(p, L + 6, T + 11, L + 13, succ);
    hLine(p, L + 5, T + 12, L + 13, succ);
    vLine(p, L + 11, T + 6, T + 13, succ);
    vLine(p, L + 12, T + 5, T + 13, succ);

    p.restore();
}

QString StatusIconDescription(const TaskNodeData& task, const QDate& today) {
    return StatusIconDescription(IconInputsOf(task, today));
}

QString StatusIconDescription(const StatusIconInputs& icon) {
    return QStringList{statusWord(icon.status),
                       icon.overdue ? QStringLiteral("overdue") : QStringLiteral("not overdue"),
                       linkWords(icon.predState, QStringLiteral("predecessors")),
                       linkWords(icon.succState, QStringLiteral("successors"))}
        .join(QStringLiteral(", "));
}

QImage CheckPicture() {
    QImage img = emptyBox();
    // The classic 7 x 7 tick, three pixels thick, set inside the box.
    static const char* const tick[7] = {
        "......X", ".....XX", "X...XXX", "XX.XXX.", "XXXXX..", ".XXX...", "..X....",
    };
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            if (tick[y][x] == 'X')
                img.setPixelColor(3 + x, 3 + y, Black);
    return img;
}

QImage UncheckPicture() {
    return emptyBox();
}

QImage LegendTriggerPicture() {
    QImage img(42, 15, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);

    // A content rectangle 17 high starting one pixel above the picture puts the 13 x 13 icon at 1..13.
    TaskNodeData sample;
    sample.Status = 1;
    sample.PredState = 'C';
    sample.SuccState = 'I';
    DrawStatusIcon(p, QRect(-1, -1, 17, 17), sample, QDate());

    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    QFont f;
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Black);
    p.drawText(QRect(16, 0, 12, 15), Qt::AlignCenter, QStringLiteral("?"));

    // The arrow says the legend drops down below.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int row = 0; row < 4; ++row)
        hLine(p, 31 + row, 6 + row, 38 - row, Black);
    return img;
}
