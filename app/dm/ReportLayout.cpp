/*
 * Lays out and draws the printed task list on a PageSurface. DrawTaskReport hands the input to
 * ReportWriter, whose run takes its nodes from ReportNodes and its columns from
 * ReportColumnLayout. It then draws the title, a caption row, one line per node and, under tasks,
 * the extras the input's callback returns. A single vertical cursor, m_y, moves down the page;
 * breakIfFull checks it before every line and starts a new page with a footer, a caption row and a
 * reset cursor. Sizes come from the surface's dots per inch, so one inch is dpiX or dpiY dots.
 */
#include "dm/ReportLayout.h"

#include "os/Os.h"
#include "records/Journal.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

using controls::NodeId;
using controls::NoNode;

namespace {

// Caption index of the status column. Its symbol is drawn inside the first column instead, so
// ReportColumnLayout never prints this column.
constexpr int kStatusColumn = 1;
constexpr int kMaxColumns = 8;

constexpr int kTitleSize = 14;
constexpr int kHeadingSize = 6;
constexpr int kLineSize = 10;
constexpr int kDescriptionSize = 8;

// Indexed by a column's index, not by its position on the page.
const char* const kCaptions[kMaxColumns] = {"Project/Task", "Status",           "Priority", "Working",
                                            "Assigned To",  "Est. Compl. Date", "Due",      "Project"};

// Products of dots with a factor drop the fraction, as the layout's figures were made that way.
int times(int dots, double factor) {
    // Truncates toward zero: times(25, 1.5) is 37.
    return int(dots * factor);
}

// A status outside 0 to 3 gets no symbol, and the title still prints.
std::optional<ReportSymbol> statusSymbol(qint16 status) {
    switch (status) {
    case 0:
        return ReportSymbol::Cross;
    case 1:
        return ReportSymbol::EmptyBox;
    case 2:
        return ReportSymbol::TickedBox;
    case 3:
        return ReportSymbol::RaisedHand;
    default:
        return std::nullopt;
    }
}

// A trailing line break ends the last line rather than starting an empty one.
QStringList descriptionLines(const QString& text) {
    // CRLF is tried first, so it counts as one break, not two.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    // "a\nb\n" gives a and b. An empty description splits into one empty string, which is removed
    // below, so it has no lines.
    QStringList lines = text.split(breaks);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The locale's long time format without its time-zone name, which says nothing on a printed page
// and is often not even a name ("GMT+01:00"). The zone may stand first or last, in brackets or
// after a comma; its separators go with it. Quoted text is left alone.
QString timeFormatWithoutZone(const QString& format) {
    static const QString before = QStringLiteral(" ,([");
    static const QString after = QStringLiteral(" )]");
    QString out;
    qsizetype unquotedTail = 0; // characters at the end of out that came from outside quotes
    bool quoted = false;
    // Example: for "HH:mm:ss (t)", at t the output is "HH:mm:ss (". The loop below chops "(" and
    // the space, the t is skipped and so is ")", giving "HH:mm:ss".
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'') {
            quoted = !quoted;
            out += c;
            // Reset so that chopping never reaches into quoted text or the quote itself.
            unquotedTail = 0;
            continue;
        }
        if (quoted || c != u't') {
            out += c;
            unquotedTail = quoted ? 0 : unquotedTail + 1;
            continue;
        }
        // Removes separators written before the zone, but only those that came from outside
        // quotes.
        while (unquotedTail > 0 && before.contains(out.back())) {
            out.chop(1);
            --unquotedTail;
        }
        while (i + 1 < format.size() && format[i + 1] == u't')
            ++i;
        // A comma after the zone is skipped only when the zone stood first, so "t, HH:mm" becomes
        // "HH:mm".
        while (i + 1 < format.size() &&
               (after.contains(format[i + 1]) || (out.isEmpty() && format[i + 1] == u',')))
            ++i;
    }
    return out.trimmed();
}

// A clip box from (x1, y1) to (x2, y2), right and bottom edges excluded; empty when x2 <= x1.
QRect clipBox(int x1, int y1, int x2, int y2) {
    return QRect(x1, y1, std::max(0, x2 - x1), std::max(0, y2 - y1));
}

class ReportWriter {
  public:
    // m_columns depends on m_pageWidth and m_dpiX, which are declared before it and so are
    // initialized first.
    ReportWriter(PageSurface& surface, const ReportInput& input)
        : m_s(surface), m_in(input), m_dpiX(surface.dpiX()), m_dpiY(surface.dpiY()),
          m_pageWidth(surface.pageWidth()), m_pageHeight(surface.pageHeight()),
          m_columns(ReportColumnLayout(input.columns, m_pageWidth, m_dpiX)) {
        // The stamp is fixed once, so every page's footer shows the same time.
        const QDateTime now = os::now();
        m_stamp = m_in.locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                  m_in.locale.toString(now.time(),
                                       timeFormatWithoutZone(m_in.locale.timeFormat(QLocale::LongFormat)));
        if (!m_columns.empty()) {
            m_firstLeft = m_columns.front().x;
            m_firstWidth = m_columns.front().width;
        } else {
            m_firstLeft = m_dpiX;
        }
    }

    ReportResult run() {
        const TaskTreeStore& tree = *m_in.tree;
        const std::vector<NodeId> nodes =
            ReportNodes(tree, m_in.projectView, m_in.options.PrintWhat, m_in.focused);
        const int total = int(nodes.size());

        // A first page that cannot begin fails without abort.
        if (!startPage())
            return ReportResult::Failed;
        // The title is drawn on the first page only; later pages begin with the caption row.
        pageHead();
        m_y = m_dpiY;
        headingRow();

        for (int i = 0; i < total; ++i) {
            // Called before each node with the count done so far, so it sees 0 to total-1 and
            // never total.
            if (m_in.progress && !m_in.progress(i, total)) {
                m_s.abort();
                return ReportResult::Cancelled;
            }
            // The break check comes before each node line; the node's extras then make their own
            // checks line by line.
            if (!breakIfFull())
                return ReportResult::Failed;
            const TaskNodeData& node = tree.record(nodes[size_t(i)]);
            nodeLine(node, tree.levelOf(nodes[size_t(i)]));
            // Project nodes carry no extras; only tasks ask the callback.
            if (node.isTask() && !extraLines(node))
                return ReportResult::Failed;
        }
        pageFoot();
        return m_s.finish() ? ReportResult::Printed : ReportResult::Failed;
    }

  private:
    void setFont(int pointSize, bool bold = false) { m_s.setFont(ReportFont{pointSize, bold}); }
    int heightA() const { return m_s.textHeight(QStringLiteral("A")); }

    bool startPage() {
        if (m_s.beginPage()) {
            ++m_page;
            return true;
        }
        // The surface is aborted only once a page has begun.
        if (m_page > 0)
            m_s.abort();
        return false;
    }

    void pageHead() {
        setFont(kTitleSize, true);
        m_s.drawText(m_dpiX, m_dpiY / 2, QStringLiteral("Vorrel Task List"), QRect());
        setFont(kLineSize, true);
        // The subtitle sits one and a half A-heights below the title, measured in the bold line
        // font.
        if (!m_in.options.Subtitle.isEmpty())
            m_s.drawText(m_dpiX, times(heightA(), 1.5) + m_dpiY / 2, m_in.options.Subtitle, QRect());
        setFont(kLineSize);
    }

    // The captions in small type over every page's lines; the lines' own size comes back after.
    void headingRow() {
        setFont(kHeadingSize);
        const int h = heightA();
        for (const ReportColumn& c : m_columns) {
            m_s.drawText(c.x, m_y, QString::fromLatin1(kCaptions[c.index]),
                         clipBox(c.x, m_y, c.x + c.width, m_y + h));
            m_s.drawLine(c.x, m_y + h, c.x + c.width, m_y + h);
        }
        // Uses m_lineSize rather than kLineSize, so a break inside a description continues in the
        // description's smaller size.
        setFont(m_lineSize);
        m_y += times(heightA(), 1.5);
    }

    void pageFoot() {
        // The rule lies one inch above the page bottom; the stamp and page number stand a
        // twentieth of an inch below it.
        const int bottom = m_pageHeight - m_dpiY;
        m_s.drawLine(m_dpiX, bottom, m_pageWidth - m_dpiX, bottom);
        const int y = m_pageHeight + m_dpiY / 20 - m_dpiY;
        m_s.drawText(m_dpiX, y, m_stamp, QRect());
        // The number starts at the page's middle rather than being centred on it.
        m_s.drawText(m_pageWidth / 2, y, QString::number(m_page), QRect());
    }

    bool breakIfFull() {
        // Example at 600 dpi on an 11-inch page of 6600 dots: lines continue while m_y is at most
        // 6600 - 750 = 5850, below which the footer rule stands at 6000.
        if (m_y <= m_pageHeight - times(m_dpiY, 1.25))
            return true;
        pageFoot();
        if (!startPage())
            return false;
        // New pages restart one inch down, where the first page's caption row also stands.
        m_y = m_dpiY;
        headingRow();
        return true;
    }

    void nodeLine(const TaskNodeData& node, int level) {
        const int h = heightA();
        // A fifth of an inch per tree level.
        const int indent = level * (m_dpiX / 5);
        for (const ReportColumn& c : m_columns) {
            const int x = c.x;
            if (c.index == 0) {
                const QRect clip = clipBox(x, m_y, x + c.width, m_y + h);
                // A project line shows only its title; the other columns stay blank for it.
                if (!node.isTask()) {
                    m_s.drawText(x + indent, m_y, node.Title, clip);
                    continue;
                }
                if (const auto symbol = statusSymbol(node.Status))
                    m_s.drawSymbol(*symbol, QRect(x + indent, m_y, h, h), clip);
                // The title leaves a gap two Ws wide for the symbol, even when the status has no
                // symbol.
                const int titleX = x + indent + m_s.textWidth(QStringLiteral("WW"));
                m_s.drawText(titleX, m_y, node.Title, clipBox(titleX, m_y, x + c.width, m_y + h));
                continue;
            }
            if (!node.isTask())
                continue;
            QString text;
            switch (c.index) {
            case 2:
                text = QString::number(node.Priority);
                break;
            case 3:
                // The tick is drawn directly; text stays empty, so nothing else is drawn in this
                // column.
                if (node.Working)
                    m_s.drawSymbol(ReportSymbol::TickedBox, QRect(x, m_y, h, h), QRect());
                break;
            case 4:
                text = node.AssignedName;
                break;
            case 5:
                text = records::ShortDateText(node.EstComplDate, m_in.locale);
                break;
            case 6:
                text = records::ShortDateText(node.Due, m_in.locale);
                break;
            case 7:
                text = node.ProjectTitle;
                break;
            default:
                break;
            }
            // These columns are not clipped and may run into the next.
            if (!text.isEmpty())
                m_s.drawText(x, m_y, text, QRect());
        }
        // Lines stand 1.3 A-heights apart.
        m_y += times(h, 1.3);
    }

    bool extraLines(const TaskNodeData& task) {
        const ReportOptions& o = m_in.options;
        // Without a callback, or with no kind wanted, the callback is not called at all.
        if (!m_in.extras ||
            !(o.PrintDescription || o.PrintPredecessors || o.PrintSuccessors || o.PrintHistory))
            return true;
        const ReportTaskExtras extras = m_in.extras(task, o);
        // With found false the task's line is printed but nothing goes under it.
        if (!extras.found)
            return true;
        if (o.PrintDescription && !descriptionBlock(extras.Description))
            return false;
        if (o.PrintPredecessors && !linkBlock(QStringLiteral("Predecessors:"), extras.predecessors))
            return false;
        if (o.PrintSuccessors && !linkBlock(QStringLiteral("Successors:"), extras.successors))
            return false;
        if (o.PrintHistory)
            for (const ReportHistoryRow& row : extras.history) {
                if (!breakIfFull())
                    return false;
                // History starts three inches from the page edge, with its fields joined by single
                // spaces.
                m_s.drawText(3 * m_dpiX, m_y,
                             QStringList{row.ChangeDate, row.ChangeDesc, row.DisplayName, row.Comment}.join(
                                 QLatin1Char(' ')),
                             QRect());
                m_y += times(heightA(), 1.1);
            }
        return true;
    }

    bool descriptionBlock(const QString& description) {
        const QStringList lines = descriptionLines(description);
        // Kept in m_lineSize so that headingRow, on a page break, restores this size rather than
        // the normal one.
        m_lineSize = kDescriptionSize;
        setFont(m_lineSize);
        for (const QString& line : lines) {
            if (!breakIfFull())
                return false;
            // Measured from the page's edge, not the margin: that is where descriptions have always stood.
            m_s.drawText(m_firstWidth, m_y, line, QRect());
            m_y += times(heightA(), 1.1);
        }
        // A blank line follows a non-empty description; an empty one adds no space.
        if (!lines.isEmpty())
            m_y += heightA();
        // Back to the normal size for the next node line.
        m_lineSize = kLineSize;
        setFont(m_lineSize);
        return true;
    }

    // The label ends about where the first column does; the first entry stands on its line.
    bool linkBlock(const QString& label, const std::vector<ReportLink>& links) {
        if (links.empty())
            return true;
        // Placed so that the label plus three spaces ends at the first column's right edge, but
        // never left of two inches. With the first column from 600 to 2400 and that text 500 wide,
        // the label starts at 1900.
        const int labelX =
            std::max(m_firstLeft + m_firstWidth - m_s.textWidth(label + QStringLiteral("   ")), 2 * m_dpiX);
        const QString drawn = label + QStringLiteral("  ");
        const int entryX = labelX + m_s.textWidth(drawn);
        // The title stands two As after the symbol's place.
        const int titleX = entryX + m_s.textWidth(QStringLiteral("AA"));
        bool first = true;
        for (const ReportLink& link : links) {
            // Checked before the label too, so that a label never stands alone at a page's end.
            if (!breakIfFull())
                return false;
            const int h = heightA();
            // The label goes only on the first entry's line; the other entries line up under that
            // entry.
            if (first)
                m_s.drawText(labelX, m_y, drawn, QRect());
            first = false;
            if (const auto symbol = statusSymbol(link.Status))
                m_s.drawSymbol(*symbol, QRect(entryX, m_y, h, h), QRect());
            // The title is clipped to three inches, and the name follows at that fixed place.
            m_s.drawText(titleX, m_y, link.Title, clipBox(titleX, m_y, titleX + 3 * m_dpiX, m_y + h));
            m_s.drawText(titleX + 3 * m_dpiX, m_y, link.DisplayName, QRect());
            m_y += times(h, 1.1);
        }
        return true;
    }

    PageSurface& m_s;
    const ReportInput& m_in;
    const int m_dpiX, m_dpiY, m_pageWidth, m_pageHeight;
    const std::vector<ReportColumn> m_columns;
    // Left edge and width of the first printed column, which place the description and dependency
    // blocks.
    int m_firstLeft = 0;
    int m_firstWidth = 0;
    QString m_stamp;
    // The size headingRow restores after its captions; it differs from kLineSize only while a
    // description is drawn.
    int m_lineSize = kLineSize;
    // Vertical cursor in dots from the page top.
    int m_y = 0;
    // Pages begun so far, printed as the footer's number.
    int m_page = 0;
};

} // namespace

std::vector<ReportColumn> ReportColumnLayout(const std::vector<ReportScreenColumn>& screen, int pageWidth,
                                             int dpiX) {
    // The printed columns in on-screen position order. Only positions 0 to kMaxColumns-1 are
    // looked at, and for a repeated position only the first column found is used.
    std::vector<const ReportScreenColumn*> printed;
    for (int position = 0; position < kMaxColumns; ++position) {
        const auto it = std::find_if(screen.begin(), screen.end(), [position](const ReportScreenColumn& c) {
            return c.position == position;
        });
        // Hidden columns, the status column and any index outside the captions are left out.
        if (it != screen.end() && it->visible && it->index != kStatusColumn && it->index >= 0 &&
            it->index < kMaxColumns)
            printed.push_back(&*it);
    }
    qint64 sum = 0;
    // Negative widths count as zero.
    for (const ReportScreenColumn* c : printed)
        sum += std::max(0, c->width);
    std::vector<ReportColumn> columns;
    // With no width at all there are no columns, so node lines draw nothing.
    if (sum <= 0)
        return columns;
    // Scales screen widths to the page between one-inch margins.
    const double scale = double(pageWidth - 2 * dpiX) / double(sum);
    int running = 0;
    for (const ReportScreenColumn* c : printed) {
        const int full = int(std::max(0, c->width) * scale);
        // Example: pageWidth 5100, dpiX 600, widths 200 and 100 give scale 3900/300 = 13, so the
        // columns stand at 600 with width 2525 and at 3200 with width 1225. Each loses an eighth
        // of an inch as the gap before the next.
        columns.push_back(ReportColumn{c->index, dpiX + running, full - dpiX / 8});
        running += full;
    }
    return columns;
}

std::vector<NodeId> ReportNodes(const TaskTreeStore& tree, bool projectView, int printWhat, NodeId focused) {
    std::vector<NodeId> nodes;
    // Value 2 prints the focused node: a task alone, or a project with every node under it.
    if (printWhat == 2) {
        if (!tree.isValid(focused))
            return nodes;
        nodes.push_back(focused);
        if (tree.record(focused).isTask())
            return nodes;
        // Stops at the first node not under focused, since nextNode walks in tree order.
        for (NodeId n = tree.nextNode(focused); n != NoNode && tree.isAncestor(focused, n);
             n = tree.nextNode(n))
            nodes.push_back(n);
        return nodes;
    }
    NodeId n = tree.firstNode();
    // An empty "Unassigned Tasks" node is left out.
    if (projectView && n != NoNode && tree.childCount(n) == 0)
        n = tree.nextNode(n);
    // Value 1 prints what is visible: nextVisibleNode skips the children of collapsed nodes, and a
    // collapsed project itself is dropped too. Any other value prints every node.
    const bool expandedOnly = printWhat == 1;
    for (; n != NoNode; n = expandedOnly ? tree.nextVisibleNode(n) : tree.nextNode(n)) {
        if (expandedOnly && !tree.record(n).isTask() && !tree.isExpanded(n))
            continue;
        nodes.push_back(n);
    }
    return nodes;
}

ReportResult DrawTaskReport(PageSurface& surface, const ReportInput& input) {
    // Without a tree nothing touches the surface.
    if (!input.tree)
        return ReportResult::Failed;
    return ReportWriter(surface, input).run();
}
