#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>

class AppContext;
class Tdm1;
class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QSplitter;
class QTableView;
class QToolButton;
class SettingsList;
class TTaskReassignment;
class UsersModel;
namespace controls {
class FieldLinks;
}
namespace engine {
class EngineError;
}

// User maintenance: the user table as a grid and, beside it, the current user's fields. The
// window always leaves at least one enabled administrator behind, and a user who still has open
// tasks is deleted only once the user says where those tasks go.
class TUserForm : public QDialog {
    Q_OBJECT
  public:
    // owner: the window this one stays in front of; it is not the Qt parent, so that the
    // controls' names stay this window's own.
    explicit TUserForm(AppContext& app, QWidget* owner = nullptr);
    ~TUserForm() override;

    // "&User Maintenance...": for administrators only, the window modally.
    void Users1Click();
    // Placement, panel width and column widths from the settings record.
    void FormCreate(const SettingsList& list);
    void saveSettings(SettingsList& list) const;
    void FormShow();
    void Insert1Click();
    void Delete1Click();
    void UsernameExit();
    // Whether the window may close now; says why not.
    bool FormCloseQuery();
    // Stores the record being edited, or drops a new row nothing was typed into; false (with
    // the reason shown) when it cannot be stored.
    bool leaveRecord();
    bool postRecord();
    void cancelRecord();

    QSplitter* Splitter = nullptr;
    QTableView* UserGrid = nullptr;
    QWidget* Panel1 = nullptr;
    QLineEdit* Username = nullptr;
    QLineEdit* DisplayName = nullptr;
    QCheckBox* Enabled = nullptr;
    QCheckBox* Administrator = nullptr;
    QCheckBox* ProjectAdmin = nullptr;
    QToolButton* Post = nullptr;
    QToolButton* Cancel = nullptr;
    QMenu* Edit1 = nullptr;
    QAction* Insert1 = nullptr;
    QAction* Delete1 = nullptr;
    TTaskReassignment* TaskReassignment = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

  private:
    Tdm1& m_dm;
    void buildLayout();
    void bindControls();
    void rowChosen(int row, int previous);
    // Puts the grid's current row on the record's row without moving the record.
    void showRecordRow();
    void recordShown();
    void updateNavigator();
    void message(const QString& text);
    // A refusal of the stored rows as a warning, any other engine error as an error.
    void showError(const engine::EngineError& e);
    int rightWidth() const;
    void applyRightWidth();
    void resizeOuter(int dw, int dh);

    QPointer<QWidget> m_owner;
    UsersModel* m_model = nullptr;
    std::unique_ptr<controls::FieldLinks> m_links;
    int m_rightWidth = 190;
    QSize m_outerSize; // from the settings, applied at the first showing
    bool m_shown = false;
    bool m_syncing = false;
};
