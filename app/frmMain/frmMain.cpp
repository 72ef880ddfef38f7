#include "frmMain/frmMain.h"

#include "BuildSettings.h"
#include "controls/Dialogs.h"
#include "frmSplash/frmSplash.h"
#include "os/Os.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

using controls::Dialogs;
using controls::MsgKind;

namespace {
const int kRefreshInterval = 600000;

QString menuCaption(const QString& title) {
    // A view's title is its lookup key: never let the menu turn a character into an accelerator.
    QString caption = title;
    return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QLineEdit* readOnlyBox(const QString& name, const QString& accessibleName) {
    auto* box = new QLineEdit;
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setAccessibleName(accessibleName);
    return box;
}

QDateEdit* dateBox(const QString& name, const QString& accessibleName) {
    auto* d = new QDateEdit;
    d->setObjectName(name);
    d->setAccessibleName(accessibleName);
    d->setCalendarPopup(true);
    return d;
}
} // namespace

TMain::TMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QStringLiteral("Vorrel"));
    resize(1000, 640);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kRefreshInterval);
    connect(Timer1, &QTimer::timeout, this, &TMain::Timer1Timer);
    buildMenus();
    buildLayout();
}

TMain::~TMain() = default;

void TMain::buildMenus() {
    QMenuBar* bar = menuBar();
    File1 = bar->addMenu(QStringLiteral("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    Exit1 = File1->addAction(QStringLiteral("E&xit"), this, &TMain::Exit1Click);
    Exit1->setObjectName(QStringLiteral("Exit1"));

    Edit1 = bar->addMenu(QStringLiteral("&Edit"));
    Edit1->setObjectName(QStringLiteral("Edit1"));

    View1 = bar->addMenu(QStringLiteral("&View"));
    View1->setObjectName(QStringLiteral("View1"));
    connect(View1, &QMenu::aboutToShow, this, &TMain::View1Click);
    Refresh1 = View1->addAction(QStringLiteral("&Refresh"), this, &TMain::Refresh1Click);
    Refresh1->setObjectName(QStringLiteral("Refresh1"));
    Refresh1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    AutoRefresh1 = View1->addAction(QStringLiteral("&Auto Refresh"));
    AutoRefresh1->setObjectName(QStringLiteral("AutoRefresh1"));
    AutoRefresh1->setCheckable(true);
    AutoRefresh1->setChecked(true);
    connect(AutoRefresh1, &QAction::triggered, this, &TMain::AutoRefresh1Click);
    View1->addSeparator();
    SavedViews1 = View1->addMenu(QStringLiteral("Saved &Views"));
    SavedViews1->setObjectName(QStringLiteral("SavedViews1"));

    Projects2 = bar->addMenu(QStringLiteral("&Projects"));
    Projects2->setObjectName(QStringLiteral("Projects2"));

    Administration1 = bar->addMenu(QStringLiteral("&Administration"));
    Administration1->setObjectName(QStringLiteral("Administration1"));
    DatabaseConfiguration1 = Administration1->addAction(QStringLiteral("&Database Configuration..."));
    DatabaseConfiguration1->setObjectName(QStringLiteral("DatabaseConfiguration1"));
    DatabaseConfiguration1->setVisible(false);

    Help1 = bar->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    VorrelHelp1 = Help1->addAction(QStringLiteral("Vorrel &Help"), this, &TMain::VorrelHelp1Click);
    VorrelHelp1->setObjectName(QStringLiteral("VorrelHelp1"));
    VorrelForums1 = Help1->addAction(QStringLiteral("Vorrel &Forums..."), this, &TMain::VorrelForums1Click);
    VorrelForums1->setObjectName(QStringLiteral("VorrelForums1"));
    Help1->addSeparator();
    AboutVorrel1 = Help1->addAction(QStringLiteral("&About Vorrel"), this, &TMain::AboutVorrel1Click);
    AboutVorrel1->setObjectName(QStringLiteral("AboutVorrel1"));
}

void TMain::buildLayout() {
    auto* central = new QWidget;
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(6, 6, 6, 0);

    // Filter boxes along the top: users, projects, statuses.
    auto* filters = new QHBoxLayout;
    UsernameList = readOnlyBox(QStringLiteral("UsernameList"), QStringLiteral("Users"));
    ProjectList = readOnlyBox(QStringLiteral("ProjectList"), QStringLiteral("Projects"));
    StatusList = readOnlyBox(QStringLiteral("StatusList"), QStringLiteral("Status"));
    for (auto [caption, box] : {std::pair{QStringLiteral("Users"), UsernameList},
                                std::pair{QStringLiteral("Projects"), ProjectList},
                                std::pair{QStringLiteral("Status"), StatusList}}) {
        auto* label = new QLabel(caption);
        label->setBuddy(box);
        filters->addWidget(label);
        filters->addWidget(box, 1);
    }
    outer->addLayout(filters);

    TabControl1 = new QTabBar;
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    TabControl1->addTab(QStringLiteral("To-Do View"));
    TabControl1->addTab(QStringLiteral("Project View"));
    TabControl1->setAccessibleName(QStringLiteral("View"));
    connect(TabControl1, &QTabBar::currentChanged, this, [this] { TabControl1Change(); });
    outer->addWidget(TabControl1);

    MainSplitter = new QSplitter(Qt::Horizontal);
    MainSplitter->setObjectName(QStringLiteral("MainSplitter"));
    TaskTree = new QTreeView;
    TaskTree->setObjectName(QStringLiteral("TaskTree"));
    TaskTree->setAccessibleName(QStringLiteral("Tasks"));
    auto* columns = new QStandardItemModel(0, 8, TaskTree);
    columns->setHorizontalHeaderLabels({QStringLiteral("Project/Task"), QStringLiteral("Status"),
                                        QStringLiteral("Priority"), QStringLiteral("Working"),
                                        QStringLiteral("Assigned To"), QStringLiteral("Est. Compl. Date"),
                                        QStringLiteral("Due"), QStringLiteral("Project")});
    TaskTree->setModel(columns);
    TaskTree->header()->resizeSection(0, 260);
    MainSplitter->addWidget(TaskTree);

    NoTask = new QStackedWidget;
    NoTask->setObjectName(QStringLiteral("NoTask"));
    auto* nothing = new QLabel(QStringLiteral("(no task selected)"));
    nothing->setObjectName(QStringLiteral("NoTaskLabel"));
    nothing->setAlignment(Qt::AlignCenter);
    NoTask->addWidget(nothing);

    TaskDetails = new QTabWidget;
    TaskDetails->setObjectName(QStringLiteral("TaskDetails"));
    TaskDetails->addTab(new QWidget, QStringLiteral("Task Info"));
    TaskDetails->addTab(new QWidget, QStringLiteral("Predecessors/Successors"));
    TaskDetails->addTab(new QWidget, QStringLiteral("History"));
    NoTask->addWidget(TaskDetails);

    ProjectPages = new QTabWidget;
    ProjectPages->setObjectName(QStringLiteral("ProjectPages"));
    auto* projectInfo = new QWidget;
    auto* form = new QFormLayout(projectInfo);
    ProjectTitle = new QLineEdit;
    ProjectTitle->setObjectName(QStringLiteral("ProjectTitle"));
    ProjectTitle->setMaxLength(50);
    ProjectOwner = new QComboBox;
    ProjectOwner->setObjectName(QStringLiteral("ProjectOwner"));
    ProjectStatus = new QComboBox;
    ProjectStatus->setObjectName(QStringLiteral("ProjectStatus"));
    ProjectStart = dateBox(QStringLiteral("ProjectStart"), QStringLiteral("Start Date"));
    ProjectDue = dateBox(QStringLiteral("ProjectDue"), QStringLiteral("Due Date"));
    ProjectComplete = dateBox(QStringLiteral("ProjectComplete"), QStringLiteral("Date Complete"));
    form->addRow(QStringLiteral("Title"), ProjectTitle);
    form->addRow(QStringLiteral("Owner"), ProjectOwner);
    form->addRow(QStringLiteral("Status"), ProjectStatus);
    form->addRow(QStringLiteral("Start Date"), ProjectStart);
    form->addRow(QStringLiteral("Due Date"), ProjectDue);
    form->addRow(QStringLiteral("Date Complete"), ProjectComplete);
    ProjectPages->addTab(projectInfo, QStringLiteral("Project Info"));
    ProjectPages->addTab(new QWidget, QStringLiteral("History"));
    NoTask->addWidget(ProjectPages);
    MainSplitter->addWidget(NoTask);
    MainSplitter->setStretchFactor(0, 1);
    MainSplitter->setStretchFactor(1, 0);
    MainSplitter->setSizes({660, 330});
    outer->addWidget(MainSplitter, 1);
    setCentralWidget(central);

    StatusPanel0 = new QLabel;
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel1 = new QLabel;
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->addWidget(StatusPanel0, 1);
    statusBar()->addPermanentWidget(StatusPanel1);
}

bool TMain::FormCreate() {
    auto* splash = new TSplash;
    splash->showAsSplash();

    TaskDetails->setCurrentIndex(0);
    ProjectPages->setCurrentIndex(0);

    settingsFileName = os::settingsFilePath();
    m_settingsFileExisted = QFileInfo::exists(settingsFileName);
    if (m_settingsFileExisted) {
        QString error;
        if (!settingsList.loadFromFile(settingsFileName, &error)) {
            // Defaults for this run; the file stays as it is rather than being overwritten at close.
            m_settingsUnreadable = true;
            m_settingsFileExisted = false;
            settingsList.clear();
            Dialogs::message(
                error + QStringLiteral("\n\nDefault settings are used for this session and the file is "
                                       "left unchanged."),
                MsgKind::Warning, this);
        }
    }
    SortFieldList.clear();

    if (!identifyUser()) {
        delete splash;
        return false;
    }
    loadSavedViews();

    const bool projectAdmin = Projects2->menuAction()->isVisible();
    for (QWidget* w : std::initializer_list<QWidget*>{ProjectTitle, ProjectOwner, ProjectStatus, ProjectStart,
                                                      ProjectDue, ProjectComplete})
        w->setEnabled(projectAdmin);
    applyAutoRefresh(AutoRefresh1->isChecked());

    while (splash->isVisible()) {
        QApplication::processEvents();
        QThread::msleep(125);
    }
    delete splash;
    return true;
}

bool TMain::identifyUser() {
    LoginName = os::loginName().left(255);
    engine::TableDataset& users = dm1->EUsers;
    if (users.locate(QStringLiteral("Username"), LoginName)) {
        if (users.fieldByName(QStringLiteral("Enabled")).asInteger() != 1 ||
            users.fieldByName(QStringLiteral("Enabled")).isNull()) {
            Dialogs::message(
                QStringLiteral("User ") + LoginName +
                    QStringLiteral(" is not enabled in the Vorrel database.  Please contact your Vorrel "
                                   "administrator."),
                MsgKind::Error, this);
            return false;
        }
        Projects2->menuAction()->setVisible(users.fieldByName(QStringLiteral("ProjectAdmin")).asInteger() ==
                                            1);
        CurrentUserID = users.fieldByName(QStringLiteral("ID")).asInteger();
        Administration1->menuAction()->setVisible(
            users.fieldByName(QStringLiteral("Administrator")).asInteger() == 1);
        return true;
    }
    dm1->RunQuery(QStringLiteral("SELECT COUNT(*) as TheCount FROM USERS"));
    const qint64 count = dm1->EQuery.fieldByName(QStringLiteral("TheCount")).asInteger();
    dm1->EQuery.close();
    Dialogs::message(
        QStringLiteral("User ") + LoginName +
            QStringLiteral(" has not been established as a Vorrel user.  Please contact your Vorrel "
                           "administrator. (Total user count: ") +
            QString::number(count) + QLatin1Char(')'),
        MsgKind::Error, this);
    return false;
}

void TMain::loadSavedViews() {
    SavedViews1->clear();
    engine::TableDataset& views = dm1->EViews;
    views.close();
    views.setFilter(QStringLiteral("UserID = ") + QString::number(CurrentUserID));
    // In the table's key order (user, title), not in the order the views happened to be saved.
    views.open();
    for (views.first(); !views.eof(); views.next()) {
        const QString title = views.fieldByName(QStringLiteral("Title")).asString();
        QAction* item = SavedViews1->addAction(menuCaption(title));
        item->setData(title);
        connect(item, &QAction::triggered, this, [this, title] { SavedViewClick(title); });
    }
}

void TMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TMain::FormShow() {
    if (m_settingsFileExisted) {
        RestoreView(settingsList);
    } else {
        SortFieldList = {QStringLiteral("Priority=N"), QStringLiteral("Title=N")};
        UsernameList->clear();
    }
    TaskTree->setFocus();
}

void TMain::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

void TMain::FormClose() {
    if (m_settingsUnreadable)
        return;
    SaveView(settingsList);
    QString error;
    if (!settingsList.saveToFile(settingsFileName, &error))
        Dialogs::message(error, MsgKind::Warning, this);
}

void TMain::SaveView(SettingsList& list) const {
    list.setFlag(QStringLiteral("MainMax"), isMaximized());
    const QRect frame = frameGeometry();
    list.setInteger(QStringLiteral("MainLeft"), frame.left());
    list.setInteger(QStringLiteral("MainTop"), frame.top());
    list.setInteger(QStringLiteral("MainHeight"), frame.height());
    list.setInteger(QStringLiteral("MainWidth"), frame.width());
    list.setInteger(QStringLiteral("RightWidth"), NoTask->width());
    list.setInteger(QStringLiteral("Tab"), TabControl1->currentIndex());
    list.setCommaList(QStringLiteral("SortFields"), SortFieldList);
    list.setSwitch(QStringLiteral("AutoRefresh"), Timer1->isActive());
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
    SortFieldList = list.commaList(QStringLiteral("SortFields"));
    TabControl1Change();
    const bool on = list.switchValue(QStringLiteral("AutoRefresh"), true);
    AutoRefresh1->setChecked(on);
    applyAutoRefresh(on);
}

void TMain::TabControl1Change() {
    LoadTaskList();
}

void TMain::LoadTaskList() {
    // The task tree fills this in; the signal tells who asked for a reload.
    emit taskListLoaded();
}

void TMain::Exit1Click() {
    close();
}

void TMain::Refresh1Click() {
    LoadTaskList();
}

void TMain::applyAutoRefresh(bool on) {
    if (on)
        Timer1->start();
    else
        Timer1->stop();
    StatusPanel1->setText(on ? QStringLiteral("Auto Refresh: On") : QStringLiteral("Auto Refresh: Off"));
}

void TMain::AutoRefresh1Click() {
    applyAutoRefresh(AutoRefresh1->isChecked());
}

void TMain::Timer1Timer() {
    if (dm1->ETasks.editing() || QApplication::activeWindow() != this)
        return;
    LoadTaskList();
}

void TMain::View1Click() {
    AutoRefresh1->setChecked(Timer1->isActive());
    SavedViews1->menuAction()->setEnabled(!SavedViews1->actions().isEmpty());
}

void TMain::VorrelHelp1Click() {
    const QString manual = os::programFolder() + QStringLiteral("/VorrelUserManual.pdf");
    if (!QFileInfo::exists(manual)) {
        Dialogs::message(QStringLiteral("The user manual %1 cannot be found.").arg(manual), MsgKind::Warning,
                         this);
        return;
    }
    if (!os::shellOpen(manual))
        Dialogs::message(QStringLiteral("No program could be started to open %1.").arg(manual),
                         MsgKind::Warning, this);
}

void TMain::VorrelForums1Click() {
    const QString forum = QStringLiteral(VORREL_FORUM_URL);
    if (!os::shellOpen(forum))
        Dialogs::message(QStringLiteral("No program could be started to open %1.").arg(forum),
                         MsgKind::Warning, this);
}

void TMain::AboutVorrel1Click() {
    TSplash about(this);
    about.showAsAbout();
}

void TMain::CreateLocalDatabase1Click() {
    dm1->CreateLocalDatabase();
}

void TMain::SavedViewClick(const QString& title) {
    dm1->RunQuery(QStringLiteral("SELECT Settings FROM Views WHERE UserID = ? AND Title = ?"),
                  {CurrentUserID, title});
    if (dm1->EQuery.isEmpty()) {
        dm1->EQuery.close();
        return;
    }
    SettingsList view;
    view.setBytes(dm1->EQuery.fieldByName(QStringLiteral("Settings")).asBytes());
    dm1->EQuery.close();
    RestoreView(view);
}

void TMain::showMessage(const QString& text, MessageKind kind) {
    Dialogs::message(text,
                     kind == MessageKind::Error     ? MsgKind::Error
                     : kind == MessageKind::Warning ? MsgKind::Warning
                                                    : MsgKind::Information,
                     this);
}
