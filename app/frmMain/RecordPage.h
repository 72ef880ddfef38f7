#pragma once

#include "widgets/DetailWidgets.h"

#include <QWidget>

#include <initializer_list>
#include <memory>

class QHBoxLayout;
class Tdm1;
namespace controls {
class FieldLinks;
} // namespace controls
namespace engine {
class TableDataset;
} // namespace engine

// What the Task Info and Project Info pages share: fields bound to one dataset, and the navigator
// that saves or discards the edit with a comment for the journal.
class RecordPage : public QWidget {
    Q_OBJECT
  public:
    ~RecordPage() override;

    // Whether the fields are bound yet: until the dataset is open the page shows nothing.
    bool bound() const { return m_links != nullptr; }
    controls::FieldLinks& links() { return *m_links; }

    QString comment() const;
    // Clears the comment; it takes text only while an edit runs.
    void setCommentEnabled(bool enabled);
    // Post and cancel are offered while the record is being edited.
    void setEditing(bool editing);

  signals:
    void postClicked();
    void cancelClicked();
    void writeFailed(const QString& message);
    // The focus left a field the tree shows.
    void fieldLeft();

  protected:
    RecordPage(Tdm1& dm, QWidget* parent);

    // The navigator's bar: buttons named prefix + "Post" and "Cancel", and the comment.
    QHBoxLayout* navigatorBar(const QString& prefix, const QString& commentName);
    // Binds each widget to its field of ds, anew; a write the dataset refuses is told by writeFailed.
    void bindFields(engine::TableDataset& ds, std::initializer_list<std::pair<const char*, QWidget*>> fields);
    // Leaving one of these tells fieldLeft.
    void reportLeaving(std::initializer_list<QWidget*> widgets);
    bool eventFilter(QObject* watched, QEvent* event) override;

    Tdm1& m_dm;
    std::unique_ptr<controls::FieldLinks> m_links;

  private:
    panel::Navigator m_navigator;
};
