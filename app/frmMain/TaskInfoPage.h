#pragma once

#include "controls/TreeComboBox.h"
#include "frmMain/RecordPage.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class Tdm1;
struct TaskNodeData;
namespace controls {
class DateEdit;
class FieldLinks;
class ReverseSpinBox;
} // namespace controls
namespace records {
struct Choices;
} // namespace records

// The Task Info page: the current task's fields bound to the task dataset, and the navigator that
// saves or discards the edit with a comment for the journal.
class TaskInfoPage : public RecordPage {
    Q_OBJECT
  public:
    explicit TaskInfoPage(Tdm1& dm, QWidget* parent = nullptr);
    ~TaskInfoPage() override;

    // Binds the fields once the task dataset is open; until then the page shows nothing.
    void bind();

    void setStatusChoices(const records::Choices& statuses);
    void setUserChoices(const records::Choices& users);
    void setProjectChoices(const QList<controls::TreeComboBox::Item>& projects);

    // Shows the current row: its fields, completion date and id.
    void refresh();
    // Only the bound fields.
    void refreshFields();
    // For typing a title over the one shown.
    void focusTitle();
    // What the tree shows of the task, as the page has it now, saved or not.
    void copyToNode(TaskNodeData& node) const;

  private:
    void layOut();

    QLineEdit* Title = nullptr;
    QComboBox* AssignedTo = nullptr;
    QComboBox* Status = nullptr;
    controls::ReverseSpinBox* Priority = nullptr;
    controls::DateEdit* EstComplDate = nullptr;
    QCheckBox* DBCheckBox1 = nullptr;
    controls::DateEdit* Due = nullptr;
    controls::TreeComboBox* Project = nullptr;
    QPlainTextEdit* Description = nullptr;
    QLineEdit* DBEdit1 = nullptr;
    QLineEdit* DBText7 = nullptr;
};
