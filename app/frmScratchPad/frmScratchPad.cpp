/*
 * A modal window for sketching a project plan in an in-memory tree before it goes to the database.
 * The tree (ScratchTree over ScratchStore) sits beside a tabbed panel holding the focused node's
 * details and the stored templates, with a LinkStrip for predecessor links on its left and a
 * button bar below. A focus change fills the details widgets while m_filling is set, and after
 * that each field edit writes straight into the focused node's record. A plan comes from a copied
 * database project, a stored template or the tree.dat file; each of these first empties the tree
 * through removeAllNodes. The plan leaves the window through Create New Project or Save as
 * Template. An engine error is shown as a warning when Rights counts it as a refusal, and as an
 * error otherwise.
 */
#include "frmScratchPad/frmScratchPad.h"

#include "dm/AppContext.h"

#include "BuildSettings.h"
#include "controls/DateEdit.h"
#include "controls/Dialogs.h"
#include "controls/ReverseSpinBox.h"
#include "controls/TreeGrid.h"
#include "dm/Rights.h"
#include "dm/ScratchPlan.h"
#include "dm/Template.h"
#include "dm/dm.h"
#include "engine/EngineError.h"
#include "frmScratchPad/LinkStrip.h"
#include "frmScratchPad/frmShadow.h"
#include "os/Os.h"
#include "records/Users.h"
#include "widgets/RowsModel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using controls::Button;
using controls::Dialogs;
using controls::DropPosition;
using controls::MsgKind;
using controls::NodeId;
using controls::NoNode;

namespace {

// Returns the same pointer, so a widget can be created and named in one expression.
template <class W> W* named(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

// The buddy takes the label's mnemonic focus, and the label's text also becomes the field's
// accessible name.
QLabel* label(const char* name, const QString& text, QWidget* buddy) {
    auto* l = named(new QLabel(text), name);
    l->setBuddy(buddy);
    buddy->setAccessibleName(text);
    return l;
}

// The caption is the field's name for assistive tools too.
void setCaption(QLabel* label, const QString& text) {
    label->setText(text);
    label->buddy()->setAccessibleName(text);
}

// Defaults for a new record: status 1, priority 5 and AssignedTo -1. Insert1Click passes 1 as the
// ID and InsertProject1Click passes -1.
ScratchNodeData newNode(qint64 id, const QString& title) {
    ScratchNodeData r;
    r.ID = id;
    r.Title = title;
    r.Status = 1;
    r.Priority = 5;
    r.AssignedTo = -1;
    return r;
}

void showError(const engine::EngineError& e, QWidget* parent) {
    Dialogs::message(e.message(), Rights::isRefusal(e) ? MsgKind::Warning : MsgKind::Error, parent);
}

} // namespace

// The Qt::Dialog flag gives this QWidget its own dialog window. showNoNode runs last, so the
// details panel starts empty and disabled.
TScratchPad::TScratchPad(AppContext& app, QWidget* parent) : QWidget(parent, Qt::Dialog), m_dm(app.data()) {
    setObjectName(QStringLiteral("ScratchPad"));
    setWindowTitle(QStringLiteral("Project ScratchPad"));
    setWindowModality(Qt::ApplicationModal);
    buildLayout();
    buildMenus();
    setMinimumWidth(531);
    resize(660, 420);
    showNoNode();
}

TScratchPad::~TScratchPad() = default;

// A non-empty fixedFilesFolder replaces the folder built into the program.
QString TScratchPad::treeFilePath() {
    const QString& moved = os::environment().fixedFilesFolder;
    return QDir(moved.isEmpty() ? QStringLiteral(VORREL_TREE_DAT_FOLDER) : moved)
        .filePath(QStringLiteral("tree.dat"));
}

void TScratchPad::buildLayout() {
    ScratchStore = new ScratchTreeStore(1, this);
    // The tree's text and accessible roles come from ScratchTreeGetText.
    ScratchStore->cellData = [this](NodeId node, int column, int role) {
        return ScratchTreeGetText(node, column, role);
    };
    ScratchTree = named(new controls::TreeGrid(ScratchStore), "ScratchTree");
    ScratchTree->setAccessibleName(QStringLiteral("Project plan"));
    ScratchTree->setHeaderHidden(true);
    // The focused cell is drawn in highlight colours, and projects are drawn in bold.
    ScratchTree->drawCell = [this](QPainter& p, const controls::CellPaint& cell) {
        const bool focused = cell.focusedCell;
        p.fillRect(cell.contentRect, cell.palette.color(focused ? QPalette::Highlight : QPalette::Base));
        p.setPen(cell.palette.color(focused ? QPalette::HighlightedText : QPalette::Text));
        QFont font = cell.font;
        font.setBold(ScratchStore->record(cell.node).isProject());
        p.setFont(font);
        p.drawText(cell.contentRect.adjusted(cell.margin, 0, -1, 0),
                   Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   ScratchStore->record(cell.node).Title);
    };
    ScratchTree->setDragEnabled(true);
    ScratchTree->dragAllowed = [this](NodeId node) { return ScratchTreeDragAllowed(node); };
    ScratchTree->dragOver = [this](NodeId node, NodeId target, DropPosition where) {
        return ScratchTreeDragOver(node, target, where);
    };
    ScratchTree->dragDrop = [this](NodeId node, NodeId target, DropPosition where) {
        ScratchTreeDragDrop(node, target, where);
    };
    connect(ScratchTree, &controls::TreeGrid::focusChanged, this, &TScratchPad::ScratchTreeFocusChanged);

    Shadow = new TShadow(this);
    PredPanel = new LinkStrip(ScratchTree, ScratchStore, Shadow);
    // Row positions change on collapse, expansion and scrolling, so the link lines are redrawn
    // each time.
    connect(ScratchTree, &controls::TreeGrid::nodeCollapsed, PredPanel, &LinkStrip::DrawPreds);
    connect(ScratchTree, &controls::TreeGrid::nodeExpanded, PredPanel, &LinkStrip::DrawPreds);
    connect(ScratchTree->verticalScrollBar(), &QScrollBar::valueChanged, PredPanel, &LinkStrip::DrawPreds);

    PageControl1 = named(new QTabWidget, "PageControl1");
    PageControl1->addTab(buildDetailsPage(), QStringLiteral("Details"));
    PageControl1->addTab(buildTemplatesPage(), QStringLiteral("Templates"));

    Splitter1 = named(new QSplitter(Qt::Horizontal), "Splitter1");
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(ScratchTree);
    Splitter1->addWidget(PageControl1);
    // When the window is resized, the tree takes the extra width and the tab panel keeps its size.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setSizes({340, 266});

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addWidget(PredPanel);
    top->addWidget(Splitter1, 1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addLayout(top, 1);
    outer->addWidget(buildButtonBar());
}

QWidget* TScratchPad::buildDetailsPage() {
    auto* page = named(new QWidget, "TabSheet1");
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    TaskPanel = named(new QWidget, "TaskPanel");
    pageLayout->addWidget(TaskPanel);

    Title = named(new QLineEdit, "Title");
    AssignedTo = named(new QComboBox, "AssignedTo");
    AssignedTo->setEditable(false);
    // Priorities run from 1 to 10.
    Priority = named(new controls::ReverseSpinBox, "Priority");
    Priority->setRange(1, 10);
    StartDate = named(new controls::DateEdit, "StartDate");
    EstComplDate = named(new controls::DateEdit, "EstComplDate");
    Due = named(new controls::DateEdit, "Due");
    Description = named(new QPlainTextEdit, "Description");
    // Tab moves to the next field instead of typing a tab character.
    Description->setTabChangesFocus(true);

    lblTitle = label("lblTitle", QStringLiteral("Task"), Title);
    lblUser = label("lblUser", QStringLiteral("Assigned To"), AssignedTo);
    lblPriority = label("lblPriority", QStringLiteral("Priority"), Priority);
    lblStartDate = label("lblStartDate", QStringLiteral("Start Date"), StartDate);
    StartDate->setAccessibleName(QStringLiteral("Start Date"));
    Label2 = label("Label2", QStringLiteral("Est. Compl. Date"), EstComplDate);
    EstComplDate->setAccessibleName(QStringLiteral("Est. Compl. Date"));
    Label8 = label("Label8", QStringLiteral("Due"), Due);
    Due->setAccessibleName(QStringLiteral("Due"));
    lblDescription = label("lblDescription", QStringLiteral("Description"), Description);

    auto* grid = new QGridLayout(TaskPanel);
    int row = 0;
    grid->addWidget(lblTitle, row++, 0, 1, 2);
    grid->addWidget(Title, row++, 0, 1, 2);
    grid->addWidget(lblUser, row++, 0, 1, 2);
    grid->addWidget(AssignedTo, row++, 0, 1, 2);
    // A task shows its priority here, a project its start date in the same place.
    grid->addWidget(lblPriority, row, 0);
    // Both labels and both fields share one cell; layoutPanel shows one pair and hides the other.
    grid->addWidget(lblStartDate, row++, 0);
    grid->addWidget(Priority, row, 0);
    grid->addWidget(StartDate, row++, 0);
    grid->addWidget(Label2, row, 0);
    grid->addWidget(Label8, row++, 1);
    grid->addWidget(EstComplDate, row, 0);
    grid->addWidget(Due, row++, 1);
    grid->addWidget(lblDescription, row++, 0, 1, 2);
    grid->addWidget(Description, row, 0, 1, 2);
    // The description row takes any extra height.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    // Each handler below writes to the focused record unless m_filling is set.
    connect(Title, &QLineEdit::textChanged, this, &TScratchPad::TitleChange);
    connect(AssignedTo, &QComboBox::currentIndexChanged, this, &TScratchPad::AssignedToChange);
    connect(Priority, &QSpinBox::valueChanged, this, &TScratchPad::PriorityChange);
    connect(StartDate, &controls::DateEdit::dateChanged, this, &TScratchPad::StartDateChange);
    connect(EstComplDate, &controls::DateEdit::dateChanged, this, &TScratchPad::EstComplDateChange);
    connect(Due, &controls::DateEdit::dateChanged, this, &TScratchPad::DueChange);
    connect(Description, &QPlainTextEdit::textChanged, this, &TScratchPad::DescriptionChange);
    return page;
}

QWidget* TScratchPad::buildTemplatesPage() {
    auto* page = named(new QWidget, "TabSheet2");
    auto* layout = new QVBoxLayout(page);
    // One field, Title, shown in a single column headed "Template".
    TemplateRows = new RowsModel(
        {QStringLiteral("Title")},
        {{QStringLiteral("Template"), [](const QVariantList& row) { return row.at(0).toString(); }}}, this);
    JvDBUltimGrid1 = named(new QTableView, "JvDBUltimGrid1");
    JvDBUltimGrid1->setAccessibleName(QStringLiteral("Templates"));
    JvDBUltimGrid1->setModel(TemplateRows);
    JvDBUltimGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    JvDBUltimGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    JvDBUltimGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    JvDBUltimGrid1->verticalHeader()->hide();
    JvDBUltimGrid1->horizontalHeader()->setStretchLastSection(true);
    JvDBUltimGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(JvDBUltimGrid1, 1);
    LoadTemplate = named(new QPushButton(QStringLiteral("Load Template")), "LoadTemplate");
    LoadTemplate->setAutoDefault(false);
    connect(LoadTemplate, &QPushButton::clicked, this, &TScratchPad::LoadTemplateClick);
    layout->addWidget(LoadTemplate, 0, Qt::AlignLeft);

    TemplateMenu = named(new QMenu(this), "TemplateMenu");
    Delete2 = named(TemplateMenu->addAction(QStringLiteral("Delete")), "Delete2");
    Rename1 = named(TemplateMenu->addAction(QStringLiteral("Rename")), "Rename1");
    connect(Delete2, &QAction::triggered, this, &TScratchPad::Delete2Click);
    connect(Rename1, &QAction::triggered, this, &TScratchPad::Rename1Click);
    // A right click on a row selects it first, so Delete and Rename act on that row. A click on an
    // empty area keeps the current row.
    connect(JvDBUltimGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = JvDBUltimGrid1->indexAt(pos);
        if (index.isValid())
            JvDBUltimGrid1->setCurrentIndex(index);
        TemplateMenuPopup();
        TemplateMenu->popup(JvDBUltimGrid1->viewport()->mapToGlobal(pos));
    });
    return page;
}

QWidget* TScratchPad::buildButtonBar() {
    Panel3 = named(new QWidget, "Panel3");
    Panel3->setFixedHeight(41);
    // The filter turns a click on the bar's free area into Panel3Click.
    Panel3->installEventFilter(this);
    // autoDefault is off, so Enter in a field never presses a bar button.
    auto button = [this](const char* name, const QString& text, void (TScratchPad::*slot)()) {
        auto* b = named(new QPushButton(text), name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    Button4 = button("Button4", QStringLiteral("Clear"), &TScratchPad::Button4Click);
    Button3 = button("Button3", QStringLiteral("Save as Template"), &TScratchPad::Button3Click);
    Button2 = button("Button2", QStringLiteral("Create New Project"), &TScratchPad::Button2Click);
    Button1 = button("Button1", QStringLiteral("Close"), &TScratchPad::Button1Click);
    auto* bar = new QHBoxLayout(Panel3);
    bar->setContentsMargins(8, 4, 8, 4);
    bar->addWidget(Button4);
    bar->addStretch(1);
    bar->addWidget(Button3);
    bar->addWidget(Button2);
    bar->addWidget(Button1);
    return Panel3;
}

void TScratchPad::buildMenus() {
    ScratchpadMenu = named(new QMenu(this), "ScratchpadMenu");
    auto command = [this](const char* name, const QString& text, void (TScratchPad::*slot)()) {
        QAction* a = named(ScratchpadMenu->addAction(text), name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    Insert1 = command("Insert1", QStringLiteral("Insert Task"), &TScratchPad::Insert1Click);
    InsertProject1 =
        command("InsertProject1", QStringLiteral("Insert Project"), &TScratchPad::InsertProject1Click);
    ScratchpadMenu->addSeparator();
    Delete1 = command("Delete1", QStringLiteral("Delete"), &TScratchPad::Delete1Click);
    ScratchpadMenu->addSeparator();
    ExpandAll1 = command("ExpandAll1", QStringLiteral("Expand All"), &TScratchPad::ExpandAll1Click);

    ScratchTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ScratchTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A right click focuses the node under the mouse first.
        const QModelIndex index = ScratchTree->indexAt(pos);
        if (index.isValid())
            ScratchTree->moveFocusTo(ScratchStore->nodeOf(index), 0);
        ScratchpadMenuPopup();
        ScratchpadMenu->popup(ScratchTree->viewport()->mapToGlobal(pos));
    });
}

// ---- opening and showing ----

void TScratchPad::OpenEmpty() {
    // The tree is empty after this, so FormShow adds a new project root when the window appears.
    removeAllNodes();
    showModally();
}

// Runs in one transaction: the right check, clearing, copying the branch and loading links, then
// the commit. On an error the window is not shown and false is returned; by then the tree may
// already be emptied or partly filled.
bool TScratchPad::CopyProjectToScratchpad(qint64 projectId) {
    engine::Database& db = m_dm.EDBDatabase1;
    try {
        // The right as stored now, and the branch as it stands at that moment: the menus that offer
        // the command may have been built before a change.
        engine::Database::Transaction tx(db);
        Rights::require(db, m_dm.CurrentUserID, Right::ProjectAdmin);
        removeAllNodes();
        CopyProjectBranch(db, *ScratchStore, qint32(projectId), NoNode);
        keepNoNodeFocused();
        LoadProjectLinks(db, *ScratchStore);
        tx.commit();
    } catch (const engine::EngineError& e) {
        showError(e, parentWidget());
        return false;
    }
    showModally();
    return true;
}

void TScratchPad::showModally() {
    setWindowModality(Qt::ApplicationModal);
    // show() on a visible window sends no show event, so FormShow is called directly to reset the
    // tab and reload the lists.
    if (isVisible())
        FormShow();
    else
        show();
    raise();
    activateWindow();
}

void TScratchPad::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events the system sends on its own, such as a restore from minimised, do not reset the
    // window.
    if (!event->spontaneous())
        FormShow();
}

void TScratchPad::FormShow() {
    // Resets to the Details tab, reloads users and templates, and redraws the links. An empty tree
    // gets a "New Project" root.
    PageControl1->setCurrentIndex(0);
    reloadUsers();
    reloadTemplates();
    PredPanel->DrawPreds();
    if (ScratchStore->firstNode() == NoNode)
        InsertProject1Click();
}

void TScratchPad::hideEvent(QHideEvent* event) {
    // The band is a separate window, so it is hidden along with this one.
    Shadow->hide();
    QWidget::hideEvent(event);
}

void TScratchPad::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PredPanel->DrawPreds();
}

bool TScratchPad::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Panel3) {
        // Only the free area: the buttons take their own clicks.
        if (event->type() == QEvent::MouseButtonPress)
            m_panel3Pressed = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        // A click counts only if the left button was pressed on the panel and released inside it.
        // std::exchange clears the press flag whatever the outcome.
        if (event->type() == QEvent::MouseButtonRelease && std::exchange(m_panel3Pressed, false) &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            Panel3->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
            Panel3Click();
    }
    return QWidget::eventFilter(watched, event);
}

void TScratchPad::reloadUsers() {
    // Set while the list is refilled, so the index changes from clear and addItem do not overwrite
    // the focused record's AssignedTo; the old value comes back on return.
    QScopedValueRollback<bool> filling(m_filling, true);
    AssignedTo->clear();
    try {
        const records::Choices users = records::userChoices(m_dm.EDBDatabase1);
        for (int i = 0; i < users.ids.size(); ++i)
            AssignedTo->addItem(users.names.at(i), users.ids.at(i));
    } catch (const engine::EngineError& e) {
        showError(e, this);
    }
    const ScratchNodeData* d = CurrentData();
    // Selects the focused record's user again, or no entry when nothing is focused or the id is
    // not listed.
    AssignedTo->setCurrentIndex(d ? AssignedTo->findData(qint64(d->AssignedTo)) : -1);
}

void TScratchPad::reloadTemplates(const QString& select) {
    // A null argument keeps the current selection. After a save, reloadTemplates(name) selects the
    // new name. A title not found selects row 0; if several rows match, the last one wins.
    const QString keep = select.isNull() ? currentTemplate() : select;
    try {
        m_dm.RunQuery(QStringLiteral("SELECT Title FROM Templates ORDER BY Title"));
        TemplateRows->reload(m_dm.EQuery);
        m_dm.EQuery.close();
    } catch (const engine::EngineError& e) {
        // After a failed query the list is empty.
        TemplateRows->clear();
        showError(e, this);
    }
    int row = 0;
    for (int r = 0; r < TemplateRows->rowCount(); ++r)
        if (TemplateRows->value(r, QStringLiteral("Title")).toString() == keep)
            row = r;
    if (TemplateRows->rowCount() > 0)
        JvDBUltimGrid1->setCurrentIndex(TemplateRows->index(row, 0));
}

QString TScratchPad::currentTemplate() const {
    const QModelIndex index = JvDBUltimGrid1->currentIndex();
    // Returns a null string when no row is current; callers test this with isNull.
    if (!index.isValid())
        return {};
    return TemplateRows->value(index.row(), QStringLiteral("Title")).toString();
}

// ---- the tree ----

void TScratchPad::removeAllNodes() {
    // The focus moves to NoNode before the store is emptied, so it never names a node the store no
    // longer holds.
    ScratchTree->setFocusedNode(NoNode);
    ScratchStore->clear();
    keepNoNodeFocused();
}

// A tree rebuilt from nothing would focus its first node when it gets the keyboard focus; the
// plan's nodes are focused only by the user.
void TScratchPad::keepNoNodeFocused() {
    ScratchTree->setCurrentIndex(QModelIndex());
}

void TScratchPad::loadPlan(const QByteArray& data) {
    // The tree is emptied first, whatever the data turn out to hold.
    removeAllNodes();
    std::vector<TemplateNode> roots;
    // A non-empty string is an error message; on one, the tree stays empty.
    const QString error = ReadTemplateData(data, roots);
    if (!error.isEmpty()) {
        Dialogs::message(error, MsgKind::Error, this);
        return;
    }
    LoadScratchTree(*ScratchStore, roots);
    keepNoNodeFocused();
}

QVariant TScratchPad::ScratchTreeGetText(NodeId node, int column, int role) const {
    // Only column 0 has content.
    if (column != 0 || !ScratchStore->isValid(node))
        return {};
    const ScratchNodeData& r = ScratchStore->record(node);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return r.Title;
    case Qt::AccessibleDescriptionRole:
        return r.isProject() ? QStringLiteral("Project") : QStringLiteral("Task");
    default:
        return {};
    }
}

ScratchNodeData* TScratchPad::CurrentData() {
    // CurrentNode may name a node that has since been removed, so validity is checked on each
    // call.
    if (CurrentNode == NoNode || !ScratchStore->isValid(CurrentNode))
        return nullptr;
    return &ScratchStore->record(CurrentNode);
}

void TScratchPad::ScratchTreeFocusChanged(NodeId node, int) {
    CurrentNode = ScratchStore->isValid(node) ? node : NoNode;
    const ScratchNodeData* d = CurrentData();
    if (!d) {
        showNoNode();
        PredPanel->DrawPreds();
        return;
    }
    layoutPanel(d->isProject());
    {
        // Setting the widgets fires their change signals; m_filling keeps those from writing back
        // into the record.
        QScopedValueRollback<bool> filling(m_filling, true);
        Title->setText(d->Title);
        AssignedTo->setCurrentIndex(-1);
        AssignedTo->setCurrentIndex(AssignedTo->findData(qint64(d->AssignedTo)));
        StartDate->setDateTime(d->StartDate);
        Due->setDateTime(d->Due);
        EstComplDate->setDateTime(d->EstComplDate);
        Priority->setValue(d->Priority);
        Description->setPlainText(d->Description);
    }
    TaskPanel->setEnabled(true);
    PredPanel->DrawPreds();
}

// With no node focused the panel belongs to no record: it shows nothing and takes no input.
void TScratchPad::showNoNode() {
    QScopedValueRollback<bool> filling(m_filling, true);
    TaskPanel->setEnabled(false);
    Title->clear();
    AssignedTo->setCurrentIndex(-1);
    // With no node focused, Priority shows its minimum, 1.
    Priority->setValue(Priority->minimum());
    StartDate->clear();
    EstComplDate->clear();
    Due->clear();
    Description->clear();
}

void TScratchPad::layoutPanel(bool project) {
    // Captions and accessible names change with the node's kind.
    setCaption(lblTitle, project ? QStringLiteral("Project") : QStringLiteral("Task"));
    setCaption(lblUser, project ? QStringLiteral("Owner") : QStringLiteral("Assigned To"));
    lblPriority->setVisible(!project);
    Priority->setVisible(!project);
    lblStartDate->setVisible(project);
    StartDate->setVisible(project);
    lblDescription->setVisible(!project);
    Description->setVisible(!project);
}

void TScratchPad::focusTitle() {
    Title->setFocus(Qt::OtherFocusReason);
    Title->selectAll();
}

void TScratchPad::Insert1Click() {
    const NodeId focused = CurrentNode;
    NodeId node;
    // Under a focused project, the new task becomes its child and the project is expanded. Under a
    // focused task, it goes below that task. With no focus, it goes at the top level.
    if (focused != NoNode && ScratchStore->record(focused).isProject()) {
        node = ScratchStore->addChild(focused);
        ScratchStore->setExpanded(focused, true);
    } else if (focused != NoNode) {
        node = ScratchStore->insertNode(focused, DropPosition::Below);
    } else {
        node = ScratchStore->addChild(NoNode);
    }
    // The whole record is replaced, so the node starts from newNode's defaults.
    ScratchStore->record(node) = newNode(1, QStringLiteral("New Task"));
    ScratchTree->setFocusedNode(node, 0);
    // Title sits on the Details tab, which must be current for the field to take focus.
    if (PageControl1->currentIndex() != 0)
        PageControl1->setCurrentIndex(0);
    focusTitle();
}

void TScratchPad::InsertProject1Click() {
    const NodeId focused = CurrentNode;
    // A project can go only under a project or at the top level; with a task focused, nothing
    // happens. ScratchpadMenuPopup disables the command in that case.
    if (focused != NoNode && !ScratchStore->record(focused).isProject())
        return;
    const NodeId node = ScratchStore->addChild(focused);
    if (focused != NoNode)
        ScratchStore->setExpanded(focused, true);
    ScratchStore->record(node) = newNode(-1, QStringLiteral("New Project"));
    ScratchTree->setFocusedNode(node, 0);
    focusTitle();
}

void TScratchPad::Delete1Click() {
    const NodeId node = CurrentNode;
    if (node == NoNode)
        return;
    // The focus is cleared before the node is removed.
    ScratchTree->setFocusedNode(NoNode);
    RemoveScratchNode(*ScratchStore, node);
}

void TScratchPad::ExpandAll1Click() {
    ScratchStore->expandAll(CurrentNode);
}

void TScratchPad::ScratchpadMenuPopup() {
    const ScratchNodeData* d = CurrentData();
    InsertProject1->setEnabled(!d || d->isProject());
    Delete1->setEnabled(d != nullptr);
}

bool TScratchPad::ScratchTreeDragAllowed(NodeId node) const {
    // The first node is never dragged.
    return node != ScratchStore->firstNode();
}

bool TScratchPad::ScratchTreeDragOver(NodeId node, NodeId target, DropPosition) const {
    // The target must exist and must not be the node itself or lie inside the node's branch, so a
    // drop can never put a node under itself.
    return target != NoNode && node != ScratchStore->firstNode() && target != node &&
           !ScratchStore->isAncestor(node, target);
}

void TScratchPad::ScratchTreeDragDrop(NodeId node, NodeId target, DropPosition where) {
    // Above keeps its meaning. On or Below a project makes the node the project's first child; if
    // it already is, nothing moves. On or Below a task puts the node below that task.
    if (where == DropPosition::Above) {
        ScratchStore->moveNode(node, target, DropPosition::Above);
    } else if (ScratchStore->record(target).isProject()) {
        // On or below a project: its first child, in sight.
        const NodeId first = ScratchStore->childAt(target, 0);
        if (first == NoNode)
            ScratchStore->moveNode(node, target, DropPosition::On);
        else if (first != node)
            ScratchStore->moveNode(node, first, DropPosition::Above);
        ScratchStore->setExpanded(target, true);
    } else {
        ScratchStore->moveNode(node, target, DropPosition::Below);
    }
}

// ---- the details panel: each change goes into the focused node's record at once ----

void TScratchPad::TitleChange(const QString& text) {
    // While m_filling is set, or with no node focused, the change is not stored.
    ScratchNodeData* d = m_filling ? nullptr : CurrentData();
    if (!d)
        return;
    d->Title = text;
    // Lets the tree repaint the new title.
    ScratchStore->nodeChanged(CurrentNode);
}

void TScratchPad::AssignedToChange(int index) {
    ScratchNodeData* d = m_filling ? nullptr : CurrentData();
    // Index -1 comes from clearing or deselecting and is not stored.
    if (!d || index < 0)
        return;
    // The item data holds a 64-bit id, which the record keeps as qint32.
    d->AssignedTo = qint32(AssignedTo->itemData(index).toLongLong());
}

void TScratchPad::PriorityChange(int value) {
    if (ScratchNodeData* d = m_filling ? nullptr : CurrentData())
        d->Priority = qint16(value);
}

void TScratchPad::StartDateChange(double date) {
    if (ScratchNodeData* d = m_filling ? nullptr : CurrentData())
        d->StartDate = date;
}

void TScratchPad::EstComplDateChange(double date) {
    if (ScratchNodeData* d = m_filling ? nullptr : CurrentData())
        d->EstComplDate = date;
}

void TScratchPad::DueChange(double date) {
    if (ScratchNodeData* d = m_filling ? nullptr : CurrentData())
        d->Due = date;
}

void TScratchPad::DescriptionChange() {
    if (ScratchNodeData* d = m_filling ? nullptr : CurrentData())
        d->Description = Description->toPlainText();
}

// ---- the button bar ----

void TScratchPad::Button4Click() {
    removeAllNodes();
}

void TScratchPad::Button1Click() {
    close();
}

void TScratchPad::Button2Click() {
    QString error;
    bool refused = false;
    {
        // A large plan takes seconds: every row runs the record rules and writes its journal row.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The guard restores the cursor even when CreateNewProject throws, and the block ends
        // before any message, so the message never appears under a wait cursor.
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        try {
            CreateNewProject(m_dm, *ScratchStore);
        } catch (const engine::EngineError& e) {
            error = e.message();
            refused = Rights::isRefusal(e);
        }
    }
    if (!error.isEmpty())
        Dialogs::message(error, refused ? MsgKind::Warning : MsgKind::Error, this);
}

void TScratchPad::Button3Click() {
    const NodeId first = ScratchStore->firstNode();
    if (first == NoNode) {
        Dialogs::message(QStringLiteral("Nothing to Save."), MsgKind::Information, this);
        return;
    }
    const QString firstTitle = ScratchStore->record(first).Title;
    // Dismissing the prompt keeps the name it was opened with.
    const QString name = Dialogs::prompt(QStringLiteral("Enter template name"),
                                         QStringLiteral("Enter a name for this template"), firstTitle, this)
                             .value_or(firstTitle);
    try {
        // If the name is taken, replacing needs a Yes; Cancel returns without reloading the list.
        if (TemplateExists(m_dm, name) &&
            Dialogs::ask(QStringLiteral("Replace Existing Template \"%1\"?").arg(name),
                         {Button::Yes, Button::Cancel}, MsgKind::Confirmation, this) != Button::Yes)
            return;
        // Tasks are numbered before the tree is converted.
        NumberScratchTasks(*ScratchStore);
        // Stores the first row's height with the template. Before layout that height is 0, and
        // TemplateRowHeight is written instead.
        const int rowHeight = ScratchTree->visualRect(ScratchStore->indexOf(first)).height();
        StoreTemplate(m_dm, name,
                      WriteTemplateData(ScratchToTemplate(*ScratchStore),
                                        rowHeight > 0 ? quint32(rowHeight) : TemplateRowHeight));
    } catch (const engine::EngineError& e) {
        showError(e, this);
    }
    // Runs after an error too, and selects the name if the list has it.
    reloadTemplates(name);
}

void TScratchPad::Panel3Click() {
    QFile file(treeFilePath());
    // The message gives the path with native separators and the reason the open failed.
    if (!file.open(QIODevice::ReadOnly)) {
        Dialogs::message(QStringLiteral("Cannot open file \"%1\". %2")
                             .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()),
                         MsgKind::Error, this);
        return;
    }
    loadPlan(file.readAll());
}

// ---- templates ----

void TScratchPad::TemplateMenuPopup() {
    // An empty title still counts as a row; only a null string means none is selected.
    const bool row = !currentTemplate().isNull();
    Delete2->setEnabled(row);
    Rename1->setEnabled(row);
}

void TScratchPad::LoadTemplateClick() {
    const QString title = currentTemplate();
    // Nothing happens when no template row is current.
    if (title.isNull())
        return;
    std::optional<QByteArray> data;
    try {
        data = LoadTemplateData(m_dm, title);
    } catch (const engine::EngineError& e) {
        showError(e, this);
        return;
    }
    if (!data) { // removed by someone else meanwhile
        reloadTemplates();
        return;
    }
    loadPlan(*data);
}

void TScratchPad::Delete2Click() {
    const QString title = currentTemplate();
    if (title.isNull())
        return;
    // Only Yes deletes.
    if (Dialogs::ask(QStringLiteral("Are you sure you want to delete the template ") + title +
                         QLatin1Char('?'),
                     {Button::Yes, Button::Cancel}, MsgKind::Confirmation, this) != Button::Yes)
        return;
    try {
        DeleteTemplate(m_dm, title);
    } catch (const engine::EngineError& e) {
        showError(e, this);
    }
    // Reloads after a failure too, so the list shows what the database holds.
    reloadTemplates();
}

void TScratchPad::Rename1Click() {
    const QString title = currentTemplate();
    if (title.isNull())
        return;
    const std::optional<QString> answer = Dialogs::prompt(
        QStringLiteral("Rename Template"), QStringLiteral("Enter a new name for this template"), title, this);
    // Nothing happens if the prompt is dismissed, or the answer is empty or unchanged.
    if (!answer || answer->isEmpty() || *answer == title)
        return;
    try {
        // An existing name is refused with a warning, and the old title stays selected.
        if (TemplateExists(m_dm, *answer)) {
            Dialogs::message(QStringLiteral("There is a template named \"%1\" already.").arg(*answer),
                             MsgKind::Warning, this);
            return;
        }
        RenameTemplate(m_dm, title, *answer);
    } catch (const engine::EngineError& e) {
        showError(e, this);
        // After an error, the old title is selected again.
        reloadTemplates(title);
        return;
    }
    // Selects the template under its new name.
    reloadTemplates(*answer);
}
