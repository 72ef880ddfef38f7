/*
 * Draws, for the tree's focused node, one line from its row to each predecessor's row into an
 * off-screen image that paintEvent only copies, and turns clicks and hovers in the strip into link
 * edits and a highlight band over the tree. Each y is converted between the strip and the tree's
 * viewport through treeOffset, and a row hidden under collapsed parents is drawn at the outermost
 * collapsed parent's row. Because painting never recomputes the image, DrawPreds must run again
 * after every change of focus, scrolling, expansion or size. A click toggles the clicked row in
 * the focused record's Preds, redraws and emits linksChanged.
 */
#include "frmScratchPad/LinkStrip.h"

#include "controls/TreeGrid.h"
#include "frmScratchPad/frmShadow.h"

#include <QMouseEvent>
#include <QPainter>

using controls::NodeId;
using controls::NoNode;

LinkStrip::LinkStrip(controls::TreeGrid* tree, ScratchTreeStore* store, TShadow* band, QWidget* parent)
    : QWidget(parent), m_tree(tree), m_store(store), m_band(band) {
    setObjectName(QStringLiteral("PredPanel"));
    setAccessibleName(QStringLiteral("Predecessor links"));
    setFixedWidth(kStripWidth);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Sets the accessible description to "No predecessors" before any node can be focused.
    describeLinks(NoNode);
}

int LinkStrip::treeOffset() const {
    // Goes through global coordinates. For example, a viewport whose top lies 3 px below the
    // strip's top gives 3.
    return mapFromGlobal(m_tree->viewport()->mapToGlobal(QPoint(0, 0))).y();
}

int LinkStrip::defaultRowHeight() const {
    // Every row is taken to be as tall as the first node's row. With no first node, or before
    // layout, that height is 0, and the size hint of row 0 or the font height is used instead.
    const QRect first = m_tree->visualRect(m_store->indexOf(m_store->firstNode()));
    if (first.height() > 0)
        return first.height();
    return std::max(m_tree->sizeHintForRow(0), m_tree->fontMetrics().height());
}

// Goes up through every ancestor and overwrites shown at each collapsed one, so the outermost
// collapsed ancestor wins. For example, if C is under B, B is under A, and both A and B are
// collapsed, shown becomes B and then A.
NodeId LinkStrip::shownRow(NodeId node) const {
    NodeId shown = node;
    for (NodeId p = m_store->parentOf(node); p != NoNode; p = m_store->parentOf(p))
        if (!m_store->isExpanded(p))
            shown = p;
    return shown;
}

int LinkStrip::rowMiddle(NodeId node) const {
    const QRect row = m_tree->visualRect(m_store->indexOf(shownRow(node)));
    // Uses the default row height, not this row's own height. For example, a row top of 40, a
    // height of 18 and an offset of 3 give 40 + 9 + 3 = 52.
    return row.top() + defaultRowHeight() / 2 + treeOffset();
}

NodeId LinkStrip::rowAt(int y) const {
    // A y above or below the viewport gives NoNode, so a click there edits nothing.
    const QPoint at(0, y - treeOffset());
    if (at.y() < 0 || at.y() >= m_tree->viewport()->height())
        return NoNode;
    NodeId node = NoNode;
    m_tree->dropPositionAt(at, &node);
    return node;
}

void LinkStrip::DrawPreds() {
    // The image is remade only when its size differs. A null image, as for an empty size, is
    // neither filled nor drawn on.
    if (m_bitmap.size() != size())
        m_bitmap = QImage(size(), QImage::Format_RGB32);
    if (m_bitmap.isNull())
        return;
    m_bitmap.fill(Qt::white);
    const NodeId focused = m_tree->focusedNode();
    describeLinks(focused);
    if (focused != NoNode) {
        QPainter p(&m_bitmap);
        p.setPen(QPen(QColor(Qt::blue), 1));
        const int w = width();
        const int yF = rowMiddle(focused);
        // Preds may hold ids the store no longer has; these are skipped here and in describeLinks.
        const QList<NodeId>& preds = m_store->record(focused).Preds;
        for (int i = 0; i < preds.size(); ++i) {
            if (!m_store->isValid(preds.at(i)))
                continue;
            const int yT = rowMiddle(preds.at(i));
            // From the 14th link on, the vertical part lies left of the strip and is not seen.
            const int x = w - 3 * (i + 1);
            // Three segments: out from the right edge at the focused row, along the column x, and
            // back to the right edge at the predecessor's row.
            p.drawLine(w, yF, x, yF);
            p.drawLine(x, yF, x, yT);
            p.drawLine(x, yT, w, yT);
        }
    }
    // Only schedules paintEvent, which copies the new image.
    update();
}

// The lines say nothing to assistive tools; the names of the linked tasks do.
void LinkStrip::describeLinks(NodeId focused) {
    QStringList titles;
    if (focused != NoNode)
        for (NodeId p : m_store->record(focused).Preds)
            if (m_store->isValid(p))
                titles << m_store->record(p).Title;
    // Titles follow the order of Preds, for example "Predecessors: Design, Build".
    setAccessibleDescription(titles.isEmpty()
                                 ? QStringLiteral("No predecessors")
                                 : QStringLiteral("Predecessors: ") + titles.join(QStringLiteral(", ")));
}

void LinkStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // WA_OpaquePaintEvent means Qt does not clear the background, so without an image the strip is
    // filled white here.
    if (m_bitmap.isNull())
        p.fillRect(rect(), Qt::white);
    else
        p.drawImage(0, 0, m_bitmap);
}

void LinkStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The new image already has the new size, so DrawPreds fills it rather than making another
    // one.
    m_bitmap = QImage(size(), QImage::Format_RGB32);
    DrawPreds();
}

void LinkStrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        Panel2MouseDown(event->position().toPoint());
    QWidget::mousePressEvent(event);
}

void LinkStrip::mouseMoveEvent(QMouseEvent* event) {
    Panel2MouseMove(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void LinkStrip::leaveEvent(QEvent* event) {
    Panel2MouseLeave();
    QWidget::leaveEvent(event);
}

void LinkStrip::Panel2MouseDown(const QPoint& pos) {
    const NodeId focused = m_tree->focusedNode();
    // Projects take part in no link, neither as the focused node nor as the clicked row. A click
    // on the focused row itself is ignored.
    if (focused == NoNode || m_store->record(focused).isProject())
        return;
    const NodeId row = rowAt(pos.y());
    if (row == NoNode || row == focused || m_store->record(row).isProject())
        return;
    QList<NodeId>& preds = m_store->record(focused).Preds;
    // Toggle: removeAll also drops duplicate entries of the row.
    if (preds.contains(row))
        preds.removeAll(row);
    else
        preds.append(row);
    DrawPreds();
    // Emitted after the redraw, with Preds already changed.
    emit linksChanged(focused);
}

void LinkStrip::Panel2MouseMove(const QPoint& pos) {
    const NodeId focused = m_tree->focusedNode();
    if (focused == NoNode) {
        m_band->hide();
        return;
    }
    // With a project focused, the band is neither moved nor hidden.
    if (m_store->record(focused).isProject())
        return;
    const NodeId row = rowAt(pos.y());
    if (row == NoNode) {
        m_band->hide();
        return;
    }
    const bool idle = row == focused || m_store->record(row).isProject();
    // Yellow marks a row that a click would ignore; any other row gets the button colour.
    m_band->setColour(idle ? QColor(Qt::yellow) : palette().color(QPalette::Button));
    const QRect r = m_tree->visualRect(m_store->indexOf(row));
    // The band is positioned in global coordinates: the tree's left edge, the row's top in the
    // viewport, the tree's width and the default row height.
    const QPoint topLeft(m_tree->mapToGlobal(QPoint(0, 0)).x(),
                         m_tree->viewport()->mapToGlobal(QPoint(0, r.top())).y());
    m_band->setGeometry(QRect(topLeft, QSize(m_tree->width(), defaultRowHeight())));
    m_band->show();
}

void LinkStrip::Panel2MouseLeave() {
    m_band->hide();
}
