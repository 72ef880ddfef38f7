/*
 * Drives the user-maintenance window: a grid backed by UsersModel over the EUsers dataset, and a
 * panel of widgets bound to the fields of that dataset's current record. The dataset's current
 * record leads. A grid row change goes through rowChosen, which leaves the pending edit (posts it
 * or drops a blank insert) and then locates the chosen ID. Every change ends in recordShown, which
 * refreshes the editors, the model, the grid's current row and the buttons, in that order.
 * m_syncing keeps the grid's own selection signals from being taken as user choices. FormCreate
 * reads placement before showing, showEvent applies the stored outer size, and done refuses to
 * close while an edit can't be left or no enabled administrator remains.
 */
#include "frmUsers/frmUsers.h"

#include "dm/AppContext.h"

#include "controls/Dialogs.h"
#include "controls/FieldLink.h"
#include "dm/Rights.h"
#include "dm/SettingsList.h"
#include "dm/UserRules.h"
#include "dm/dm.h"
#include "engine/EngineError.h"
#include "frmUsers/CheckCellDelegate.h"
#include "frmUsers/UsersModel.h"
#include "frmUsers/frmTaskReassignment.h"
#include "widgets/DetailWidgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <limits>

using controls::Button;
using controls::Dialogs;
using controls::MsgKind;
using engine::EngineError;
using namespace panel;

namespace {
// Starting column widths, one entry per model column and indexed by column number; FormCreate may
// replace each one from the settings.
const int kDesignWidths[UsersModel::ColumnCount] = {100, 140, 60, 90, 80};
}

// The dialog gets no Qt parent; m_owner is used only as the transient parent in showEvent and as
// the parent of the messages in Users1Click.
TUserForm::TUserForm(AppContext& app, QWidget* owner) : QDialog(nullptr), m_dm(app.data()), m_owner(owner) {
    setObjectName(QStringLiteral("UserForm"));
    setWindowTitle(QStringLiteral("User Maintenance"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    buildLayout();
    bindControls();
    resize(700, 360);
    // Created without a parent, so the destructor deletes it.
    TaskReassignment = new TTaskReassignment;
}

TUserForm::~TUserForm() {
    delete TaskReassignment;
}

void TUserForm::buildLayout() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 0, 4, 4);
    auto* bar = new QMenuBar;
    Edit1 = bar->addMenu(QStringLiteral("&Edit"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    outer->setMenuBar(bar);
    // Adds an Edit menu command and also adds it to the dialog itself. With
    // WidgetWithChildrenShortcut, its key works whenever focus is anywhere in this window, even
    // while the menu is closed.
    auto command = [this](const QString& text, const char* name, const QKeySequence& keys,
                          void (TUserForm::*slot)()) {
        QAction* a = Edit1->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
        return a;
    };
    Insert1 =
        command(QStringLiteral("&Insert"), "Insert1", QKeySequence(Qt::Key_Insert), &TUserForm::Insert1Click);
    Delete1 = command(QStringLiteral("&Delete"), "Delete1", QKeySequence(Qt::CTRL | Qt::Key_Delete),
                      &TUserForm::Delete1Click);

    Splitter = named(new QSplitter(Qt::Horizontal), QStringLiteral("Splitter"));
    // The model and the field links below both read and write EUsers, so bindControls makes each
    // side refresh the other.
    m_model = new UsersModel(m_dm.EUsers, this);
    UserGrid = named(new QTableView, QStringLiteral("UserGrid"), QStringLiteral("Users"));
    UserGrid->setModel(m_model);
    UserGrid->setItemDelegate(new CheckCellDelegate(UserGrid));
    UserGrid->setAlternatingRowColors(true);
    UserGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    UserGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    UserGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
    UserGrid->verticalHeader()->hide();
    UserGrid->verticalHeader()->setDefaultSectionSize(20);
    UserGrid->horizontalHeader()->setHighlightSections(false);
    UserGrid->setWordWrap(false);
    // kDesignWidths holds exactly ColumnCount entries, so this loop stays in bounds.
    for (int c = 0; c < UsersModel::ColumnCount; ++c)
        UserGrid->setColumnWidth(c, kDesignWidths[c]);
    // currentRowChanged fires for both mouse and keyboard moves. An invalid current index gives
    // row -1, which rowChosen ignores.
    connect(UserGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                rowChosen(current.row(), previous.row());
            });
    Splitter->addWidget(UserGrid);

    Panel1 = named(new QWidget, QStringLiteral("Panel1"));
    auto* grid = new QGridLayout(Panel1);
    grid->setContentsMargins(6, 0, 0, 0);
    Username = named(new QLineEdit, QStringLiteral("Username"));
    DisplayName = named(new QLineEdit, QStringLiteral("DisplayName"));
    Enabled = named(new QCheckBox(QStringLiteral("Enabled")), QStringLiteral("Enabled"));
    Administrator = named(new QCheckBox(QStringLiteral("Administrator")), QStringLiteral("Administrator"));
    ProjectAdmin =
        named(new QCheckBox(QStringLiteral("Project Maintenance")), QStringLiteral("ProjectAdmin"));
    int row = 0;
    grid->addWidget(caption(QStringLiteral("&Username"), Username), row++, 0);
    grid->addWidget(Username, row++, 0);
    grid->addWidget(caption(QStringLiteral("Display &Name"), DisplayName), row++, 0);
    grid->addWidget(DisplayName, row++, 0);
    grid->addWidget(Enabled, row++, 0);
    grid->addWidget(Administrator, row++, 0);
    grid->addWidget(ProjectAdmin, row++, 0);
    // The empty stretch row takes the spare height: fields stay at the top and the Post/Cancel row
    // sits at the bottom.
    grid->setRowStretch(row++, 1);
    Post = navigatorButton(QStringLiteral("Post"), QStringLiteral("Post"), QStringLiteral("Save edit"),
                           QStyle::SP_DialogApplyButton);
    Cancel = navigatorButton(QStringLiteral("Cancel"), QStringLiteral("Cancel"),
                             QStringLiteral("Cancel edit"), QStyle::SP_DialogCancelButton);
    connect(Post, &QToolButton::clicked, this, [this] { postRecord(); });
    connect(Cancel, &QToolButton::clicked, this, &TUserForm::cancelRecord);
    auto* navigator = new QHBoxLayout;
    navigator->addWidget(Post);
    navigator->addWidget(Cancel);
    navigator->addStretch(1);
    grid->addLayout(navigator, row++, 0);
    Splitter->addWidget(Panel1);
    // When the window is resized the grid takes all the extra width; the panel keeps its width and
    // can't be collapsed.
    Splitter->setStretchFactor(0, 1);
    Splitter->setStretchFactor(1, 0);
    Splitter->setCollapsible(1, false);
    outer->addWidget(Splitter, 1);

    // Lets eventFilter see the username box lose focus, so UsernameExit can fill in an empty
    // display name.
    Username->installEventFilter(this);
}

void TUserForm::bindControls() {
    // Each FieldLink ties a widget to a named EUsers field. A write through a widget refreshes the
    // model's row, and a write through the grid (recordWritten) refreshes every widget, so both
    // views stay in step.
    m_links = std::make_unique<controls::FieldLinks>();
    auto bind = [this](const char* field, QWidget* w) {
        controls::FieldLink& link = m_links->add(m_dm.EUsers, QString::fromLatin1(field), w);
        connect(&link, &controls::FieldLink::writeFailed, this, &TUserForm::message);
        connect(&link, &controls::FieldLink::written, this, [this] {
            m_model->recordChanged();
            updateNavigator();
        });
    };
    bind("Username", Username);
    bind("DisplayName", DisplayName);
    bind("Enabled", Enabled);
    bind("Administrator", Administrator);
    bind("ProjectAdmin", ProjectAdmin);
    connect(m_model, &UsersModel::writeFailed, this, &TUserForm::message);
    connect(m_model, &UsersModel::recordWritten, this, [this] {
        m_links->refreshAll();
        updateNavigator();
    });
}

void TUserForm::message(const QString& text) {
    Dialogs::message(text, MsgKind::Error, this);
}

void TUserForm::showError(const EngineError& e) {
    Dialogs::message(e.message(), Rights::isRefusal(e) ? MsgKind::Warning : MsgKind::Error, this);
}

// ---- placement ----

void TUserForm::FormCreate(const SettingsList& list) {
    // When maximised, the stored position and size are skipped, but the panel and column widths
    // below still apply.
    if (list.flag(QStringLiteral("UserMax"))) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        setWindowState(windowState() & ~Qt::WindowMaximized);
        // The stored size is the outer frame, while resize sets the inner size, so the frame
        // thickness dw/dh is subtracted. showEvent repeats this with the real frame margins once
        // the window exists.
        const QRect frame = frameGeometry();
        const int dw = frame.width() - width();
        const int dh = frame.height() - height();
        // INT_MIN marks a value that isn't stored, so any real coordinate counts as stored,
        // including a negative one.
        const int none = std::numeric_limits<int>::min();
        const int left = list.integer(QStringLiteral("UserLeft"), none);
        const int top = list.integer(QStringLiteral("UserTop"), none);
        const int h = list.integer(QStringLiteral("UserHeight"), frame.height());
        const int w = list.integer(QStringLiteral("UserWidth"), frame.width());
        // Without a place of its own the window is centred when it shows.
        if (left != none || top != none)
            move(left != none ? left : frame.left(), top != none ? top : frame.top());
        m_outerSize = QSize(w, h);
        resizeOuter(dw, dh);
    }
    const int right = list.integer(QStringLiteral("UserRightWidth"), m_rightWidth);
    // Out-of-range values, such as from a hand-edited file, are ignored and the current width
    // stays; 0 is rejected here, while a column width of 0 below is accepted.
    if (right > 0 && right < 5000)
        m_rightWidth = right;
    for (int c = 0; c < UsersModel::ColumnCount; ++c) {
        const int width = list.integer(QStringLiteral("UserCol%1Width").arg(c), UserGrid->columnWidth(c));
        if (width >= 0 && width < 5000)
            UserGrid->setColumnWidth(c, width);
    }
    // If the window is already showing, the splitter is resized now; otherwise showEvent applies
    // m_rightWidth.
    if (isVisible())
        applyRightWidth();
}

void TUserForm::saveSettings(SettingsList& list) const {
    list.setFlag(QStringLiteral("UserMax"), isMaximized());
    const QRect frame = frameGeometry();
    // A window never placed has no place of its own yet: the next start centres it again.
    if (m_shown || testAttribute(Qt::WA_Moved)) {
        list.setInteger(QStringLiteral("UserLeft"), frame.left());
        list.setInteger(QStringLiteral("UserTop"), frame.top());
    }
    list.setInteger(QStringLiteral("UserHeight"), frame.height());
    list.setInteger(QStringLiteral("UserWidth"), frame.width());
    // rightWidth reports the live panel width while the window is visible, and otherwise the width
    // that done recorded on close.
    list.setInteger(QStringLiteral("UserRightWidth"), rightWidth());
    for (int c = 0; c < UsersModel::ColumnCount; ++c)
        list.setInteger(QStringLiteral("UserCol%1Width").arg(c), UserGrid->columnWidth(c));
}

void TUserForm::applyRightWidth() {
    // The left pane gets what remains, never less than 100. Example: splitter 700, handle 5, right
    // 190 gives sizes {505, 190}.
    Splitter->setSizes(
        {std::max(Splitter->width() - Splitter->handleWidth() - m_rightWidth, 100), m_rightWidth});
}

void TUserForm::resizeOuter(int dw, int dh) {
    // A hand-edited size can be anything; the window stays usable.
    resize(std::max(m_outerSize.width() - dw, minimumSizeHint().width()),
           std::max(m_outerSize.height() - dh, minimumSizeHint().height()));
}

int TUserForm::rightWidth() const {
    return isVisible() ? Panel1->width() : m_rightWidth;
}

// ---- showing and closing ----

void TUserForm::Users1Click() {
    // The rights check comes before exec. Messages go to the owner because this window isn't
    // showing yet.
    try {
        if (!Rights::holds(m_dm.EDBDatabase1, m_dm.CurrentUserID, Right::Administrator)) {
            Dialogs::message(QString::fromLatin1(UserRules::kAdministratorsOnly), MsgKind::Warning, m_owner);
            return;
        }
    } catch (const EngineError& e) {
        Dialogs::message(e.message(), MsgKind::Error, m_owner);
        return;
    }
    // Modal; the data is loaded by showEvent through FormShow, not here.
    exec();
}

void TUserForm::showEvent(QShowEvent* event) {
    // Keeps this window stacked in front of the owner without making it a Qt child.
    if (m_owner && windowHandle() && m_owner->windowHandle())
        windowHandle()->setTransientParent(m_owner->windowHandle());
    QDialog::showEvent(event);
    // Spontaneous shows, such as restoring from minimised, come from the window system; they must
    // not reload the data or redo the size.
    if (event->spontaneous())
        return;
    m_shown = true;
    // The frame is known only now that the window is there; the stored size includes it.
    if (m_outerSize.isValid() && windowHandle()) {
        const QMargins frame = windowHandle()->frameMargins();
        resizeOuter(frame.left() + frame.right(), frame.top() + frame.bottom());
        // Cleared, so the stored size applies only at the first showing.
        m_outerSize = QSize();
    }
    applyRightWidth();
    FormShow();
}

void TUserForm::FormShow() {
    engine::TableDataset& users = m_dm.EUsers;
    // Set on every showing, before the dataset opens and before the model reloads from it.
    users.setOrder({QStringLiteral("Username")});
    try {
        if (!users.active())
            users.open();
        if (!users.hasRecord())
            users.first();
    } catch (const EngineError& e) {
        message(e.message());
    }
    {
        // A model reload can move the grid's current row, and the grid's signal would then reach
        // rowChosen. The guard blocks that; recordShown then places the grid row once.
        const QScopedValueRollback<bool> quiet(m_syncing, true);
        m_model->reload();
    }
    recordShown();
    UserGrid->setFocus();
}

bool TUserForm::FormCloseQuery() {
    // A pending edit is stored first. If that fails, the reason has already been shown and the
    // window stays open.
    if (!leaveRecord())
        return false;
    try {
        if (!UserRules::enabledAdministratorExists(m_dm.EDBDatabase1)) {
            Dialogs::message(QString::fromLatin1(UserRules::kNoEnabledAdministrator), MsgKind::Warning, this);
            return false;
        }
    } catch (const EngineError& e) {
        // The window must not trap the user when the database cannot answer.
        message(e.message());
    }
    return true;
}

void TUserForm::done(int result) {
    // QDialog routes accept, reject, Escape and the close box through done. Returning without
    // calling the base keeps the window open; on the close box the close is ignored.
    if (!FormCloseQuery())
        return;
    // Captured while the panel is still laid out, so rightWidth() and saveSettings see it after
    // the window closes.
    m_rightWidth = Panel1->width();
    QDialog::done(result);
}

void TUserForm::keyPressEvent(QKeyEvent* event) {
    const bool editing = m_dm.EUsers.editing();
    // KeypadModifier is masked off, so the keypad's Enter counts the same as Return.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Escape during an edit cancels the edit instead of closing. Escape with no edit falls through
    // to QDialog, which rejects through done and its checks.
    if (mods == Qt::NoModifier && event->key() == Qt::Key_Escape && editing) {
        cancelRecord();
        event->accept();
        return;
    }
    if (mods == Qt::NoModifier && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // The window has no default button: Enter stores the row being edited.
        if (editing)
            postRecord();
        // Accepted even when no edit is in progress, so Enter never reaches QDialog and never
        // closes the window.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TUserForm::eventFilter(QObject* watched, QEvent* event) {
    // The filter only watches: it returns the base result, so the line edit still receives its
    // focus-out.
    if (watched == Username && event->type() == QEvent::FocusOut)
        UsernameExit();
    return QDialog::eventFilter(watched, event);
}

// ---- the record ----

void TUserForm::showRecordRow() {
    // setCurrentIndex below emits currentRowChanged; the guard keeps that from counting as a user
    // choice and re-entering.
    if (m_syncing)
        return;
    const QScopedValueRollback<bool> quiet(m_syncing, true);
    const int row = m_model->recordRow();
    // The record has no grid row, so the grid is left with no current row and no selection.
    if (row < 0) {
        UserGrid->selectionModel()->clearCurrentIndex();
        UserGrid->clearSelection();
        return;
    }
    // Keeps the column the user was in. With no current index, column() is -1, so column 0 is
    // used.
    const int column = std::max(UserGrid->currentIndex().column(), 0);
    if (UserGrid->currentIndex().row() != row)
        UserGrid->setCurrentIndex(m_model->index(row, column));
    UserGrid->scrollTo(m_model->index(row, column));
}

void TUserForm::recordShown() {
    // Editors and model first, then the grid row, then the buttons, which reflect the dataset
    // state once everything is refreshed.
    m_links->refreshAll();
    m_model->recordChanged();
    showRecordRow();
    updateNavigator();
}

void TUserForm::updateNavigator() {
    const engine::TableDataset& users = m_dm.EUsers;
    Post->setEnabled(users.editing());
    Cancel->setEnabled(users.editing());
    Delete1->setEnabled(users.active() && users.hasRecord());
}

void TUserForm::rowChosen(int row, int) {
    // Ignores the grid's own moves, invalid rows, and a click on the row the record already sits
    // on.
    if (m_syncing || row < 0 || row == m_model->recordRow())
        return;
    // The ID is read before leaveRecord, because posting or dropping a new row can change the
    // model's rows.
    const qint64 id = m_model->idAt(row);
    {
        // The grid follows the record once, at the end.
        const QScopedValueRollback<bool> quiet(m_syncing, true);
        // If the edit can't be left, locate is skipped; recordShown then moves the grid back to
        // the record's row.
        if (leaveRecord()) {
            try {
                // A user removed by somebody else meanwhile leaves the record where it was.
                m_dm.EUsers.locate(QStringLiteral("ID"), id);
            } catch (const EngineError& e) {
                message(e.message());
            }
        }
    }
    recordShown();
}

bool TUserForm::leaveRecord() {
    engine::TableDataset& users = m_dm.EUsers;
    if (!users.editing())
        return true;
    // A new row with nothing typed into it is dropped rather than posted, so moving away from a
    // blank insert raises no store errors.
    if (users.state() == engine::DatasetState::Insert && !users.modified()) {
        cancelRecord();
        return true;
    }
    return postRecord();
}

bool TUserForm::postRecord() {
    engine::TableDataset& users = m_dm.EUsers;
    if (!users.editing())
        return true;
    try {
        // If storing fails, the edit is not left and false tells the caller to stay. The navigator
        // is refreshed to whatever state the dataset is in.
        UserRules::storeUser(users, m_dm.CurrentUserID);
    } catch (const EngineError& e) {
        showError(e);
        updateNavigator();
        return false;
    }
    // The model is told about the stored row before the views are refreshed from it.
    m_model->recordStored();
    recordShown();
    return true;
}

void TUserForm::cancelRecord() {
    engine::TableDataset& users = m_dm.EUsers;
    // The state is read before cancel, which leaves Insert state. Only an insert has an appended
    // grid row to drop.
    const bool inserting = users.state() == engine::DatasetState::Insert;
    try {
        users.cancel();
    } catch (const EngineError& e) {
        message(e.message());
    }
    // Runs even when cancel threw, so the grid and editors still get refreshed.
    if (inserting)
        m_model->dropNewRow();
    recordShown();
}

void TUserForm::Insert1Click() {
    // A pending edit must be left first; a failed post keeps the user on it.
    if (!leaveRecord())
        return;
    try {
        m_dm.EUsers.insert();
    } catch (const EngineError& e) {
        message(e.message());
        return;
    }
    // The grid row is appended only after the dataset insert succeeded, so the two never disagree
    // about a new row.
    m_model->appendNewRow();
    recordShown();
    Username->setFocus();
}

void TUserForm::UsernameExit() {
    engine::TableDataset& users = m_dm.EUsers;
    // Acts only during an edit, and only when the username is non-empty and the display name is
    // empty; an existing display name is never overwritten.
    if (!users.editing() || Username->text().isEmpty() || !DisplayName->text().isEmpty())
        return;
    try {
        // Writes the field rather than the widget; recordShown then shows the new value in the
        // DisplayName box.
        users.fieldByName(QStringLiteral("DisplayName")).setValue(Username->text());
    } catch (const EngineError& e) {
        message(e.message());
    }
    recordShown();
}

void TUserForm::Delete1Click() {
    engine::TableDataset& users = m_dm.EUsers;
    if (!users.active() || !users.hasRecord())
        return;
    if (Dialogs::ask(QString::fromLatin1(UserRules::kDeleteQuestion), {Button::Yes, Button::No},
                     MsgKind::Confirmation, this) != Button::Yes)
        return;
    // A row not stored yet just goes; an edit in progress is dropped before its row is.
    if (users.state() == engine::DatasetState::Insert) {
        cancelRecord();
        return;
    }
    // An edit of a stored row is cancelled first, so the ID read below is the stored one and
    // nothing half-edited gets deleted.
    if (users.editing())
        cancelRecord();
    engine::Database& db = m_dm.EDBDatabase1;
    const qint64 id = users.fieldByName(QStringLiteral("ID")).asInteger();
    try {
        // Keeps at least one administrator: a user with no other administrator beside them is not
        // deleted.
        if (!UserRules::otherAdministratorExists(db, id)) {
            Dialogs::message(QString::fromLatin1(UserRules::kLastAdministrator), MsgKind::Warning, this);
            return;
        }
        std::optional<qint64> reassignTo;
        // The choice is asked only when open tasks exist; otherwise reassignTo stays empty.
        // Cancelling the dialog abandons the deletion, and "nobody" gives -1 as the header's
        // assignee describes.
        if (UserRules::openTaskCount(db, id) > 0) {
            const UserRules::Choice others = UserRules::otherUsers(db, id);
            TaskReassignment->setUsers(others.ids, others.names);
            if (TaskReassignment->exec() != QDialog::Accepted)
                return;
            reassignTo = TaskReassignment->assignee();
        }
        UserRules::deleteUser(users, reassignTo, m_dm.CurrentUserID);
    } catch (const EngineError& e) {
        showError(e);
    }
    {
        // Reloaded whether or not the deletion succeeded, with the guard up; recordShown then
        // places the grid once.
        const QScopedValueRollback<bool> quiet(m_syncing, true);
        m_model->reload();
    }
    recordShown();
}
