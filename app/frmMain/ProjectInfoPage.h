#pragma once

#include "widgets/DetailWidgets.h"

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
class ProjectInfoPage : public QWidget {
    Q_OBJECT
  public:
    explicit ProjectInfoPage(Tdm1& dm, QWidget* parent = nullptr);
    ~ProjectInfoPage() override;

    // Binds the fields once the project dataset is open.
    void bind();
    controls::FieldLinks& links() { return *m_links; }

    void setStatusChoices(const records::Choices& statuses);
    void setUserChoices(const records::Choices& users);
    // Only project administrators may change a project here.
    void setFieldsEnabled(bool enabled);

    void refresh();
    // For typing a title over the one shown.
    void focusTitle();

    QString comment() const;
    // Clears the comment; it takes text only while an edit runs.
    void setCommentEnabled(bool enabled);
    // Post and cancel are offered while the project is being edited.
    void setEditing(bool editing);

  signals:
    void postClicked();
    void cancelClicked();
    void writeFailed(const QString& message);
    // The focus left a field the tree shows.
    void fieldLeft();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Tdm1& m_dm;
    std::unique_ptr<controls::FieldLinks> m_links;
    QLineEdit* ProjectTitle = nullptr;
    QComboBox* ProjectOwner = nullptr;
    QComboBox* ProjectStatus = nullptr;
    controls::DateEdit* ProjectStart = nullptr;
    controls::DateEdit* ProjectDue = nullptr;
    controls::DateEdit* ProjectComplete = nullptr;
    panel::Navigator m_navigator;
};
