#pragma once

#include "dm/Purge.h"

#include <QDialog>
#include <QPointer>

class AppContext;
class Tdm1;
class QCheckBox;
class QLabel;
class QPushButton;
namespace controls {
class DateEdit;
}

// The criteria of the purge of old tasks, and the command that runs it.
class TDeleteForm : public QDialog {
    Q_OBJECT
  public:
    // owner: the window this one is centred on; it is not the Qt parent, so that the controls'
    // names stay this window's own.
    explicit TDeleteForm(AppContext& app, QWidget* owner = nullptr);

    // "De&lete Old Tasks...": for administrators only; the dialog, the selection, the
    // confirmation and the deletes.
    void DeleteOldTasks1Click();
    // A year back from today, each time the dialog shows.
    void FormShow();
    PurgeCriteria criteria() const;

    QLabel* Label1 = nullptr;
    controls::DateEdit* PriorTo = nullptr;
    QLabel* Label2 = nullptr;
    QCheckBox* DeletedTasks = nullptr;
    QCheckBox* CompletedTasks = nullptr;
    QCheckBox* IncompleteTasks = nullptr;
    QCheckBox* TasksOnHold = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    Tdm1& m_dm;
    QPointer<QWidget> m_owner;
};
