/*
 * Implements the projects window: a tree of projects filtered by status on the left, and on the
 * right a page of fields bound to the EProjects dataset plus a history tab, with pop-up editors on
 * the tree's status, owner and date cells. Focus drives the data: leaving a node posts any pending
 * edit through the host, and landing on one locates the dataset on that project's ID and refreshes
 * both sets of field links. Inserts, deletes, moves to root and drag moves change the table first
 * and then mirror the change in ProjectStore and m_nodeById. Posting, cancelling, keys and
 * messages all go through ProjectFormHost. The last methods let the data side report a cancelled
 * insert, a stored project or the history comment's state.
 */
#include "frmProjects/frmProjects.h"

#include "dm/AppContext.h"

#include "controls/CellEditors.h"
#include "controls/CheckComboBox.h"
#include "controls/DateEdit.h"
#include "controls/Dialogs.h"
#include "controls/FieldLink.h"
#include "dm/ProjectCommands.h"
#include "dm/Rights.h"
#include "dm/TreePlaces.h"
#include "dm/dm.h"
#include "engine/DateTimeNumber.h"
#include "engine/EngineError.h"
#include "frmProjects/ProjectFormHost.h"
#include "records/Journal.h"
#include "records/Users.h"
#include "widgets/RowsModel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScopeGuard>
#include <QSet>
#include <QSplitter>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

using controls::DropPosition;
using controls::NodeId;
using controls::NoNode;
using namespace panel;

// The dialog has no Qt parent; showEvent makes the host's window its transient parent instead.
// buildLayout must run before bindControls, which binds the widgets it creates, and the lookups
// wait for the first show.
TProjectForm::TProjectForm(AppContext& app, ProjectFormHost* host)
    : QDialog(nullptr), m_dm(app.data()), m_host(host) {
    setObjectName(QStringLiteral("ProjectForm"));
    setWindowTitle(QStringLiteral("Projects"));
    setWindowModality(Qt::ApplicationModal);
    setSizeGripEnabled(true);
    buildLayout();
    bindControls();
    resize(760, 480);
    // Create: "Incomplete" and "Complete" checked, for this run only.
    StatusSelection->setChecked(0, true);
    StatusSelection->setChecked(1, true);
}

TProjectForm::~TProjectForm() {
    // Hiding the window on its way out must not rebuild a tree whose parts are going.
    StatusSelection->disconnect(this);
}

void TProjectForm::buildLayout() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 0, 4, 4);
    buildEditMenu(outer);
    outer->addLayout(buildStatusRow());
    // The tree is made before the popup menu, the splitter and the cell editors, because each of
    // them attaches to ProjectTree.
    buildProjectTree();
    buildPopupMenu();

    Splitter = new QSplitter(Qt::Horizontal);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->addWidget(ProjectTree);
    ProjectTabs = new QTabWidget;
    ProjectTabs->setObjectName(QStringLiteral("ProjectTabs"));
    ProjectTabs->addTab(buildInfoPage(), QStringLiteral("Project Info"));
    // The callback shows the chosen history row's field changes in History.changes.
    ProjectTabs->addTab(History.build(this, QStringLiteral("HistoryPage"), QStringLiteral("HistoryGrid"),
                                      QStringLiteral("HistoryChanges"),
                                      [this](int row) { History.changes->setText(History.showFields(row)); }),
                        QStringLiteral("History"));
    Splitter->addWidget(ProjectTabs);
    // Extra width goes to the tree, and the tabs keep their size, starting at 204 pixels beside
    // the tree's 540.
    Splitter->setStretchFactor(0, 1);
    Splitter->setStretchFactor(1, 0);
    Splitter->setSizes({540, 204});
    outer->addWidget(Splitter, 1);
    buildGridEditors();
}

QAction* TProjectForm::addCommand(QMenu* menu, const QString& text, const char* name,
                                  const QKeySequence& keys, void (TProjectForm::*slot)()) {
    QAction* a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    // An empty sequence leaves the action without a shortcut. A shortcut that is set fires only
    // while focus is inside a widget the action was added to.
    if (!keys.isEmpty()) {
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    connect(a, &QAction::triggered, this, slot);
    return a;
}

void TProjectForm::buildEditMenu(QVBoxLayout* outer) {
    auto* bar = new QMenuBar;
    Edit1 = bar->addMenu(QStringLiteral("&Edit"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    outer->setMenuBar(bar);
    AddProject1 = addCommand(Edit1, QStringLiteral("&Add Project"), "AddProject1",
                             QKeySequence(Qt::Key_Insert), &TProjectForm::AddProject1Click);
    DeleteProject1 = addCommand(Edit1, QStringLiteral("Delete Project"), "DeleteProject1",
                                QKeySequence(Qt::SHIFT | Qt::Key_Delete), &TProjectForm::DeleteProject1Click);
    // The actions are added to the dialog as well, so Insert and Shift+Delete work wherever focus
    // is in this window, not only from the open menu.
    addActions({AddProject1, DeleteProject1});
}

QHBoxLayout* TProjectForm::buildStatusRow() {
    auto* top = new QHBoxLayout;
    auto* statusLabel = new QLabel(QStringLiteral("Status"));
    StatusSelection = new controls::CheckComboBox;
    StatusSelection->setObjectName(QStringLiteral("StatusSelection"));
    StatusSelection->setAccessibleName(QStringLiteral("Status"));
    StatusSelection->setItems({QStringLiteral("Incomplete"), QStringLiteral("Complete"), QStringLiteral("On Hold")});
    StatusSelection->setMinimumWidth(180);
    statusLabel->setBuddy(StatusSelection);
    connect(StatusSelection, &controls::CheckComboBox::closed, this, &TProjectForm::StatusSelectionExit);
    top->addWidget(statusLabel);
    top->addWidget(StatusSelection);
    top->addStretch(1);
    return top;
}

void TProjectForm::buildProjectTree() {
    ProjectStore = new ProjectTreeStore(6, this);
    ProjectStore->setHeaders({QStringLiteral("Project Title"), QStringLiteral("Status"), QStringLiteral("Owner"),
                              QStringLiteral("Start Date"), QStringLiteral("Due Date"),
                              QStringLiteral("Date Complete")});
    ProjectStore->cellData = [this](NodeId node, int column, int role) {
        return ProjectTreeGetText(node, column, role);
    };
    ProjectTree = new controls::TreeGrid(ProjectStore);
    ProjectTree->setObjectName(QStringLiteral("ProjectTree"));
    ProjectTree->setAccessibleName(QStringLiteral("Projects"));
    ProjectTree->drawCell = [this](QPainter& p, const controls::CellPaint& cell) {
        const bool focused = cell.focusedCell;
        p.fillRect(cell.contentRect, cell.palette.color(focused ? QPalette::Highlight : QPalette::Base));
        p.setPen(cell.palette.color(focused ? QPalette::HighlightedText : QPalette::Text));
        p.setFont(cell.font);
        p.drawText(cell.contentRect.adjusted(cell.margin, 0, -1, 0),
                   Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   ProjectTreeGetText(cell.node, cell.column, Qt::DisplayRole).toString());
    };
    ProjectTree->searchMatches = [this](NodeId node, const QString& typed) {
        return ProjectTreeIncrementalSearch(node, typed);
    };
    ProjectTree->setDragEnabled(true);
    ProjectTree->dragAllowed = [this](NodeId node) { return ProjectTreeDragAllowed(node); };
    ProjectTree->dragOver = [this](NodeId node, NodeId target, DropPosition where) {
        return ProjectTreeDragOver(node, target, where);
    };
    ProjectTree->dragDrop = [this](NodeId node, NodeId target, DropPosition where) {
        ProjectTreeDragDrop(node, target, where);
    };
    connect(ProjectTree, &controls::TreeGrid::focusChanged, this, &TProjectForm::ProjectTreeFocusChanged);
    connect(ProjectTree, &controls::TreeGrid::focusChanging, this, &TProjectForm::ProjectTreeFocusChanging);
    int column = 0;
    for (int width : {220, 80, 110, 85, 85, 95})
        ProjectTree->header()->resizeSection(column++, width);
}

void TProjectForm::buildPopupMenu() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    InsertSibling1 = addCommand(PopupMenu1, QStringLiteral("Insert Sibling"), "InsertSibling1",
                                QKeySequence(), &TProjectForm::AddProject1Click);
    InsertSibling1->setShortcut(QKeySequence(Qt::Key_Insert)); // shown only; the Edit menu's key runs it
    InsertChild1 = addCommand(PopupMenu1, QStringLiteral("Insert Child"), "InsertChild1",
                              QKeySequence(Qt::SHIFT | Qt::Key_Insert), &TProjectForm::InsertChild1Click);
    PopupMenu1->addSeparator();
    MovetoRootLevel1 = addCommand(PopupMenu1, QStringLiteral("Move to Root Level"), "MovetoRootLevel1",
                                  QKeySequence(), &TProjectForm::MovetoRootLevel1Click);
    FullExpand1 = addCommand(PopupMenu1, QStringLiteral("Full Expand"), "FullExpand1", QKeySequence(),
                             &TProjectForm::FullExpand1Click);
    PopupMenu1->addSeparator();
    Delete1 = addCommand(PopupMenu1, QStringLiteral("Delete"), "Delete1", QKeySequence(),
                         &TProjectForm::DeleteProject1Click);
    Delete1->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Delete)); // shown only, as above
    PopupMenu1->addSeparator();
    CopyProjecttoProjectScratchPad1 = PopupMenu1->addAction(QStringLiteral("Copy Project to Project ScratchPad"));
    CopyProjecttoProjectScratchPad1->setObjectName(QStringLiteral("CopyProjecttoProjectScratchPad1"));
    connect(CopyProjecttoProjectScratchPad1, &QAction::triggered, this, [this] {
        engine::TableDataset& projects = m_dm.EProjects;
        // A pending edit is stored first, so the copied project is what the page shows. With no
        // current record nothing is copied.
        if (!m_host->postOrReport(projects) || !projects.hasRecord())
            return;
        // The scratchpad checks the user's right to maintain projects itself, as it runs.
        m_host->copyProjectToScratchpad(projects.fieldByName(QStringLiteral("ID")).asInteger());
    });
    // Only Insert Child is added to the window, so Shift+Insert works from the keyboard; Insert
    // Sibling and Delete rely on the Edit menu's actions for their keys.
    addAction(InsertChild1);
    ProjectTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ProjectTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // Right-click selects, as a left click does.
        const QModelIndex index = ProjectTree->indexAt(pos);
        // A click outside any cell opens the menu for the current node. A focus move that is
        // refused because a post failed shows no menu.
        if (index.isValid() && !ProjectTree->moveFocusTo(ProjectStore->nodeOf(index), index.column()))
            return;
        // Items are enabled for the node now focused before the menu appears.
        PopupMenu1Popup();
        PopupMenu1->popup(ProjectTree->viewport()->mapToGlobal(pos));
    });
}

QWidget* TProjectForm::buildInfoPage() {
    auto* page = named(new QWidget, QStringLiteral("ProjectInfo"));
    auto* grid = new QGridLayout(page);
    Title = named(new QLineEdit, QStringLiteral("Title"));
    Status = named(new QComboBox, QStringLiteral("Status"));
    AssignedTo = named(new QComboBox, QStringLiteral("AssignedTo"));
    StartDate = named(new controls::DateEdit, QStringLiteral("StartDate"));
    DueDate = named(new controls::DateEdit, QStringLiteral("DueDate"));
    DateComplete = named(new controls::DateEdit, QStringLiteral("DateComplete"));
    DateComplete->editor()->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    IDLabel = named(new QLabel, QStringLiteral("IDLabel"), QStringLiteral("Project ID"));
    IDLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    int row = 0;
    grid->addWidget(caption(QStringLiteral("Title"), Title), row++, 0, 1, 2);
    grid->addWidget(Title, row++, 0, 1, 2);
    grid->addWidget(caption(QStringLiteral("Status"), Status), row, 0);
    grid->addWidget(Status, row++, 1);
    grid->addWidget(caption(QStringLiteral("Owner"), AssignedTo), row, 0);
    grid->addWidget(AssignedTo, row++, 1);
    for (auto [text, edit] : {std::pair{QStringLiteral("Start Date"), StartDate},
                              std::pair{QStringLiteral("Due Date"), DueDate},
                              std::pair{QStringLiteral("Date Complete"), DateComplete}}) {
        grid->addWidget(caption(text, edit), row, 0);
        grid->addWidget(edit, row++, 1);
    }
    grid->addWidget(IDLabel, row++, 0, 1, 2);
    grid->setRowStretch(row++, 1);

    Post = navigatorButton(QStringLiteral("Post"), QStringLiteral("Post"), QStringLiteral("Save Changes (<Enter>)"),
                           QStyle::SP_DialogApplyButton);
    Cancel = navigatorButton(QStringLiteral("Cancel"), QStringLiteral("Cancel"),
                             QStringLiteral("Cancel Changes (<Esc>)"), QStyle::SP_DialogCancelButton);
    HistoryComment = named(new QLineEdit, QStringLiteral("HistoryComment"), QStringLiteral("History Comment"));
    HistoryComment->setPlaceholderText(QStringLiteral("History Comment"));
    HistoryComment->setToolTip(QStringLiteral("History Comment"));
    // The comment box takes no more characters than the activity table's Comment field holds. It
    // stays disabled until setHistoryComment enables it.
    HistoryComment->setMaxLength(m_dm.EProjectActivity.fieldByName(QStringLiteral("Comment")).size());
    HistoryComment->setEnabled(false);
    auto* strip = new QHBoxLayout;
    strip->addWidget(Post);
    strip->addWidget(Cancel);
    strip->addWidget(HistoryComment, 1);
    grid->addLayout(strip, row++, 0, 1, 2);
    // Post and Cancel are re-enabled or disabled from the dataset's editing state after either
    // outcome.
    connect(Post, &QToolButton::clicked, this, [this] {
        m_host->postOrReport(m_dm.EProjects);
        updateNavigator();
    });
    connect(Cancel, &QToolButton::clicked, this, [this] {
        m_host->cancelOrReport(m_dm.EProjects);
        updateNavigator();
    });
    return page;
}

void TProjectForm::buildGridEditors() {
    GridStatus = named(new QComboBox, QStringLiteral("GridStatus"), QStringLiteral("Status"));
    GridOwner = named(new QComboBox, QStringLiteral("GridOwner"), QStringLiteral("Owner"));
    GridStartDate = named(new controls::DateEdit, QStringLiteral("GridStartDate"));
    GridStartDate->setAccessibleName(QStringLiteral("Start Date"));
    GridDueDate = named(new controls::DateEdit, QStringLiteral("GridDueDate"));
    GridDueDate->setAccessibleName(QStringLiteral("Due Date"));
    GridDateComplete = named(new controls::DateEdit, QStringLiteral("GridDateComplete"));
    GridDateComplete->setAccessibleName(QStringLiteral("Date Complete"));
    m_cellEditors = new controls::CellEditors(ProjectTree);
    m_cellEditors->add(PColStatus, GridStatus);
    m_cellEditors->add(PColOwner, GridOwner);
    m_cellEditors->add(PColStartDate, GridStartDate);
    m_cellEditors->add(PColDueDate, GridDueDate);
    m_cellEditors->add(PColDateComplete, GridDateComplete);
    // No cell editor opens while a new project is being inserted; that row is edited on the Info
    // page, where startInsert puts the focus.
    m_cellEditors->canOpen = [this](NodeId, int) {
        return m_dm.EProjects.state() != engine::DatasetState::Insert;
    };
    // Before an editor shows, its own link reloads the current field value. An editor without a
    // link is left as it is.
    m_cellEditors->fill = [this](int, QWidget* editor) {
        if (controls::FieldLink* link = m_gridLinks ? m_gridLinks->find(editor) : nullptr)
            link->refresh();
    };
    m_cellEditors->dialogKey = [this](int key) { return DialogKey(key); };
}

void TProjectForm::bindControls() {
    m_links = std::make_unique<controls::FieldLinks>();
    m_gridLinks = std::make_unique<controls::FieldLinks>();
    engine::TableDataset& projects = m_dm.EProjects;
    // Binds one widget to a field of EProjects in links. A failed write becomes an error message,
    // and a successful write refreshes the other set and the Post and Cancel buttons.
    auto bind = [&](controls::FieldLinks& links, controls::FieldLinks& others, const char* field, QWidget* w) {
        controls::FieldLink& link = links.add(projects, QString::fromLatin1(field), w);
        connect(&link, &controls::FieldLink::writeFailed, this, [this](const QString& text) { message(text); });
        // The page and the cell show the same field.
        connect(&link, &controls::FieldLink::written, this, [this, &others] {
            others.refreshAll();
            updateNavigator();
        });
    };
    // Title has only a page editor; the other five page fields also have a cell editor bound to
    // the same field.
    bind(*m_links, *m_gridLinks, "Title", Title);
    bind(*m_links, *m_gridLinks, "Status", Status);
    bind(*m_links, *m_gridLinks, "AssignedTo", AssignedTo);
    bind(*m_links, *m_gridLinks, "StartDate", StartDate);
    bind(*m_links, *m_gridLinks, "DueDate", DueDate);
    bind(*m_links, *m_gridLinks, "DateComplete", DateComplete);
    bind(*m_gridLinks, *m_links, "Status", GridStatus);
    bind(*m_gridLinks, *m_links, "AssignedTo", GridOwner);
    bind(*m_gridLinks, *m_links, "StartDate", GridStartDate);
    bind(*m_gridLinks, *m_links, "DueDate", GridDueDate);
    bind(*m_gridLinks, *m_links, "DateComplete", GridDateComplete);
}

void TProjectForm::loadChoices() {
    const records::Choices statuses = records::statusChoices(m_dm.EDBDatabase1);
    // A project may have no owner.
    const records::Choices users = records::userChoices(m_dm.EDBDatabase1);
    // Owner lists gain a leading empty entry with id -1, the value SynchProjectNode gives a null
    // AssignedTo. For example, users 3 and 7 become ids -1, 3 and 7, with an empty first name.
    const QList<qint64> ids = QList<qint64>{-1} + users.ids;
    const QStringList names = QStringList{QString()} + users.names;
    // The page combos and the cell combos get the same lookups.
    for (controls::FieldLinks* links : {m_links.get(), m_gridLinks.get()}) {
        links->find(QStringLiteral("Status"))->setLookup(statuses.ids, statuses.names);
        links->find(QStringLiteral("AssignedTo"))->setLookup(ids, names);
    }
}

// ---- the tree ----

void TProjectForm::showEvent(QShowEvent* event) {
    // Placed over the main window and kept in front of it, as its child would be.
    QWindow* front = m_host->transientParentWindow();
    if (windowHandle() && front)
        windowHandle()->setTransientParent(front);
    QDialog::showEvent(event);
    // A spontaneous show, such as restoring a minimised window, leaves the tree and focus as they
    // were; other shows rebuild from the database.
    if (!event->spontaneous())
        FormShow();
}

QString TProjectForm::QueryText(const QList<int>& checkedItems) const {
    QString sql = ProjectNodeColumns() + QStringLiteral(", StatusDescs WHERE Projects.Status = StatusDescs.StatusCode");
    if (!checkedItems.isEmpty()) {
        QStringList codes;
        // Checked item positions map to status codes one higher. With "Incomplete" and "Complete"
        // checked (items 0 and 1) the query gets "Projects.Status IN (1,2)". With nothing checked
        // no status condition is added.
        for (int item : checkedItems)
            codes << QString::number(item + 1);
        sql += QStringLiteral(" AND Projects.Status IN (") + codes.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    return sql + QStringLiteral(" ORDER BY ") + m_dm.EDBDatabase1.textOrder(QStringLiteral("Projects.Title"));
}

void TProjectForm::FormShow() {
    // Lookups are reloaded on each rebuild, so new users and statuses appear.
    loadChoices();
    const QList<int> checked = StatusSelection->checkedItems();
    // This is remembered so that StatusSelectionExit can skip a rebuild when the selection has not
    // changed.
    m_builtWith = checked;
    engine::Database& db = m_dm.EDBDatabase1;
    std::vector<ProjectNodeData> rows;
    try {
        // A failing query is reported, and the tree is built from whatever rows were collected.
        db.select(QueryText(checked), {}, [&](const QSqlQuery& q) { rows.push_back(ProjectNodeFrom(q)); });
    } catch (const engine::EngineError& e) {
        message(e.message());
    }
    // An ancestor is mostly a later row of the list (titles decide the order), read already; one
    // whose status is not chosen is read on its own. Reading each one again costs a statement per
    // project that sorts before its parent, the bulk of a large build.
    QHash<qint64, size_t> rowOf;
    rowOf.reserve(qsizetype(rows.size()));
    // A repeated id keeps its last row here.
    for (size_t i = 0; i < rows.size(); ++i)
        rowOf.insert(rows[i].ID, i);
    auto ancestorRow = [&](qint64 id, ProjectNodeData* out) {
        if (const auto it = rowOf.constFind(id); it != rowOf.cend()) {
            *out = rows[*it];
            return true;
        }
        bool found = false;
        try {
            db.select(ProjectNodeColumns() + QStringLiteral(" WHERE Projects.ID = ?"), {id},
                      [&](const QSqlQuery& q) {
                          *out = ProjectNodeFrom(q);
                          found = true;
                      });
        } catch (const engine::EngineError& e) {
            message(e.message());
        }
        return found;
    };

    // Cell editors are hidden and the insert anchor dropped before the store is cleared, because
    // both refer to nodes that are about to go.
    m_cellEditors->hideAll();
    m_nodeById.clear();
    NodeBeforeInsert = NoNode;
    ProjectStore->beginUpdate();
    ProjectStore->clear();
    ProjectStore->reserve(int(rows.size()));
    m_nodeById.reserve(qsizetype(rows.size()));
    BuildProjectTree(*ProjectStore, rows, ancestorRow, m_nodeById);
    ProjectStore->endUpdate();
    const NodeId first = ProjectStore->firstNode();
    focusNode(first);
    // The record may be the one focused before, which moves nothing; the lookups are new anyway.
    recordChanged();
}

// The map can hold stale entries, so a node is returned only if it still exists and still carries
// that id; otherwise the result is NoNode.
NodeId TProjectForm::FindInProjectTree(qint64 id) const {
    const NodeId node = m_nodeById.value(id, NoNode);
    return node != NoNode && ProjectStore->isValid(node) && ProjectStore->record(node).ID == id ? node : NoNode;
}

QVariant TProjectForm::ProjectTreeGetText(NodeId node, int column, int role) const {
    // Only display text is provided. drawCell paints the same text, and the dates go through
    // records::ShortDateText.
    if (role != Qt::DisplayRole)
        return {};
    const ProjectNodeData& d = ProjectStore->record(node);
    switch (column) {
    case PColTitle:
        return d.Title;
    case PColStatus:
        return records::StatusWord(d.Status);
    case PColOwner:
        return d.OwnerName;
    case PColStartDate:
        return records::ShortDateText(d.StartDate);
    case PColDueDate:
        return records::ShortDateText(d.DueDate);
    case PColDateComplete:
        return records::ShortDateText(d.DateComplete);
    default:
        return {};
    }
}

bool TProjectForm::ProjectTreeIncrementalSearch(NodeId node, const QString& typed) const {
    const QString& title = ProjectStore->record(node).Title;
    const qsizetype n = std::min(title.size(), typed.size());
    // Only the shorter length is compared. Title "Alpha" matches typed "alp" and also "alphabet"
    // (its first five letters), and an empty title matches any text.
    return title.left(n).compare(typed.left(n), Qt::CaseInsensitive) == 0;
}

bool TProjectForm::onRecord(qint64 id) const {
    // The result is false during an insert even if the id matches, since the dataset then holds
    // the unsaved record.
    engine::TableDataset& projects = m_dm.EProjects;
    return projects.active() && projects.hasRecord() && projects.state() != engine::DatasetState::Insert &&
           projects.fieldByName(QStringLiteral("ID")).asInteger() == id;
}

void TProjectForm::focusNode(NodeId node, int column) {
    ProjectTree->setFocusedNode(node, column);
}

void TProjectForm::ProjectTreeFocusChanging(NodeId oldNode, int, NodeId newNode, int, bool* allow) {
    *allow = true;
    engine::TableDataset& projects = m_dm.EProjects;
    // There is nothing to store when focus stays on the same node, when code is removing nodes
    // (m_discarding), or when nothing is being edited.
    if (oldNode == newNode || m_discarding || !projects.editing())
        return;
    // Leaving the project being edited, or the new one, stores it; if that fails the focus stays.
    *allow = m_host->postOrReport(projects);
    updateNavigator();
}

void TProjectForm::ProjectTreeFocusChanged(NodeId node, int column) {
    m_cellEditors->hideAll();
    engine::TableDataset& projects = m_dm.EProjects;
    // While inserting, the dataset stays on the new record whatever node gets focus. With NoNode
    // there is nothing to locate.
    if (projects.state() == engine::DatasetState::Insert || node == NoNode)
        return;
    const qint64 id = ProjectStore->record(node).ID;
    // The dataset moves only when it is not already on this project, and the links and history
    // reload only after it has moved.
    if (!onRecord(id)) {
        try {
            if (!projects.locate(QStringLiteral("ID"), id)) {
                message(QStringLiteral("This project no longer exists.  Close and open the window again."));
                return;
            }
        } catch (const engine::EngineError& e) {
            message(e.message());
            return;
        }
        recordChanged();
    }
    // Focus on a status, owner or date cell opens its editor at once. This relies on those column
    // constants running contiguously from PColStatus to PColDateComplete, in header order.
    if (column >= PColStatus && column <= PColDateComplete)
        m_cellEditors->openFocused();
}

void TProjectForm::recordChanged() {
    m_links->refreshAll();
    m_gridLinks->refreshAll();
    engine::TableDataset& projects = m_dm.EProjects;
    // stored is false for an empty or inactive dataset and during an insert; then the ID label is
    // blank and the history is cleared.
    const bool stored = projects.active() && projects.hasRecord() && projects.state() != engine::DatasetState::Insert;
    IDLabel->setText(stored ? QString::number(projects.fieldByName(QStringLiteral("ID")).asInteger()) : QString());
    if (stored)
        History.rows->reload(m_dm.EProjectActivity);
    else
        History.rows->clear();
    // The first history row is selected when there is one; otherwise the changes box shows
    // showFields(-1).
    if (History.rows->rowCount() > 0)
        History.grid->setCurrentIndex(History.rows->index(0, 0));
    else
        History.changes->setText(History.showFields(-1));
    updateNavigator();
}

void TProjectForm::updateNavigator() {
    const bool editing = m_dm.EProjects.editing();
    Post->setEnabled(editing);
    Cancel->setEnabled(editing);
}

void TProjectForm::SynchProjectNode() {
    const NodeId node = ProjectTree->focusedNode();
    engine::TableDataset& projects = m_dm.EProjects;
    if (node == NoNode || !projects.active() || !projects.hasRecord())
        return;
    // Copies the dataset and the page's widgets into the focused node, so the tree shows the edit
    // without a rebuild.
    ProjectNodeData& d = ProjectStore->record(node);
    const engine::Field& id = projects.fieldByName(QStringLiteral("ID"));
    // When the dataset's id differs, the map entry moves. A new project stored as id 42 leaves key
    // 0 and is filed under 42.
    if (!id.isNull() && d.ID != id.asInteger()) {
        m_nodeById.remove(d.ID);
        d.ID = id.asInteger();
        m_nodeById.insert(d.ID, node);
    }
    d.Title = Title->text();
    // Title and owner name come from the page widgets, so OwnerName is the combo's display text.
    // The status and owner ids come from the fields, with null giving 0 and -1.
    d.OwnerName = AssignedTo->currentText();
    const engine::Field& status = projects.fieldByName(QStringLiteral("Status"));
    d.Status = status.isNull() ? 0 : qint16(status.asInteger());
    const engine::Field& owner = projects.fieldByName(QStringLiteral("AssignedTo"));
    d.AssignedTo = owner.isNull() ? -1 : qint32(owner.asInteger());
    d.StartDate = StartDate->dateTime();
    d.DueDate = DueDate->dateTime();
    d.DateComplete = DateComplete->dateTime();
    ProjectStore->nodeChanged(node);
}

// ---- commands ----

void TProjectForm::startInsert(NodeId node, qint32 parent) {
    // Expects the dataset to be in Insert already, from beginInsert. The node's record is cleared
    // and its parent set on both node and dataset before the links refresh, so the page shows the
    // blank record. Focus then moves to Title on the Info tab.
    engine::TableDataset& projects = m_dm.EProjects;
    ProjectNodeData& d = ProjectStore->record(node);
    d = ProjectNodeData();
    d.Parent = parent;
    projects.fieldByName(QStringLiteral("Parent")).setValue(parent);
    m_links->refreshAll();
    m_gridLinks->refreshAll();
    focusNode(node);
    SynchProjectNode();
    recordChanged();
    ProjectTabs->setCurrentIndex(0);
    Title->setFocus();
    Title->selectAll();
}

bool TProjectForm::beginInsert(NodeId* focused) {
    engine::TableDataset& projects = m_dm.EProjects;
    // A pending edit or new project is stored first, so that a new child has its parent's id.
    if (!m_host->postOrReport(projects))
        return false;
    *focused = ProjectTree->focusedNode();
    // NodeBeforeInsert is where insertCancelled returns focus. With nothing focused it is the
    // first node, or NoNode in an empty tree.
    NodeBeforeInsert = *focused != NoNode ? *focused : ProjectStore->firstNode();
    try {
        // If insert throws, the message is shown and no node is added.
        projects.insert();
    } catch (const engine::EngineError& e) {
        message(e.message());
        return false;
    }
    return true;
}

void TProjectForm::AddProject1Click() {
    // A second Insert while a new project is pending is ignored.
    if (m_dm.EProjects.state() == engine::DatasetState::Insert)
        return;
    NodeId focused = NoNode;
    if (!beginInsert(&focused))
        return;
    // The false flag, unlike Insert Child's true, adds a sibling of the focused node. The parent
    // id is then read back from where the store put the node.
    const NodeId node = AddProjectWindowNode(*ProjectStore, focused, false);
    startInsert(node, ProjectWindowParentOf(*ProjectStore, node));
}

void TProjectForm::InsertChild1Click() {
    NodeId focused = NoNode;
    if (!beginInsert(&focused))
        return;
    const NodeId node = AddProjectWindowNode(*ProjectStore, focused, true);
    // The parent is expanded so the new child is visible and can take focus.
    if (focused != NoNode)
        ProjectStore->setExpanded(focused, true);
    startInsert(node, ProjectWindowParentOf(*ProjectStore, node));
}

void TProjectForm::MovetoRootLevel1Click() {
    const NodeId node = ProjectTree->focusedNode();
    // A root project has nothing to move, and PopupMenu1Popup disables the command for it.
    if (node == NoNode || ProjectStore->parentOf(node) == NoNode)
        return;
    engine::TableDataset& projects = m_dm.EProjects;
    if (!m_host->postOrReport(projects))
        return;
    const qint64 id = ProjectStore->record(node).ID;
    try {
        // The table changes first. If the dataset sits on this project it is refreshed, so its
        // Parent field is current.
        m_dm.MoveProjectToRootLevel(id);
        if (onRecord(id))
            projects.refresh();
    } catch (const engine::EngineError& e) {
        showError(e);
        return;
    }
    // The tree follows only after success: Parent -1 marks a root, and the node goes above the
    // first root node, becoming the first top-level entry.
    ProjectStore->record(node).Parent = -1;
    ProjectStore->moveNode(node, ProjectStore->childAt(NoNode, 0), DropPosition::Above);
    focusNode(node, ProjectTree->focusedColumn());
}

void TProjectForm::DeleteProject1Click() {
    const NodeId node = ProjectTree->focusedNode();
    if (node == NoNode)
        return;
    if (controls::Dialogs::ask(QStringLiteral("Delete Project?"), {controls::Button::Yes, controls::Button::No},
                               controls::MsgKind::Confirmation, this) != controls::Button::Yes)
        return;
    engine::TableDataset& projects = m_dm.EProjects;
    // A new project that was never stored only has to go.
    if (projects.state() == engine::DatasetState::Insert && ProjectStore->record(node).ID == 0) {
        m_host->cancelOrReport(projects);
        updateNavigator();
        return;
    }
    if (!m_host->postOrReport(projects))
        return;
    const qint64 id = ProjectStore->record(node).ID;
    // The node to focus afterwards is chosen before removal: the next in tree order, or else the
    // previous. It is checked again once the tree has changed.
    NodeId next = ProjectStore->nextNode(node);
    if (next == NoNode)
        next = ProjectStore->previousNode(node);
    try {
        switch (ProjectCommands::remove(projects, id)) {
        case ProjectCommands::Outcome::Done:
            break;
        case ProjectCommands::Outcome::Gone:
            message(QStringLiteral("This project no longer exists.  Close and open the window again."));
            return;
        case ProjectCommands::Outcome::Refused:
            return;
        }
    } catch (const engine::EngineError& e) {
        showError(e);
        return;
    }
    // The table has made the children top-level projects; so does the tree.
    std::vector<std::pair<NodeId, NodeId>> moves;
    for (int i = 0; i < ProjectStore->childCount(node); ++i) {
        const NodeId child = ProjectStore->childAt(node, i);
        ProjectStore->record(child).Parent = -1;
        moves.emplace_back(child, NoNode);
    }
    // m_discarding stops ProjectTreeFocusChanging from posting while nodes move and go. It is
    // cleared by hand before focusing next, so that move gets the normal checks; the guard clears
    // it if anything throws before then.
    m_discarding = true;
    const auto done = qScopeGuard([this] { m_discarding = false; });
    ProjectStore->moveToParents(moves);
    m_nodeById.remove(id);
    ProjectStore->removeNode(node);
    if (next == node || !ProjectStore->isValid(next))
        next = ProjectStore->firstNode();
    m_discarding = false;
    focusNode(next);
    recordChanged();
}

void TProjectForm::FullExpand1Click() {
    ProjectStore->expandAll(ProjectTree->focusedNode());
}

void TProjectForm::PopupMenu1Popup() {
    const NodeId node = ProjectTree->focusedNode();
    // These enabled states match the commands' own checks: Move to Root needs a non-root node, and
    // Delete needs any node.
    MovetoRootLevel1->setEnabled(node != NoNode && ProjectStore->parentOf(node) != NoNode);
    Delete1->setEnabled(node != NoNode);
}

void TProjectForm::StatusSelectionExit() {
    // The list comparison skips a rebuild when the same items are checked as at the last build.
    if (StatusSelection->checkedItems() == m_builtWith)
        return;
    // The pending edit is stored before a rebuild discards the nodes. If that fails the old tree
    // stays, and since m_builtWith still differs, the next close tries again.
    if (!m_host->postOrReport(m_dm.EProjects)) {
        updateNavigator();
        return;
    }
    FormShow();
}

// ---- dragging ----

bool TProjectForm::ProjectTreeDragAllowed(NodeId node) const {
    // No drag starts while a new project is unsaved.
    return node != NoNode && m_dm.EProjects.state() != engine::DatasetState::Insert;
}

bool TProjectForm::ProjectTreeDragOver(NodeId node, NodeId target, DropPosition) const {
    // Beside the nodes nothing would change; on itself or below itself a project would be its own ancestor.
    return target != NoNode && target != node && !ProjectStore->isAncestor(node, target);
}

void TProjectForm::ProjectTreeDragDrop(NodeId node, NodeId target, DropPosition where) {
    if (target == NoNode || !ProjectTreeDragOver(node, target, where))
        return;
    engine::TableDataset& projects = m_dm.EProjects;
    if (!m_host->postOrReport(projects))
        return;
    const qint64 id = ProjectStore->record(node).ID;
    // Dropping on a node makes it the parent, while dropping above or below makes the dragged node
    // its sibling. For a target with id 12 and Parent 5, On gives 12 and the other positions give
    // 5; a root target gives -1.
    const qint32 parent =
        where == DropPosition::On ? qint32(ProjectStore->record(target).ID) : ProjectStore->record(target).Parent;
    ProjectCommands::Outcome outcome = ProjectCommands::Outcome::Refused;
    try {
        outcome = ProjectCommands::setParent(projects, id, parent);
    } catch (const engine::EngineError& e) {
        showError(e);
    }
    // A thrown error leaves outcome as Refused, so it is cancelled the same way.
    if (outcome != ProjectCommands::Outcome::Done) {
        // A change the database did not take is given up; the node stays where it was.
        m_host->cancelOrReport(projects);
        updateNavigator();
        return;
    }
    ProjectStore->record(node).Parent = parent;
    if (where == DropPosition::On) {
        // On a node with children, the dragged node becomes the first child; on a leaf, the
        // store's On move is used.
        if (ProjectStore->childCount(target) > 0)
            ProjectStore->moveNode(node, ProjectStore->childAt(target, 0), DropPosition::Above);
        else
            ProjectStore->moveNode(node, target, DropPosition::On);
    } else {
        ProjectStore->moveNode(node, target, where);
    }
    focusNode(node, ProjectTree->focusedColumn());
    recordChanged();
}

// ---- keys and the data module's calls ----

bool TProjectForm::DialogKey(int key) {
    // The host decides what the key does to the pending edit, and the buttons are updated either
    // way.
    const bool handled = m_host->DialogKey(key);
    updateNavigator();
    return handled;
}

void TProjectForm::keyPressEvent(QKeyEvent* event) {
    // Keys the focused control left alone; with nothing pending they keep their usual meaning.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // The keypad flag is dropped, so keypad Enter counts as an unmodified Enter.
    if (mods == Qt::NoModifier && DialogKey(event->key())) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept(); // the window has no default button to press
        return;
    }
    // Other keys, Esc included when nothing was pending, go to QDialog, where Esc rejects and so
    // reaches done.
    QDialog::keyPressEvent(event);
}

// Every QDialog close path ends here, including Esc and the title-bar close box.
void TProjectForm::done(int result) {
    // Closing the window stores what was typed; if that fails the window stays open.
    if (!m_host->postOrReport(m_dm.EProjects)) {
        updateNavigator();
        return;
    }
    m_cellEditors->hideAll();
    QDialog::done(result);
}

QString TProjectForm::historyCommentText() const {
    return HistoryComment->text();
}

void TProjectForm::setHistoryComment(bool enabled) {
    HistoryComment->clear();
    // The box is enabled only while the window is shown, and it is emptied either way.
    HistoryComment->setEnabled(enabled && isVisible());
    updateNavigator();
}

void TProjectForm::deleteInsertedNode() {
    const NodeId node = ProjectTree->focusedNode();
    // Only an unsaved node (id 0) at the focus is removed. m_discarding keeps the focus move that
    // the removal causes from posting.
    if (node == NoNode || ProjectStore->record(node).ID != 0)
        return;
    m_discarding = true;
    const auto done = qScopeGuard([this] { m_discarding = false; });
    ProjectStore->removeNode(node);
}

void TProjectForm::insertCancelled() {
    // std::exchange reads and clears the anchor in one step. Focus returns to it only if that node
    // still exists.
    const NodeId anchor = std::exchange(NodeBeforeInsert, NoNode);
    if (anchor != NoNode && ProjectStore->isValid(anchor))
        focusNode(anchor);
    recordChanged();
}

void TProjectForm::projectStored() {
    // The node takes the stored project's id and fields, and the insert anchor is no longer
    // needed.
    SynchProjectNode();
    NodeBeforeInsert = NoNode;
    recordChanged();
}

void TProjectForm::message(const QString& text) {
    m_host->showMessage(text, MessageKind::Error);
}

void TProjectForm::showError(const engine::EngineError& e) {
    // Errors that Rights::isRefusal recognises show as warnings; other engine errors show as
    // errors.
    m_host->showMessage(e.message(), Rights::isRefusal(e) ? MessageKind::Warning : MessageKind::Error);
}
