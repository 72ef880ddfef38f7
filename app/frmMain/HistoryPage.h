#pragma once

#include "widgets/DetailWidgets.h"

#include <QWidget>

class QTableView;
namespace engine {
class Dataset;
} // namespace engine

// The journal of the current task or project: its rows, the chosen row's fields and its changes.
class HistoryPage : public QWidget {
    Q_OBJECT
  public:
    enum class Of { Task, Project };
    explicit HistoryPage(Of of, QWidget* parent = nullptr);

    // Reads the journal rows again and shows the first.
    void reload(engine::Dataset& journal);
    // Shows a change text; ignored while the page reloads, since reading moves the journal
    // through every row.
    void showChanges(const QString& changes);
    // The window keeps the column widths in its settings.
    QTableView* grid() const { return m_pane.grid; }

  private:
    void showRow(int row);

    panel::HistoryPane m_pane;
    bool m_reloading = false;
};
