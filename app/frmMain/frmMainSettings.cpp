// The settings record: how the windows look and which tasks they show, kept in the settings
// file between runs and in the user's saved views.
#include "frmMain/frmMain.h"

#include "controls/Dialogs.h"
#include "engine/EngineError.h"
#include "frmMain/FilterBar.h"
#include "frmMain/HistoryPage.h"
#include "frmProjects/frmProjects.h"
#include "frmSaveView/frmSaveView.h"
#include "frmUsers/frmUsers.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

using controls::Dialogs;
using controls::MsgKind;

namespace {

QString menuCaption(const QString& title) {
    // A view's title is its lookup key: never let the menu turn a character into an accelerator.
    QString caption = title;
    return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// A window's place from four integer keys, each defaulting to where the window is now.
QRect frameFrom(const SettingsList& list, const QString& prefix, const QRect& now) {
    return QRect(list.integer(prefix + QStringLiteral("Left"), now.left()),
                 list.integer(prefix + QStringLiteral("Top"), now.top()),
                 list.integer(prefix + QStringLiteral("Width"), now.width()),
                 list.integer(prefix + QStringLiteral("Height"), now.height()));
}

void saveFrame(SettingsList& list, const QString& prefix, const QWidget& w) {
    const QRect frame = w.frameGeometry();
    list.setFlag(prefix + QStringLiteral("Max"), w.isMaximized());
    list.setInteger(prefix + QStringLiteral("Left"), frame.left());
    list.setInteger(prefix + QStringLiteral("Top"), frame.top());
    list.setInteger(prefix + QStringLiteral("Height"), frame.height());
    list.setInteger(prefix + QStringLiteral("Width"), frame.width());
}

// Outer bounds onto a window, which a hand-edited file may give any size: it stays usable.
void applyFrame(QWidget& w, const QRect& frame) {
    const QRect now = w.frameGeometry();
    const int dw = now.width() - w.width();
    const int dh = now.height() - w.height();
    w.move(frame.topLeft());
    w.resize(std::max(frame.width() - dw, w.minimumSizeHint().width()),
             std::max(frame.height() - dh, w.minimumSizeHint().height()));
}

// Outer bounds for a window that has not been shown: its frame is not known before, so they are
// applied once now (saved again unchanged if it never shows) and once more as it first shows.
class FrameOnFirstShow : public QObject {
  public:
    FrameOnFirstShow(QWidget& window, const QRect& frame) : QObject(&window), m_frame(frame) {
        window.installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched == parent()) {
            auto& window = static_cast<QWidget&>(*watched);
            window.removeEventFilter(this);
            if (!window.isMaximized() && !window.isMinimized())
                applyFrame(window, m_frame);
            deleteLater();
        }
        return false;
    }

  private:
    QRect m_frame;
};

// A hidden column (the "Project" column in the Project View) reads as 0 wide; what counts is the
// width it gets back when it is shown again. Nothing outside the header learns of the round trip.
int shownSectionSize(const QHeaderView& header, int i) {
    if (!header.isSectionHidden(i))
        return header.sectionSize(i);
    auto& h = const_cast<QHeaderView&>(header);
    const QSignalBlocker block(&h);
    h.showSection(i);
    const int size = h.sectionSize(i);
    h.hideSection(i);
    return size;
}

void saveTreeColumns(SettingsList& list, const QString& prefix, const QHeaderView& header) {
    for (int i = 0; i < header.count(); ++i) {
        list.setInteger(prefix + QStringLiteral("Col%1Width").arg(i), shownSectionSize(header, i));
        list.setInteger(prefix + QStringLiteral("Col%1Pos").arg(i), header.visualIndex(i));
    }
}

void restoreTreeColumns(const SettingsList& list, const QString& prefix, QHeaderView& header) {
    const int n = header.count();
    QList<int> positions;
    for (int i = 0; i < n; ++i) {
        const int width =
            list.integer(prefix + QStringLiteral("Col%1Width").arg(i), shownSectionSize(header, i));
        if (width > 0 && width < 5000)
            header.resizeSection(i, width);
        positions << list.integer(prefix + QStringLiteral("Col%1Pos").arg(i), header.visualIndex(i));
    }
    QList<int> sorted = positions;
    std::sort(sorted.begin(), sorted.end());
    bool complete = true;
    for (int p = 0; p < n; ++p)
        complete = complete && sorted.at(p) == p;
    if (complete) {
        // Moving the columns one by one in design order can push one already placed out of its
        // place again; filling the places from the left cannot.
        for (int p = 0; p < n; ++p)
            header.moveSection(header.visualIndex(int(positions.indexOf(p))), p);
        return;
    }
    // A hand-edited order: each column goes to its place in turn.
    for (int i = 0; i < n; ++i)
        if (positions.at(i) >= 0 && positions.at(i) < n)
            header.moveSection(header.visualIndex(i), positions.at(i));
}

} // namespace

void TMain::reportUnreadable(const SettingsList& list, const QString& source) {
    const QStringList keys = list.unreadableKeys();
    list.clearUnreadableKeys();
    if (keys.isEmpty())
        return;
    Dialogs::message(
        QStringLiteral("Some settings in %1 cannot be read; their defaults are used instead: %2.")
            .arg(source, keys.join(QStringLiteral(", "))),
        MsgKind::Warning, this);
}

QList<std::pair<QString, QTableView*>> TMain::gridColumns() const {
    QList<std::pair<QString, QTableView*>> grids = m_cessorPage->grids();
    grids.append({QStringLiteral("History"), m_taskHistory->grid()});
    return grids;
}

void TMain::saveProjectFormLayout(SettingsList& list) const {
    saveFrame(list, QStringLiteral("Project"), *ProjectForm);
    list.setInteger(QStringLiteral("ProjectRightWidth"), ProjectForm->ProjectTabs->width());
    saveTreeColumns(list, QStringLiteral("Project"), *ProjectForm->ProjectTree->header());
}

void TMain::restoreProjectFormLayout(const SettingsList& list) {
    TProjectForm& form = *ProjectForm;
    if (list.flag(QStringLiteral("ProjectMax")))
        form.setWindowState(form.windowState() | Qt::WindowMaximized);
    else {
        const QRect frame = frameFrom(list, QStringLiteral("Project"), form.frameGeometry());
        applyFrame(form, frame);
        if (!form.isVisible())
            new FrameOnFirstShow(form, frame);
    }
    const int right = list.integer(QStringLiteral("ProjectRightWidth"), form.ProjectTabs->width());
    if (right > 0) {
        const int total = std::max(form.Splitter->width(), form.width());
        form.Splitter->setSizes({std::max(total - right, 100), right});
    }
    restoreTreeColumns(list, QStringLiteral("Project"), *form.ProjectTree->header());
}

void TMain::loadSavedViews() {
    m_menus->clearSavedViews();
    engine::TableDataset& views = m_dm.EViews;
    views.close();
    views.setFilter(QStringLiteral("UserID = ") + QString::number(m_app.session().user.id));
    // In the table's key order (user, title), not in the order the views happened to be saved.
    views.open();
    for (views.first(); !views.eof(); views.next()) {
        addSavedViewEntry(views.fieldByName(QStringLiteral("Title")).asString());
    }
}

void TMain::SaveView(SettingsList& list) const {
    list.setFlag(QStringLiteral("MainMax"), isMaximized());
    const QRect frame = frameGeometry();
    list.setInteger(QStringLiteral("MainLeft"), frame.left());
    list.setInteger(QStringLiteral("MainTop"), frame.top());
    list.setInteger(QStringLiteral("MainHeight"), frame.height());
    list.setInteger(QStringLiteral("MainWidth"), frame.width());
    list.setInteger(QStringLiteral("RightWidth"), NoTask->width());
    m_filterBar->saveWidths(list);
    list.setInteger(QStringLiteral("Tab"), TabControl1->currentIndex());
    saveTreeColumns(list, QString(), *TaskTree->header());
    for (const auto& [prefix, grid] : gridColumns())
        for (int i = 0; i < grid->model()->columnCount(); ++i)
            list.setInteger(prefix + QStringLiteral("Col%1Width").arg(i),
                            grid->horizontalHeader()->sectionSize(i));
    m_filterBar->saveFilters(list);
    list.setQuotedList(QStringLiteral("SortFields"), SortFieldList);
    list.setSwitch(QStringLiteral("AutoRefresh"), Timer1->isActive());
    saveProjectFormLayout(list);
    if (UserForm)
        UserForm->saveSettings(list);
    list.setValue(QStringLiteral("PrintSubtitle"), PrintOptions.Subtitle);
    list.setInteger(QStringLiteral("PrintWhat"), PrintOptions.PrintWhat);
    list.setSwitch(QStringLiteral("PrintDescription"), PrintOptions.PrintDescription);
    list.setSwitch(QStringLiteral("PrintHistory"), PrintOptions.PrintHistory);
    list.setSwitch(QStringLiteral("PrintPredecessors"), PrintOptions.PrintPredecessors);
    list.setSwitch(QStringLiteral("PrintSuccessors"), PrintOptions.PrintSuccessors);
    list.setSwitch(QStringLiteral("DueReminders"), m_menus->dueReminders());
}

void TMain::RestoreView(const SettingsList& list) {
    if (list.flag(QStringLiteral("MainMax"))) {
        showMaximized();
    } else {
        if (isMaximized())
            showNormal();
        const QRect frame = frameGeometry();
        const int dw = frame.width() - width();
        const int dh = frame.height() - height();
        const int left = list.integer(QStringLiteral("MainLeft"), frame.left());
        const int top = list.integer(QStringLiteral("MainTop"), frame.top());
        const int h = list.integer(QStringLiteral("MainHeight"), frame.height());
        const int w = list.integer(QStringLiteral("MainWidth"), frame.width());
        move(left, top);
        // A hand-edited size can be anything; the window stays usable.
        resize(std::max(w - dw, minimumSizeHint().width()), std::max(h - dh, minimumSizeHint().height()));
    }
    m_filterBar->restoreWidths(list);
    const int right = list.integer(QStringLiteral("RightWidth"), NoTask->width());
    if (right > 0) {
        const int total = MainSplitter->width();
        MainSplitter->setSizes({std::max(total - right, 100), right});
    }
    const int tab = list.integer(QStringLiteral("Tab"), 0);
    {
        const QSignalBlocker block(TabControl1);
        TabControl1->setCurrentIndex(tab == 1 ? 1 : 0);
    }
    restoreTreeColumns(list, QString(), *TaskTree->header());
    for (const auto& [prefix, grid] : gridColumns()) {
        QHeaderView* columns = grid->horizontalHeader();
        for (int i = 0; i < grid->model()->columnCount(); ++i) {
            const int width =
                list.integer(prefix + QStringLiteral("Col%1Width").arg(i), columns->sectionSize(i));
            if (width > 0 && width < 5000)
                columns->resizeSection(i, width);
        }
    }
    // Each list is replaced whole; one holding an entry that is not a number (or not a status
    // code), or a sort list beyond its bounds, counts as absent, and is reported, rather than
    // applied in part.
    m_filterBar->readFilter(list, FilterBar::Filter::Statuses, {});
    m_filterBar->readFilter(list, FilterBar::Filter::Projects, {});
    SortFieldList = list.quotedList(QStringLiteral("SortFields"), SettingsList::kSortFieldLimits);
    m_filterBar->readFilter(list, FilterBar::Filter::Users, {});
    PrintOptions.Subtitle = list.value(QStringLiteral("PrintSubtitle"));
    PrintOptions.PrintWhat = list.integer(QStringLiteral("PrintWhat"), 0);
    if (PrintOptions.PrintWhat < 0 || PrintOptions.PrintWhat > 2) {
        list.noteUnreadable(QStringLiteral("PrintWhat"));
        PrintOptions.PrintWhat = 0;
    }
    PrintOptions.PrintDescription = list.switchValue(QStringLiteral("PrintDescription"), false);
    PrintOptions.PrintHistory = list.switchValue(QStringLiteral("PrintHistory"), false);
    PrintOptions.PrintPredecessors = list.switchValue(QStringLiteral("PrintPredecessors"), false);
    PrintOptions.PrintSuccessors = list.switchValue(QStringLiteral("PrintSuccessors"), false);
    m_filterBar->rebuildCaptions();
    TabControl1Change();
    const bool on = list.switchValue(QStringLiteral("AutoRefresh"), true);
    m_menus->setAutoRefresh(on);
    applyAutoRefresh(on);
    // Not applied at once: a saved view that turns reminders on reminds at the next refresh.
    m_menus->setDueReminders(list.switchValue(QStringLiteral("DueReminders"), true));
}

void TMain::SavedViewClick(const QString& title) {
    engine::TableDataset& views = m_dm.EViews;
    SettingsList view;
    try {
        // Another copy of the program may have deleted the view since the menu was built.
        if (!views.locate(QStringLiteral("Title"), title)) {
            Dialogs::message(QStringLiteral("View not found."), MsgKind::Information, this);
            return;
        }
        view.setBytes(views.fieldByName(QStringLiteral("Settings")).asBytes());
    } catch (const engine::EngineError& e) {
        showMessage(e.message(), MessageKind::Error);
        return;
    }
    RestoreView(view);
    reportUnreadable(view, QStringLiteral("the saved view \"%1\"").arg(title));
    LoadTaskList();
}

void TMain::SaveCurrentViewAs1Click() {
    if (SaveViewDialog->exec() != QDialog::Accepted)
        return;
    const QString title = SaveViewDialog->title();
    engine::TableDataset& views = m_dm.EViews;
    const int size = views.fieldByName(QStringLiteral("Title")).size();
    if (title.trimmed().isEmpty()) {
        Dialogs::message(QStringLiteral("Please give the view a title."), MsgKind::Warning, this);
        return;
    }
    if (title.size() > size) {
        Dialogs::message(QStringLiteral("A view's title can be at most %1 characters long.").arg(size),
                         MsgKind::Warning, this);
        return;
    }
    SettingsList view;
    SaveView(view);
    bool exists = false;
    try {
        exists = views.locate(QStringLiteral("Title"), title);
        if (exists) {
            if (Dialogs::ask(QStringLiteral("Replace previously saved view \"%1\"?").arg(title),
                             {controls::Button::Yes, controls::Button::Cancel}, MsgKind::Confirmation,
                             this) != controls::Button::Yes)
                return;
            views.edit();
        } else {
            views.insert();
            views.fieldByName(QStringLiteral("UserID")).setValue(m_app.session().user.id);
            views.fieldByName(QStringLiteral("Title")).setValue(title);
        }
        if (!views.editing())
            return; // refused; the reason has been shown
        views.fieldByName(QStringLiteral("Settings")).setValue(view.toBytes());
        views.post();
    } catch (const engine::EngineError& e) {
        if (views.editing())
            views.cancel();
        showMessage(e.message(), MessageKind::Error);
        return;
    }
    // Only a view that was stored gets its entries.
    if (!m_menus->hasSavedView(title))
        addSavedViewEntry(title);
}

void TMain::addSavedViewEntry(const QString& title) {
    m_menus->addSavedView(menuCaption(title), title);
    if (SaveViewDialog->ComboBox1->findText(title, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        SaveViewDialog->addTitle(title);
}
