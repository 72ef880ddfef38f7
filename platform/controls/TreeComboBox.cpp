/*
 * A combo box that picks one key from a tree of items. setItems builds a TreeGridStore of Entry
 * records from parent keys, breaking any cycles, and fills a key-to-node hash. setKey looks up the
 * text and puts it into the single QComboBox item. The popup, a Popup frame holding a TreeGrid, is
 * built on first need by makePopup, sized by placePopup, and closed through hidePopup; its
 * hideEvent calls popupHidden, whichever way it closed. A grid click or Enter in eventFilter goes
 * to pick(), which closes the popup and emits keyChosen only for a new key.
 */
#include "controls/TreeComboBox.h"

#include "controls/Accessibility.h"
#include "controls/TreeGrid.h"

#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace controls {
namespace {

// A top-level popup frame whose parent is the combo box. It reports each hide through the
// callback, so a close by Esc, by a pick or by a click outside all reset the combo box the same
// way.
class Popup : public QFrame {
  public:
    Popup(QWidget* combo, std::function<void()> hidden)
        : QFrame(combo, Qt::Popup), m_combo(combo), m_hidden(std::move(hidden)) {}

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        // A click on the combo box only closes the popup; replayed there, it would open it again.
        const QPoint on = m_combo->mapFromGlobal(event->globalPosition().toPoint());
        setAttribute(Qt::WA_NoMouseReplay, m_combo->rect().contains(on));
        QFrame::mousePressEvent(event);
    }
    // The callback runs after the frame has finished hiding.
    void hideEvent(QHideEvent* event) override {
        QFrame::hideEvent(event);
        m_hidden();
    }

  private:
    QWidget* m_combo;
    std::function<void()> m_hidden;
};

} // namespace

TreeComboBox::TreeComboBox(QWidget* parent) : QComboBox(parent) {
    // Read out by its caption, with the chosen item as its value.
    installAccessibility();
    // The one item carries the shown text, so painting, size hints and assistive tools see it.
    addItem(QString());
    // Sizes the closed box for about 20 characters, whatever text the single item holds.
    setMinimumContentsLength(20);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

    // Only the display role has data; the text comes from the Entry record, not from the QComboBox
    // item list.
    m_model.cellData = [this](NodeId node, int, int role) -> QVariant {
        if (role == Qt::DisplayRole)
            return m_model.record(node).text;
        return {};
    };
    // The store sorts siblings with this comparison, because auto-sort is enabled just below.
    m_model.compare = [this](NodeId a, NodeId b) {
        return QString::compare(m_model.record(a).text, m_model.record(b).text, Qt::CaseInsensitive);
    };
    m_model.setAutoSort(true);
}

TreeGrid* TreeComboBox::popupGrid() const {
    // Building the popup changes members, so this const accessor casts away const.
    const_cast<TreeComboBox*>(this)->makePopup();
    return m_grid;
}

void TreeComboBox::makePopup() {
    if (m_popup)
        return;
    // The callback captures this; the destructor deletes the popup before m_model goes.
    m_popup = new Popup(this, [this] { popupHidden(); });
    m_grid = new TreeGrid(&m_model, m_popup);
    auto* layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
    m_grid->setHeaderHidden(true);
    m_grid->header()->setStretchLastSection(true);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setFocus(); // the popup's focus widget, so opening it focuses the tree
    // Key presses in the grid reach eventFilter first, which takes the keys that pick or close.
    m_grid->installEventFilter(this);
    // The tree-grid leaves the look of the focused cell to its owner; a picker shows it selected.
    m_grid->drawCell = [this](QPainter& painter, const CellPaint& cell) {
        // The text is inset by the margin on both sides, while the highlight fills the whole
        // content rect.
        const QRect r = cell.contentRect.adjusted(cell.margin, 0, -cell.margin, 0);
        QColor text = cell.palette.color(QPalette::Text);
        if (cell.focusedCell) {
            painter.fillRect(cell.contentRect, cell.palette.brush(QPalette::Highlight));
            text = cell.palette.color(QPalette::HighlightedText);
        }
        painter.setFont(cell.font);
        painter.setPen(text);
        painter.drawText(
            r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            QFontMetrics(cell.font).elidedText(m_model.record(cell.node).text, Qt::ElideRight, r.width()));
    };
    m_grid->searchMatches = [this](NodeId node, const QString& typed) {
        return m_model.record(node).text.startsWith(typed, Qt::CaseInsensitive);
    };
    connect(m_grid, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { pick(m_model.nodeOf(index)); });
    // Makes the next showPopup expand the whole tree again.
    connect(m_grid, &TreeGrid::nodeCollapsed, this, [this] { m_collapsed = true; });
    m_popup->setFont(font());
}

// The popup is a child widget, so it would otherwise outlive the model it shows.
TreeComboBox::~TreeComboBox() {
    delete m_popup;
}

void TreeComboBox::setItems(const QList<Item>& items) {
    const int count = int(items.size());
    // For a repeated key the first item wins, so it becomes the parent of any item that names that
    // key.
    QHash<qint64, int> firstOfKey; // the index of the first item with each key
    firstOfKey.reserve(count);
    for (int i = 0; i < count; ++i)
        if (!firstOfKey.contains(items.at(i).key))
            firstOfKey.insert(items.at(i).key, i);

    // Index -1 means top level; a parent of NoKey, or a key not among the items, leaves it there.
    std::vector<int> parent(size_t(count), -1);
    for (int i = 0; i < count; ++i) {
        const auto it = firstOfKey.constFind(items.at(i).parent);
        if (items.at(i).parent != NoKey && it != firstOfKey.constEnd())
            parent[size_t(i)] = *it;
    }
    // Each item has at most one parent, so following parents from any item ends at the top or in
    // one cycle; every item on a cycle goes to the top, whatever hangs below it stays there.
    enum : char { Unseen, OnPath, Done };
    std::vector<char> state(size_t(count), Unseen);
    std::vector<int> path;
    for (int start = 0; start < count; ++start) {
        path.clear();
        int at = start;
        // Follows parents until the walk reaches the top, an item already on this path, or an item
        // finished from an earlier start.
        while (at >= 0 && state[size_t(at)] == Unseen) {
            state[size_t(at)] = OnPath;
            path.push_back(at);
            at = parent[size_t(at)];
        }
        // Only reaching an item that is still on the path means a new cycle. For example, A(1,
        // parent 2), B(2, parent 1) and C(3, parent 1): starting from A, the walk goes A, B, then
        // A again, so A and B move to the top and C stays under A. Since each item is walked once
        // overall, the pass is linear.
        if (at >= 0 && state[size_t(at)] == OnPath) {
            int member = at;
            do {
                const int next = parent[size_t(member)];
                parent[size_t(member)] = -1;
                member = next;
            } while (member != at);
        }
        for (int i : path)
            state[size_t(i)] = Done;
    }

    std::vector<std::vector<int>> children(static_cast<size_t>(count));
    std::vector<int> order; // parents before their children, siblings in the order given
    order.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        if (parent[size_t(i)] < 0)
            order.push_back(i);
        else
            children[size_t(parent[size_t(i)])].push_back(i);
    }

    std::vector<NodeId> nodeOf(size_t(count), NoNode);
    std::vector<int> level(size_t(count), 0);
    m_model.beginUpdate();
    m_model.clear();
    m_model.reserve(count);
    m_nodeOfKey.clear();
    m_nodeOfKey.reserve(count);
    // A breadth-first walk that appends children to order as it goes, so every parent's node
    // exists before its children are added. An index is used because insert may reallocate order.
    for (size_t next = 0; next < order.size(); ++next) {
        const int i = order[next];
        const int p = parent[size_t(i)];
        const NodeId node = m_model.addChild(p < 0 ? NoNode : nodeOf[size_t(p)]);
        nodeOf[size_t(i)] = node;
        // contentWidth uses the level to measure indentation.
        level[size_t(i)] = p < 0 ? 0 : level[size_t(p)] + 1;
        m_model.record(node) = Entry{items.at(i).key, items.at(i).text, level[size_t(i)]};
        // The first node of a repeated key is the one setKey and focusChosen use.
        if (!m_nodeOfKey.contains(items.at(i).key))
            m_nodeOfKey.insert(items.at(i).key, node);
        order.insert(order.end(), children[size_t(i)].begin(), children[size_t(i)].end());
    }
    m_model.expandAll(NoNode);
    m_model.endUpdate();
    m_collapsed = false;
    // The widths must be measured again for the new items.
    m_contentWidth = -1;

    // The key is kept as it was; if it is no longer among the items, the box shows an empty text.
    setKey(m_key);
    // The number and width of rows may have changed while the popup was open.
    if (isPopupVisible())
        placePopup();
}

void TreeComboBox::setKey(qint64 key) {
    m_key = key;
    // An unknown key gives NoNode and an empty text, yet m_key still keeps it.
    const NodeId node = m_nodeOfKey.value(key, NoNode);
    m_text = node == NoNode ? QString() : m_model.record(node).text;
    // The single item carries the text, so the closed box paints and reports it.
    setItemText(0, m_text);
    if (isPopupVisible())
        focusChosen();
}

bool TreeComboBox::isPopupVisible() const {
    return m_popup && m_popup->isVisible();
}

void TreeComboBox::showPopup() {
    // Does nothing when the box is disabled, has no items, or is already open.
    if (!isEnabled() || m_model.nodeCount() == 0 || isPopupVisible())
        return;
    if (m_collapsed) {
        m_model.expandAll(NoNode);
        m_collapsed = false;
    }
    makePopup();
    placePopup();
    m_grid->setFocus();
    m_popup->show();
    focusChosen();
}

// Hiding the frame raises popupHidden; when the frame is not open, the base class is reset
// directly.
void TreeComboBox::hidePopup() {
    if (isPopupVisible())
        m_popup->hide(); // popupHidden() follows
    else
        QComboBox::hidePopup();
}

void TreeComboBox::popupHidden() {
    // Resets the arrow the base class may have drawn pressed.
    QComboBox::hidePopup();
    update();
}

void TreeComboBox::focusChosen() {
    const NodeId node = m_nodeOfKey.value(m_key, NoNode);
    // NoNode clears the focus, so an unknown key leaves nothing focused and nothing scrolled.
    m_grid->setFocusedNode(node, 0);
    if (node != NoNode)
        m_grid->scrollTo(m_model.indexOf(node), QAbstractItemView::PositionAtCenter);
}

int TreeComboBox::contentWidth() {
    if (m_contentWidth >= 0)
        return m_contentWidth;
    const QFontMetrics metrics(m_grid->font());
    int widest = 0;
    for (NodeId n = m_model.firstNode(); n != NoNode; n = m_model.nextNode(n)) {
        const Entry& e = m_model.record(n);
        // For example, a level-2 item with an indentation of 20 and a text 100 wide needs 3 × 20 +
        // 100 = 160 pixels.
        widest = std::max(widest, (e.level + 1) * m_grid->indentation() + metrics.horizontalAdvance(e.text));
    }
    m_contentWidth = widest + 2 * m_grid->textMargin();
    return m_contentWidth;
}

// Below the combo box, or above it when there is more room there; at least as wide as the combo
// box, wider for long items, never wider than the screen.
void TreeComboBox::placePopup() {
    // For example, 50 nodes with maxVisibleItems 10 give 10 rows and add room for a scroll bar; a
    // maxVisibleItems of 0 still gives one row.
    const int rows = std::min(m_model.nodeCount(), std::max(1, maxVisibleItems()));
    const int rowHeight = std::max(1, m_grid->sizeHintForRow(0));
    const int frame = 2 * m_grid->frameWidth();
    const int scrollBar =
        m_model.nodeCount() > rows ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_grid) : 0;
    // Without a screen, a huge area makes the limits below do nothing.
    QRect screen = QRect(QPoint(0, 0), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    if (const QScreen* s = this->screen())
        screen = s->availableGeometry();

    const int width = std::min(screen.width(), std::max(this->width(), contentWidth() + scrollBar + frame));
    int height = rows * rowHeight + frame;
    const QPoint below = mapToGlobal(QPoint(0, this->height()));
    const QPoint above = mapToGlobal(QPoint(0, 0));
    const int roomBelow = screen.bottom() + 1 - below.y();
    const int roomAbove = above.y() - screen.top();
    // The popup opens upward only when its height does not fit below and there is more room above.
    // For example, 250 needed with 100 below and 400 above opens upward at 250; with 100 below and
    // 80 above it stays below, shrunk to 100, but never below one row.
    const bool up = height > roomBelow && roomAbove > roomBelow;
    height = std::max(rowHeight + frame, std::min(height, up ? roomAbove : roomBelow));
    // Shifts the popup left so its right edge stays on the screen; the max keeps the range valid
    // when the popup is as wide as the screen.
    const int x = std::clamp(below.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - width));
    m_popup->setGeometry(x, up ? above.y() - height : below.y(), width, height);
}

void TreeComboBox::pick(NodeId node) {
    // An invalid node, such as Enter with nothing focused, is ignored and the popup stays open.
    if (!m_model.isValid(node))
        return;
    const qint64 key = m_model.record(node).key;
    // The popup is closed before setKey and keyChosen, so handlers see it closed.
    hidePopup();
    if (key == m_key)
        return;
    setKey(key);
    emit keyChosen(key);
}

bool TreeComboBox::eventFilter(QObject* watched, QEvent* event) {
    // Filters only key presses in the grid; everything else goes to the base class.
    if (!m_grid || watched != m_grid || event->type() != QEvent::KeyPress)
        return QComboBox::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
        pick(m_grid->focusedNode());
        return true;
    case Qt::Key_Escape:
        hidePopup();
        return true;
    case Qt::Key_F4:
        // F4 with any modifier passes on to the grid.
        if (key->modifiers() != Qt::NoModifier)
            break;
        hidePopup();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (!(key->modifiers() & Qt::AltModifier))
            break;
        hidePopup();
        return true;
    default:
        break;
    }
    return QComboBox::eventFilter(watched, event);
}

void TreeComboBox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        if (m_popup)
            m_popup->setFont(font());
        // A new font changes the item widths, so they are measured again on the next placement.
        m_contentWidth = -1;
    }
    QComboBox::changeEvent(event);
}

} // namespace controls
