#pragma once

#include "controls/TreeGrid.h"
#include "dm/TaskList.h"

#include <QDialog>

#include <functional>

class AppContext;
class Tdm1;
class QPushButton;

// A row of the task lookup list.
struct CessorNodeData {
    qint32 ID = 0;
    QString Title;
    QString Username;    // the assigned user's login name
    QString Description; // the status's description
};

using CessorStore = controls::TreeGridStore<CessorNodeData>;

// "Select Task": the tasks of the current filters that may become a predecessor (mode 'P') or a
// successor (mode 'S') of the current task. It stays open for further choices; each chosen task
// leaves the list.
class TSelectCessor : public QDialog {
    Q_OBJECT
  public:
    explicit TSelectCessor(AppContext& app, QWidget* parent = nullptr);

    // Fills the list for the current task and shows the window; returns at once, the window being
    // modal to the application. Engine errors reach the caller, and the window then stays hidden.
    void execute(QChar mode, qint64 currentTask, const TaskFilters& filters);
    QChar mode() const { return m_mode; }

    // Makes the link with the chosen task; true when it was made.
    std::function<bool(QChar mode, qint64 task)> assign;

    void AddPredecessorClick();

  private:
    Tdm1& m_dm;
    void FormShow(qint64 currentTask, const TaskFilters& filters);
    QVariant cellData(controls::NodeId node, int column, int role) const;
    void drawCell(QPainter& p, const controls::CellPaint& cell) const;

    CessorStore* m_store = nullptr;
    controls::TreeGrid* CessorGrid = nullptr;
    QPushButton* AddPredecessor = nullptr;
    QPushButton* Close = nullptr;
    QChar m_mode = QLatin1Char('P');
};
