#pragma once

#include <QDialog>

class AppContext;
class Tdm1;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;

// "Find Tasks": words looked up in every task, whatever the filters show. The list follows the
// typing after a short pause; Enter or a double click chooses a task, which the main window then
// shows. The words and the list stay for the next time.
class TFindTasks : public QDialog {
    Q_OBJECT
  public:
    explicit TFindTasks(AppContext& app, QWidget* parent = nullptr);

    // The chosen task after the window was accepted.
    qint64 chosenTask() const { return m_chosen; }
    // Runs the search of the words typed now, without waiting for the pause.
    void search();

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void choose();
    void showCount(int count, bool more);

    Tdm1& m_dm;
    QLineEdit* FindWords = nullptr;
    QTreeWidget* FindResults = nullptr;
    QLabel* FindStatus = nullptr;
    QPushButton* ShowTask = nullptr;
    QTimer* m_pause = nullptr;
    QString m_searched;
    qint64 m_chosen = 0;
};
