#pragma once

#include "dm/SettingsList.h"
#include "dm/dm.h"

#include <QMainWindow>
#include <QStringList>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QTabBar;
class QTabWidget;
class QTimer;
class QTreeView;
class QComboBox;
class QDateEdit;
class QSplitter;
class TSplash;

// The main window: who is at the keyboard, what they may do, the task view and its settings.
class TMain : public QMainWindow, public DmHost {
    Q_OBJECT
  public:
    explicit TMain(QWidget* parent = nullptr);
    ~TMain() override;

    // The start-up steps; false when the login may not use the program, which then ends.
    bool FormCreate();

    void LoadTaskList();
    void SaveView(SettingsList& list) const;
    void RestoreView(const SettingsList& list);

    void Exit1Click();
    void Refresh1Click();
    void AutoRefresh1Click();
    void Timer1Timer();
    void VorrelHelp1Click();
    void VorrelForums1Click();
    void AboutVorrel1Click();
    void CreateLocalDatabase1Click();
    void SavedViewClick(const QString& title);
    void TabControl1Change();
    void View1Click();

    void showMessage(const QString& text, MessageKind kind) override;

    QString LoginName;
    qint64 CurrentUserID = -1;
    SettingsList settingsList;
    QString settingsFileName;
    QStringList SortFieldList;

    QMenu* File1 = nullptr;
    QMenu* Edit1 = nullptr;
    QMenu* View1 = nullptr;
    QMenu* SavedViews1 = nullptr;
    QMenu* Projects2 = nullptr;
    QMenu* Administration1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* Refresh1 = nullptr;
    QAction* AutoRefresh1 = nullptr;
    QAction* DatabaseConfiguration1 = nullptr;
    QAction* VorrelHelp1 = nullptr;
    QAction* VorrelForums1 = nullptr;
    QAction* AboutVorrel1 = nullptr;
    QTimer* Timer1 = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;
    QTabBar* TabControl1 = nullptr;
    QTreeView* TaskTree = nullptr;
    QStackedWidget* NoTask = nullptr;
    QTabWidget* TaskDetails = nullptr;
    QTabWidget* ProjectPages = nullptr;
    QLineEdit* UsernameList = nullptr;
    QLineEdit* StatusList = nullptr;
    QLineEdit* ProjectList = nullptr;
    QLineEdit* ProjectTitle = nullptr;
    QComboBox* ProjectOwner = nullptr;
    QComboBox* ProjectStatus = nullptr;
    QDateEdit* ProjectStart = nullptr;
    QDateEdit* ProjectDue = nullptr;
    QDateEdit* ProjectComplete = nullptr;
    QSplitter* MainSplitter = nullptr;

  signals:
    void taskListLoaded();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildMenus();
    void buildLayout();
    void FormShow();
    void FormClose();
    bool identifyUser();
    void loadSavedViews();
    void applyAutoRefresh(bool on);

    bool m_shown = false;
    bool m_settingsUnreadable = false;
    bool m_settingsFileExisted = false;
};
