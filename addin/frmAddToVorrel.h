#pragma once

#include "uParentedWnd.h"

#include <QStringList>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QPlainTextEdit;
namespace controls {
class DateEdit;
class ReverseSpinBox;
class TreeComboBox;
} // namespace controls
namespace engine {
class Database;
class TableDataset;
} // namespace engine

// "Add To Vorrel": completes a new task from a mail's subject and text and stores it, with its
// journal row, in the database beside the add-in's library, over a connection of its own.
class TdlgTranslate : public TParentedForm {
    Q_OBJECT
  public:
    explicit TdlgTranslate(automation::WindowHandle parentWindow);
    ~TdlgTranslate() override;

    // Finds the user and opens the database. False when the dialog must not open (no user with
    // the login as its name, or a disabled one); the user has been told why.
    bool FormCreate();
    void setMail(const QString& subject, const QString& text);

    // Where the add-in's library file lies; "" when not found.
    static QString ModulePath();

  protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormShow();
    void OkClick();
    void FormClose();
    void buildControls();
    void createControls();
    void layOutControls();
    void loadProjects();

    QLineEdit* Subject;
    controls::ReverseSpinBox* Priority;
    QComboBox* Status;
    controls::DateEdit* Due;
    controls::DateEdit* EstComplDate;
    QComboBox* AssignedTo;
    controls::TreeComboBox* Project;
    QPlainTextEdit* OriginalTxt;
    QPushButton* Ok;
    QPushButton* CloseBtn;

    QString LoginName;
    QString DataPath;
    QStringList UserIDs;
    qint64 CurrentUserID = -1;
    std::unique_ptr<engine::Database> EDBDatabase1;
    std::unique_ptr<engine::TableDataset> EProjects;
    std::unique_ptr<engine::TableDataset> ETasks;
};
