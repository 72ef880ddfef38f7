#pragma once

#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

// Asked when a user who still has open tasks is deleted: whom those tasks go to.
class TTaskReassignment : public QDialog {
    Q_OBJECT
  public:
    explicit TTaskReassignment(QWidget* parent = nullptr);

    // The users to choose from, in list order. An empty list leaves only "Leave tasks unassigned".
    void setUsers(const QList<qint64>& ids, const QStringList& names);
    // The chosen user's id, or -1 for nobody.
    qint64 assignee() const;

    QLabel* Label1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* AssignTasks = nullptr;
    QComboBox* AssignTo = nullptr;
    QPushButton* Ok = nullptr;
    QPushButton* Cancel = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QList<qint64> m_ids;
};
