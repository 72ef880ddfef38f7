// Editing a task's fields in the cells of the task tree: the seven in-place editors, which write
// into the same task record, through the same rules and journal, as the detail panel.
#include "frmMain/frmMain.h"

#include "controls/CellEditors.h"
#include "controls/DateEdit.h"
#include "controls/FieldLink.h"
#include "controls/ReverseSpinBox.h"
#include "controls/TreeComboBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>

using controls::NodeId;

namespace {

// The working box in a cell: it keeps Enter and Esc, so that they neither save nor discard there.
class WorkingBox : public QCheckBox {
  public:
    using QCheckBox::QCheckBox;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
            event->accept();
            return;
        }
        QCheckBox::keyPressEvent(event);
    }
};

template <class W> W* gridEditor(W* w, const QString& name, const QString& accessibleName) {
    w->setObjectName(name);
    w->setAccessibleName(accessibleName);
    return w;
}

} // namespace

void TMain::buildGridEditors() {
    GridStatus = gridEditor(new QComboBox, QStringLiteral("GridStatus"), QStringLiteral("Status"));
    GridPriority =
        gridEditor(new controls::ReverseSpinBox, QStringLiteral("GridPriority"), QStringLiteral("Priority"));
    GridPriority->setRange(1, 10);
    GridWorking = gridEditor(new WorkingBox, QStringLiteral("GridWorking"), QStringLiteral("Working"));
    GridAssignedTo = gridEditor(new QComboBox, QStringLiteral("GridAssignedTo"), QStringLiteral("Assigned To"));
    GridEstComplDate = gridEditor(new controls::DateEdit, QStringLiteral("GridEstComplDate"),
                                  QStringLiteral("Est. Compl. Date"));
    GridEstComplDate->setAccessibleName(QStringLiteral("Est. Compl. Date"));
    GridDue = gridEditor(new controls::DateEdit, QStringLiteral("GridDue"), QStringLiteral("Due"));
    GridDue->setAccessibleName(QStringLiteral("Due"));
    GridProject = gridEditor(new controls::TreeComboBox, QStringLiteral("GridProject"), QStringLiteral("Project"));

    m_cellEditors = new controls::CellEditors(TaskTree);
    using E = controls::CellEditors;
    m_cellEditors->add(ColStatus, GridStatus);
    m_cellEditors->add(ColPriority, GridPriority);
    m_cellEditors->add(ColWorking, GridWorking, E::ArrowKeys | E::KeepEnterEscape, TaskTree->textMargin());
    m_cellEditors->add(ColAssignedTo, GridAssignedTo);
    m_cellEditors->add(ColEstComplDate, GridEstComplDate);
    // The Due editor handles its own arrow keys, and leaving it does not update the tree.
    m_cellEditors->add(ColDue, GridDue, 0);
    m_cellEditors->add(ColProject, GridProject);
    m_cellEditors->canOpen = [this](NodeId node, int) {
        return TaskStore->record(node).isTask() && m_dm.ETasks.state() != engine::DatasetState::Insert;
    };
    m_cellEditors->fill = [this](int, QWidget* editor) {
        if (controls::FieldLink* link = m_gridLinks->find(editor))
            link->refresh();
    };
    m_cellEditors->dialogKey = [this](int key) { return DialogKey(key); };

    // Leaving these shows their value in the tree at once, before the row is saved.
    for (QWidget* w : std::initializer_list<QWidget*>{GridStatus, GridPriority, GridWorking, GridAssignedTo,
                                                      GridEstComplDate->editor(),
                                                      GridProject})
        w->installEventFilter(this);
}

void TMain::bindGridEditors() {
    m_gridLinks = std::make_unique<controls::FieldLinks>();
    engine::TableDataset& tasks = m_dm.ETasks;
    auto bind = [&](const char* field, QWidget* w) {
        controls::FieldLink& link = m_gridLinks->add(tasks, QString::fromLatin1(field), w);
        connect(&link, &controls::FieldLink::writeFailed, this,
                [this](const QString& text) { showMessage(text, MessageKind::Warning); });
        // The detail panel shows the same fields, and the tree is synchronised from it.
        connect(&link, &controls::FieldLink::written, this, [this] { m_taskLinks->refreshAll(); });
    };
    bind("Status", GridStatus);
    bind("Priority", GridPriority);
    bind("Working", GridWorking);
    bind("AssignedTo", GridAssignedTo);
    bind("EstComplDate", GridEstComplDate);
    bind("Due", GridDue);
    bind("Project", GridProject);
    // And the other way round: a change typed in the panel shows in an open cell editor.
    for (const char* field : {"Status", "Priority", "Working", "AssignedTo", "EstComplDate", "Due", "Project"})
        if (controls::FieldLink* link = m_taskLinks->find(QString::fromLatin1(field)))
            connect(link, &controls::FieldLink::written, this, [this] { refreshGridEditors(); });
}

void TMain::refreshGridEditors() {
    if (m_gridLinks && m_cellEditors && m_cellEditors->visibleEditor())
        m_gridLinks->refreshAll();
}
