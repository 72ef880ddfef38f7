// The task tree's cells: their texts, their drawing and the in-place editors that edit a task's
// fields where the tree shows them.
#include "frmMain/TaskTreeCells.h"

#include "controls/CellEditors.h"
#include "controls/DateEdit.h"
#include "controls/FieldLink.h"
#include "controls/ReverseSpinBox.h"
#include "os/Os.h"
#include "records/Journal.h"
#include "widgets/TaskIcon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

using controls::NodeId;

namespace {

// Turns the stored status code into its column text. Any code outside 0 to 3 shows "?".
QString statusText(int status) {
    switch (status) {
    case 0:
        return QStringLiteral("Deleted");
    case 1:
        return QStringLiteral("Incomplete");
    case 2:
        return QStringLiteral("Completed");
    case 3:
        return QStringLiteral("On Hold");
    default:
        return QStringLiteral("?");
    }
}

// The working box in a cell: it keeps Enter and Esc, so that they neither save nor discard there.
class WorkingBox : public QCheckBox {
  public:
    using QCheckBox::QCheckBox;

  protected:
    // Accepting the key stops it from reaching the cell editor framework, the tree or the window.
    // Every other key gets ordinary check box handling.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
            event->key() == Qt::Key_Escape) {
            event->accept();
            return;
        }
        QCheckBox::keyPressEvent(event);
    }
};

// Sets both names and hands back the same pointer, so each editor is created and named in one
// expression.
template <class W> W* gridEditor(W* w, const QString& name, const QString& accessibleName) {
    w->setObjectName(name);
    w->setAccessibleName(accessibleName);
    return w;
}

} // namespace

TaskTreeCells::TaskTreeCells(Tdm1& dm, controls::TreeGrid& tree, TaskTreeStore& store)
    : m_dm(dm), m_tree(tree), m_store(store) {
    // The store and the tree call back into this object for cell text, painting and type-ahead
    // search. Each callback captures this.
    m_store.cellData = [this](NodeId node, int column, int role) { return cellData(node, column, role); };
    m_tree.drawCell = [this](QPainter& p, const controls::CellPaint& cell) { drawCell(p, cell); };
    m_tree.searchMatches = [this](NodeId node, const QString& typed) { return searchMatches(node, typed); };
    buildEditors();
}

// Every callback handed out captures this, so each one is cleared before the object goes. The cell
// editors object was given the tree as parent and may still run.
TaskTreeCells::~TaskTreeCells() {
    // The tree may still ask while the window takes it down.
    m_store.cellData = nullptr;
    m_tree.drawCell = nullptr;
    m_tree.searchMatches = nullptr;
    m_cellEditors->canOpen = nullptr;
    m_cellEditors->fill = nullptr;
    m_cellEditors->dialogKey = nullptr;
}

// Creates the seven editors, registers each with its column, and installs the open, fill and key
// hooks. The links that give the editors their values come later, in bind.
void TaskTreeCells::buildEditors() {
    GridStatus = gridEditor(new QComboBox, QStringLiteral("GridStatus"), QStringLiteral("Status"));
    GridPriority =
        gridEditor(new controls::ReverseSpinBox, QStringLiteral("GridPriority"), QStringLiteral("Priority"));
    GridPriority->setRange(1, 10);
    GridWorking = gridEditor(new WorkingBox, QStringLiteral("GridWorking"), QStringLiteral("Working"));
    GridAssignedTo =
        gridEditor(new QComboBox, QStringLiteral("GridAssignedTo"), QStringLiteral("Assigned To"));
    GridEstComplDate = gridEditor(new controls::DateEdit, QStringLiteral("GridEstComplDate"),
                                  QStringLiteral("Est. Compl. Date"));
    GridEstComplDate->setAccessibleName(QStringLiteral("Est. Compl. Date"));
    GridDue = gridEditor(new controls::DateEdit, QStringLiteral("GridDue"), QStringLiteral("Due"));
    GridDue->setAccessibleName(QStringLiteral("Due"));
    GridProject =
        gridEditor(new controls::TreeComboBox, QStringLiteral("GridProject"), QStringLiteral("Project"));

    // Given the tree as parent. The editors are added column by column below.
    m_cellEditors = new controls::CellEditors(&m_tree);
    using E = controls::CellEditors;
    m_cellEditors->add(ColStatus, GridStatus);
    m_cellEditors->add(ColPriority, GridPriority);
    // These flags let the check box have the arrow keys and keep Enter and Esc, which WorkingBox
    // then swallows.
    m_cellEditors->add(ColWorking, GridWorking, E::ArrowKeys | E::KeepEnterEscape, m_tree.textMargin());
    m_cellEditors->add(ColAssignedTo, GridAssignedTo);
    m_cellEditors->add(ColEstComplDate, GridEstComplDate);
    // The Due editor handles its own arrow keys, and leaving it does not update the tree.
    m_cellEditors->add(ColDue, GridDue, 0);
    m_cellEditors->add(ColProject, GridProject);
    // No editor opens on a project or other non-task node, nor on any node while a task row is
    // being inserted.
    m_cellEditors->canOpen = [this](NodeId node, int) {
        return m_store.record(node).isTask() && m_dm.ETasks.state() != engine::DatasetState::Insert;
    };
    // Before an editor shows, its own link reads the current field value. Before bind there are no
    // links, and the editor keeps whatever it last held.
    m_cellEditors->fill = [this](int, QWidget* editor) {
        if (!m_gridLinks)
            return;
        if (controls::FieldLink* link = m_gridLinks->find(editor))
            link->refresh();
    };
    // Enter and Esc go to the window's hook. With no hook set, the key counts as not taken.
    m_cellEditors->dialogKey = [this](int key) { return dialogKey && dialogKey(key); };

    // Leaving these shows their value in the tree at once, before the row is saved.
    for (QWidget* w : std::initializer_list<QWidget*>{GridStatus, GridPriority, GridWorking, GridAssignedTo,
                                                      GridEstComplDate->editor(), GridProject})
        w->installEventFilter(this);
}

// Builds a fresh set of grid links, replacing any earlier set, then connects them both ways with
// the panel's links.
void TaskTreeCells::bind(const controls::FieldLinks& panelLinks) {
    m_gridLinks = std::make_unique<controls::FieldLinks>();
    engine::TableDataset& tasks = m_dm.ETasks;
    auto bindField = [&](const char* field, QWidget* w) {
        controls::FieldLink& link = m_gridLinks->add(tasks, QString::fromLatin1(field), w);
        connect(&link, &controls::FieldLink::writeFailed, this, &TaskTreeCells::writeFailed);
        // The detail panel shows the same fields, and the tree is synchronised from it.
        connect(&link, &controls::FieldLink::written, this, &TaskTreeCells::written);
    };
    // Only the seven editor columns are bound. The title column has no editor here.
    bindField("Status", GridStatus);
    bindField("Priority", GridPriority);
    bindField("Working", GridWorking);
    bindField("AssignedTo", GridAssignedTo);
    bindField("EstComplDate", GridEstComplDate);
    bindField("Due", GridDue);
    bindField("Project", GridProject);
    // And the other way round: a change typed in the panel shows in an open cell editor.
    for (const char* field :
         {"Status", "Priority", "Working", "AssignedTo", "EstComplDate", "Due", "Project"})
        if (controls::FieldLink* link = panelLinks.find(QString::fromLatin1(field)))
            connect(link, &controls::FieldLink::written, this, &TaskTreeCells::refreshOpenEditor);
}

// Only valid after bind: m_gridLinks and the GridStatus link are used without a check.
void TaskTreeCells::setStatusChoices(const QList<qint64>& ids, const QStringList& names) {
    m_gridLinks->find(GridStatus)->setLookup(ids, names);
}

void TaskTreeCells::setUserChoices(const QList<qint64>& ids, const QStringList& names) {
    m_gridLinks->find(GridAssignedTo)->setLookup(ids, names);
}

// The items are set first, so the link's refresh can select the current project among them.
void TaskTreeCells::setProjectChoices(const QList<controls::TreeComboBox::Item>& items) {
    GridProject->setItems(items);
    m_gridLinks->find(GridProject)->refresh();
}

void TaskTreeCells::refresh() {
    // Does nothing before bind.
    if (m_gridLinks)
        m_gridLinks->refreshAll();
}

void TaskTreeCells::refreshOpenEditor() {
    // Panel writes reach the grid only while an editor shows. A hidden editor is brought up to
    // date by fill when it next opens.
    if (m_gridLinks && m_cellEditors->visibleEditor())
        m_gridLinks->refreshAll();
}

void TaskTreeCells::hideEditors() {
    m_cellEditors->hideAll();
}

void TaskTreeCells::openFocused() {
    m_cellEditors->openFocused();
}

bool TaskTreeCells::eventFilter(QObject* watched, QEvent* event) {
    // A pick from a drop-down list takes the focus to its popup for a moment: that is not leaving.
    if (event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        emit editorLeft();
    // The filter only observes. The base result is returned, so the editors still get their focus
    // events.
    return QObject::eventFilter(watched, event);
}

// Every node shows its title. The other display columns show only for tasks, so a project row is
// blank after its title.
QVariant TaskTreeCells::cellData(NodeId node, int column, int role) const {
    const TaskNodeData& r = m_store.record(node);
    if (role == Qt::DisplayRole) {
        if (column == ColTitle)
            return r.Title;
        if (!r.isTask())
            return QString();
        switch (column) {
        case ColStatus:
            return statusText(r.Status);
        case ColPriority:
            return QString::number(r.Priority);
        // No text here: drawCell paints a check picture, and screen readers get AccessibleTextRole
        // instead.
        case ColWorking:
            return QString();
        case ColAssignedTo:
            return r.AssignedName;
        case ColEstComplDate:
            return records::ShortDateText(r.EstComplDate);
        case ColDue:
            return records::ShortDateText(r.Due);
        case ColProject:
            return r.ProjectTitle;
        // A column index past ColProject shows "?".
        default:
            return QStringLiteral("?");
        }
    }
    // Screen readers hear the working state in words, since the cell holds no text.
    if (role == Qt::AccessibleTextRole && column == ColWorking && r.isTask())
        return r.Working ? QStringLiteral("Working") : QStringLiteral("Not working");
    // The title cell describes the status icon in words, judged against today's date.
    if (role == Qt::AccessibleDescriptionRole && column == ColTitle && r.isTask())
        return StatusIconDescription(r, os::today());
    // Any other role gets an empty QVariant, which views treat as no data.
    return {};
}

// Paints one cell by hand. Ground and ink swap on the focused cell, so its text is drawn in the
// base colour on the highlight.
void TaskTreeCells::drawCell(QPainter& p, const controls::CellPaint& cell) const {
    const TaskNodeData& r = m_store.record(cell.node);
    const int m = cell.margin;
    const QString text = cellData(cell.node, cell.column, Qt::DisplayRole).toString();
    const QColor ground =
        cell.focusedCell ? cell.palette.color(QPalette::Highlight) : cell.palette.color(QPalette::Base);
    const QColor ink =
        cell.focusedCell ? cell.palette.color(QPalette::Base) : cell.palette.color(QPalette::Text);
    const QRect& c = cell.contentRect;
    p.fillRect(c, ground);
    // The icon is 13 pixels high; in taller rows it sits in the middle.
    const int top = c.top() + std::max(0, (c.height() - 17) / 2);
    // Text starts one margin in from the left edge of the content.
    int left = c.left() + m;
    // The working column draws only the check picture, placed from the cell's own left edge rather
    // than the content's, and never any text.
    if (cell.column == ColWorking) {
        if (r.isTask() && r.Working)
            p.drawImage(QPoint(cell.cellRect.left() + m, top + m / 2), CheckPicture());
        return;
    }
    // A task title gets its status icon in a band 17 pixels high at the left, and the text moves
    // 15 pixels right to clear it.
    if (cell.column == ColTitle && r.isTask()) {
        DrawStatusIcon(p, QRect(c.left(), top, c.width(), 17), r, os::today());
        left += 15;
    }
    p.setPen(ink);
    p.setFont(cell.font);
    // For example, content at x 0, 200 wide, with margin 2: text runs from x 2 to the right edge
    // at 199, or from x 17 for a task title.
    p.drawText(QRect(left, c.top(), c.right() - left, c.height()),
               Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
}

// A match means the shorter of title and typed text equals the start of the other, ignoring case.
// Typed "rep" matches the title "Report", and typed "Reports" also matches a title "Rep".
bool TaskTreeCells::searchMatches(NodeId node, const QString& typed) const {
    const QString& title = m_store.record(node).Title;
    // With empty typed text n is 0 and every node matches. A node with an empty title likewise
    // matches any typed text.
    const int n = int(std::min(title.size(), typed.size()));
    return title.left(n).compare(typed.left(n), Qt::CaseInsensitive) == 0;
}
