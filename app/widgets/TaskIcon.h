#pragma once

#include <QColor>
#include <QDate>
#include <QImage>
#include <QRect>
#include <QString>

#include "dm/TaskNodeData.h"

class QPainter;

// The standard colours the status icon and its legend are drawn in.
namespace IconColour {
inline const QColor Red(255, 0, 0);
inline const QColor Lime(0, 255, 0);
inline const QColor Black(0, 0, 0);
inline const QColor Grey(128, 128, 128);
inline const QColor Silver(192, 192, 192);
inline const QColor Yellow(255, 255, 0);
} // namespace IconColour

// The composite status icon of a task: the frame tells whether it is overdue, the top-left corner
// the state of its predecessors, the centre square its status, the bottom-right corner the state
// of its successors.
//
// Coordinates inside `content`: L = content.left(), T = content.top(), and B = content.bottom() + 1,
// the exclusive bottom edge, so B - T is the row height. The corners and the centre hang from T;
// only the frame's bottom follows B, so a 17-pixel row gives a 13 x 13 icon at L+2..L+14, T+2..T+14.
void DrawStatusIcon(QPainter& p, const QRect& content, const TaskNodeData& task, const QDate& today);

// What the icon is drawn from: the tree takes it from a node, the dependency lists from a row's
// four-character state code.
struct StatusIconInputs {
    bool overdue = false;
    char predState = 'N'; // 'I' red, 'C' lime, anything else black
    qint16 status = 0;    // 0 silver, 1 lime, 2 black, anything else yellow
    char succState = 'N';
};
StatusIconInputs IconInputsOf(const TaskNodeData& task, const QDate& today);
// From a list row's code: overdue mark, predecessor and successor letters, status digit.
StatusIconInputs IconInputsOf(const QString& stat);
void DrawStatusIcon(QPainter& p, const QRect& content, const StatusIconInputs& icon);

// What the icon shows, in words for screen readers,
// e.g. "Incomplete, overdue, predecessors incomplete, no successors".
QString StatusIconDescription(const TaskNodeData& task, const QDate& today);
QString StatusIconDescription(const StatusIconInputs& icon);

// True when the task has a due date and today is on or after it.
bool IsOverdue(const TaskNodeData& task, const QDate& today);

// The 13 x 13 working mark: a ticked box, and the same box empty.
QImage CheckPicture();
QImage UncheckPicture();

// 42 x 15: a sample status icon, a question mark and a small down arrow, on transparent ground.
QImage LegendTriggerPicture();
