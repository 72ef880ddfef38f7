#pragma once

#include "dm/TaskList.h"

#include <QLocale>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

// The printed task report, laid out in printer dots on an abstract page surface, so that it runs
// and is tested without a printer or widgets.

// The report's text face is an Arial-metric sans; the surface picks the family.
struct ReportFont {
    int pointSize = 10;
    bool bold = false;
    bool operator==(const ReportFont&) const = default;
};

// The status and working marks: the shapes a symbol font would give.
enum class ReportSymbol { Cross, EmptyBox, TickedBox, RaisedHand };

// What the report draws on. Positions and sizes are in dots; (0, 0) is the top-left corner of the
// printable page. Text is placed by its top-left corner.
class PageSurface {
  public:
    virtual ~PageSurface() = default;

    virtual int dpiX() const = 0;
    virtual int dpiY() const = 0;
    virtual int pageWidth() const = 0; // the printable page
    virtual int pageHeight() const = 0;

    // Begins the first page, then each further one; false when the device refuses.
    virtual bool beginPage() = 0;
    // Completes the document; false when it could not be completed, and then nothing was printed.
    virtual bool finish() = 0;
    // Drops what was drawn, where the device allows it.
    virtual void abort() = 0;

    // Measuring and drawing use the font last set.
    virtual void setFont(const ReportFont& font) = 0;
    virtual int textWidth(const QString& text) const = 0;
    virtual int textHeight(const QString& text) const = 0;
    // A non-null clip cuts off whatever falls outside it.
    virtual void drawText(int x, int y, const QString& text, const QRect& clip) = 0;
    virtual void drawLine(int x1, int y1, int x2, int y2) = 0;
    // box: a square of one line's height whose top-left corner is the symbol's position.
    virtual void drawSymbol(ReportSymbol symbol, const QRect& box, const QRect& clip) = 0;
};

// The choices of the print options dialog.
struct ReportOptions {
    QString Subtitle;
    int PrintWhat = 0; // 0 "Entire Current View", 1 "Expanded Projects Only", 2 "Selected Project Only"
    bool PrintDescription = false;
    bool PrintHistory = false;
    bool PrintPredecessors = false;
    bool PrintSuccessors = false;
};

// A column of the task tree as the screen shows it.
struct ReportScreenColumn {
    int index = 0;    // design index, 0 "Project/Task" to 7 "Project"
    int width = 0;    // on screen
    int position = 0; // display position
    bool visible = true;
};

// A printed column: left edge and drawing width in dots.
struct ReportColumn {
    int index = 0;
    int x = 0;
    int width = 0; // the full share less the gap to the next column
};

// The printed columns in display order, without "Status", scaled so that they fill the page
// between one-inch side margins with one-eighth-inch gaps.
std::vector<ReportColumn> ReportColumnLayout(const std::vector<ReportScreenColumn>& screen, int pageWidth,
                                             int dpiX);

// A predecessor or successor line.
struct ReportLink {
    qint16 Status = 0;
    QString Title;
    QString DisplayName; // of its assignee
};

// A history line, its fields as the history list shows them.
struct ReportHistoryRow {
    QString ChangeDate;
    QString ChangeDesc;
    QString DisplayName;
    QString Comment;
};

// The extra lines of one task; nothing of them is printed when the task was not found.
struct ReportTaskExtras {
    bool found = false;
    QString Description;
    std::vector<ReportLink> predecessors;
    std::vector<ReportLink> successors;
    std::vector<ReportHistoryRow> history; // in the history list's order
};

struct ReportInput {
    const TaskTreeStore* tree = nullptr;
    bool projectView = false;
    controls::NodeId focused = controls::NoNode;
    std::vector<ReportScreenColumn> columns;
    ReportOptions options;
    // Asked once per printed task when any extra line is wanted; the options tell which.
    std::function<ReportTaskExtras(const TaskNodeData& task, const ReportOptions& wanted)> extras;
    // Before each node: how many are done and how many there are; false cancels the report.
    std::function<bool(int done, int total)> progress;
    QLocale locale = QLocale::system(); // dates and the foot's time
};

enum class ReportResult { Printed, Cancelled, Failed };

// The nodes the report prints, in order, for the PrintWhat choice.
std::vector<controls::NodeId> ReportNodes(const TaskTreeStore& tree, bool projectView, int printWhat,
                                          controls::NodeId focused);

// Draws the whole report. The foot's date and time are the program clock's.
ReportResult DrawTaskReport(PageSurface& surface, const ReportInput& input);
