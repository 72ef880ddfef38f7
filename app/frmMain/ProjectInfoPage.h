#pragma once

#include "frmMain/RecordPage.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QLineEdit;
class Tdm1;
namespace controls {
class DateEdit;
class FieldLinks;
} // namespace controls
namespace records {
struct Choices;
} // namespace records

// The Project Info page: the current project's fields bound to the project dataset, and the
// navigator that saves or discards the edit with a comment for the journal.
class ProjectInfoPage : public RecordPage {
    Q_OBJECT
  public:
    explicit ProjectInfoPage(Tdm1& dm, QWidget* parent = nullptr);
    ~ProjectInfoPage() override;

    // Binds the fields once the project dataset is open.
    void bind();

    void setStatusChoices(const records::Choices& statuses);
    void setUserChoices(const records::Choices& users);
    // Only project administrators may change a project here.
    void setFieldsEnabled(bool enabled);

    void refresh();
    // For typing a title over the one shown.
    void focusTitle();

  private:
    QLineEdit* ProjectTitle = nullptr;
    QComboBox* ProjectOwner = nullptr;
    QComboBox* ProjectStatus = nullptr;
    controls::DateEdit* ProjectStart = nullptr;
    controls::DateEdit* ProjectDue = nullptr;
    controls::DateEdit* ProjectComplete = nullptr;
};
