#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

// Chooses the fields the task tree is sorted by, their order, and which of them sort descending.
class TSortForm : public QDialog {
    Q_OBJECT
  public:
    explicit TSortForm(QWidget* parent = nullptr);

    // Loads the list, runs the dialog modally and, on Ok, writes the new list back. Returns the exec()
    // result; the caller reloads the task tree when it is Accepted.
    int execute(QStringList& sortFieldList);

    // Fills both lists from a sort list ("Name=Y" / "Name=N" entries, in priority order).
    void load(const QStringList& sortFieldList);
    // The sort list the dialog currently shows, as Ok would write it.
    QStringList result() const;

    QListWidget* AvailableFields = nullptr;
    QListWidget* SortFields = nullptr; // ticked entries sort descending
    QPushButton* AddButton = nullptr;
    QPushButton* RemoveButton = nullptr;
    QPushButton* UpButton = nullptr;
    QPushButton* DownButton = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

  private:
    void addField();
    void removeField();
    void moveField(int step);
};
