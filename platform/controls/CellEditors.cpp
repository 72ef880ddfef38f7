#include "controls/CellEditors.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

namespace controls {
namespace {

const char* const kLeftEditor = "vorrelLeftEditor";

// The tree looks the same with the keyboard focus or without it, yet its item view repaints every
// row when the focus comes or goes. True for the tree's focus event when the focus passes between
// it and an editor, which needs no such repaint; the editors' own focus events tell where the
// focus comes from.
bool focusPassesByTheTree(CellEditors& editors, const QWidget* tree, QObject* watched, bool in) {
    QWidget* now = QApplication::focusWidget();
    if (watched != tree) {
        // Leaving an editor (or a part of one) for the tree, or for nothing while a move is
        // under way.
        auto* widget = qobject_cast<QWidget*>(watched);
        editors.setProperty(kLeftEditor,
                            !in && widget && editors.columnOf(widget) >= 0 && (!now || now == tree));
        return false;
    }
    if (!in)
        return editors.columnOf(now) >= 0;
    const bool fromEditor = editors.property(kLeftEditor).toBool();
    editors.setProperty(kLeftEditor, false);
    return fromEditor;
}

} // namespace

CellEditors::CellEditors(TreeGrid* tree) : QObject(tree), m_tree(tree) {
    tree->installEventFilter(this);
    // Keys an editor leaves alone would go on to the tree, which would move the focused cell.
    tree->viewport()->installEventFilter(this);
    connect(tree, &TreeGrid::nodeCollapsed, this, [this](NodeId) { hideAll(); });
    QHeaderView* header = tree->header();
    // A click on the header gives the keyboard focus to the tree; the editor, placed anew, takes
    // it back, as it does when it is opened.
    auto reopen = [this] {
        place();
        if (QWidget* editor = visibleEditor(); editor && m_tree->hasFocus())
            editor->setFocus(Qt::OtherFocusReason);
    };
    connect(header, &QHeaderView::sectionResized, this, reopen);
    connect(header, &QHeaderView::sectionMoved, this, reopen);
    connect(tree->verticalScrollBar(), &QScrollBar::valueChanged, this, &CellEditors::place);
    connect(tree->horizontalScrollBar(), &QScrollBar::valueChanged, this, &CellEditors::place);
    // A rebuilt tree has no cell to stand on any more.
    connect(tree->model(), &QAbstractItemModel::modelAboutToBeReset, this, &CellEditors::hideAll);
    connect(tree->model(), &QAbstractItemModel::rowsAboutToBeRemoved, this, &CellEditors::hideAll);
}

void CellEditors::add(int column, QWidget* editor, int flags, int leftInset) {
    editor->hide();
    editor->setParent(m_tree->viewport());
    m_editors[column] = Entry{editor, flags, leftInset};
    watch(editor);
}

void CellEditors::watch(QWidget* widget) {
    widget->installEventFilter(this);
    // Keys reach whichever inner part holds the focus. Popups (a list, a calendar) are windows
    // of their own and keep their keys.
    for (QWidget* child : widget->findChildren<QWidget*>())
        if (!child->isWindow())
            child->installEventFilter(this);
}

QWidget* CellEditors::editorFor(int column) const {
    const auto it = m_editors.find(column);
    return it == m_editors.end() ? nullptr : it->second.widget.data();
}

int CellEditors::columnOf(const QWidget* widget) const {
    for (const auto& [column, entry] : m_editors) {
        const QWidget* editor = entry.widget;
        if (editor && (widget == editor || editor->isAncestorOf(widget)))
            return column;
    }
    return -1;
}

QWidget* CellEditors::visibleEditor() const {
    QWidget* editor = editorFor(m_open);
    return editor && editor->isVisible() ? editor : nullptr;
}

void CellEditors::hideAll() {
    m_open = -1;
    for (auto& [column, entry] : m_editors)
        if (entry.widget && !entry.widget->isHidden()) {
            // The editor's leave event runs while it still holds the focus, before the tree takes it.
            if (entry.widget->isAncestorOf(QApplication::focusWidget()) || entry.widget->hasFocus())
                m_tree->setFocus();
            entry.widget->hide();
        }
}

void CellEditors::openFocused() {
    const NodeId node = m_tree->focusedNode();
    const int column = m_tree->focusedColumn();
    QWidget* editor = editorFor(column);
    if (node == NoNode || !editor || (canOpen && !canOpen(node, column)))
        return;
    if (m_tree->cellRect(node, column).isEmpty())
        return; // under a collapsed parent: nothing to stand on
    m_open = column;
    if (fill) {
        const QSignalBlocker quiet(editor);
        fill(column, editor);
    }
    place();
    editor->show();
    editor->raise();
    editor->setFocus(Qt::TabFocusReason);
}

void CellEditors::place() {
    QWidget* editor = editorFor(m_open);
    if (!editor)
        return;
    const QRect cell = m_tree->cellRect(m_tree->focusedNode(), m_open);
    if (cell.isEmpty()) {
        hideAll();
        return;
    }
    const int inset = m_editors[m_open].inset;
    // The editor keeps its own height where the row is lower, as the cell cannot grow.
    const int height = std::max(cell.height(), editor->minimumSizeHint().height());
    editor->setGeometry(cell.left() + inset, cell.top(), std::max(cell.width() - inset, 1), height);
}

int CellEditors::neighbourColumn(int column, bool backward) const {
    const QHeaderView* header = m_tree->header();
    const int position = header->visualIndex(column);
    int best = -1;
    int bestPosition = backward ? -1 : header->count();
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->isSectionHidden(logical))
            continue;
        const int p = header->visualIndex(logical);
        if (backward ? (p < position && p > bestPosition) : (p > position && p < bestPosition)) {
            best = logical;
            bestPosition = p;
        }
    }
    return best;
}

bool CellEditors::moveTo(NodeId node, int column) {
    QWidget* editor = visibleEditor();
    // The editor's leave event runs before the focus moves, as when the user clicks elsewhere. The
    // focus is taken away rather than lent to the tree, which repaints all its rows when it gets
    // the focus and again when it loses it.
    QWidget* focus = QApplication::focusWidget();
    if (editor && focus && (focus == editor || editor->isAncestorOf(focus)))
        focus->clearFocus();
    const bool moved = m_tree->moveFocusTo(node, column);
    if (!moved && editor && editor->isVisible())
        editor->setFocus(Qt::OtherFocusReason); // the move was refused: the user stays in the cell
    return moved;
}

bool CellEditors::tab(bool backward) {
    const NodeId node = m_tree->focusedNode();
    if (node == NoNode)
        return false;
    const int column = neighbourColumn(m_tree->focusedColumn(), backward);
    if (column >= 0) {
        moveTo(node, column);
        if (!visibleEditor())
            m_tree->setFocus(Qt::TabFocusReason);
        return true;
    }
    const TreeGridModel* model = m_tree->gridModel();
    const NodeId to = backward ? model->previousNode(node) : model->nextNode(node);
    if (to == NoNode)
        return false;
    m_tree->setFocus(Qt::TabFocusReason);
    moveTo(to, 0);
    return true;
}

bool CellEditors::moveRow(bool down) {
    const NodeId node = m_tree->focusedNode();
    const TreeGridModel* model = m_tree->gridModel();
    const NodeId to = node == NoNode ? NoNode
                      : down         ? model->nextVisibleNode(node)
                                     : model->previousVisibleNode(node);
    if (to == NoNode)
        return false;
    moveTo(to, m_tree->focusedColumn());
    if (!visibleEditor())
        m_tree->setFocus(Qt::OtherFocusReason);
    return true;
}

bool CellEditors::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_tree->viewport()) {
        // The viewport never has the focus: a key reaching it comes from an editor.
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return QObject::eventFilter(watched, event);
        event->accept();
        return true;
    }
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        return focusPassesByTheTree(*this, m_tree, watched, event->type() == QEvent::FocusIn);
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    auto* widget = qobject_cast<QWidget*>(watched);
    const bool inTree = watched == m_tree;
    const int column = inTree || !widget ? -1 : columnOf(widget);
    if (!inTree && column < 0)
        return QObject::eventFilter(watched, event);

    // Tab walks the cells; past the very first or last cell it leaves the tree as usual, so
    // that the keyboard can always get out.
    const bool backTab =
        key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (mods & Qt::ShiftModifier));
    if ((key->key() == Qt::Key_Tab || backTab) && !(mods & (Qt::ControlModifier | Qt::AltModifier)))
        return tab(backTab);
    if (inTree || mods != Qt::NoModifier)
        return QObject::eventFilter(watched, event);

    const int flags = m_editors[column].flags;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        if (flags & KeepEnterEscape)
            return true;
        return dialogKey && dialogKey(key->key());
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (!(flags & ArrowKeys))
            break;
        tab(key->key() == Qt::Key_Left);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (!(flags & ArrowKeys))
            break;
        moveRow(key->key() == Qt::Key_Down);
        return true;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace controls
