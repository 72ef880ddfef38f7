#include "frmMain/HistoryPage.h"

#include "widgets/RowsModel.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>

HistoryPage::HistoryPage(Of of, QWidget* parent) : QWidget(parent) {
    const bool task = of == Of::Task;
    setObjectName(task ? QStringLiteral("TabSheet3") : QStringLiteral("HistorySheet"));
    m_pane.fill(this, this, task ? QStringLiteral("HistoryGrid") : QStringLiteral("ProjectHistoryGrid"),
                task ? QStringLiteral("TaskChanges") : QStringLiteral("ProjectChanges"),
                [this](int row) { showRow(row); });
    if (task) {
        // The task history's widths are the user's, kept in the settings: a stretched last column
        // would ignore its own.
        m_pane.grid->horizontalHeader()->setStretchLastSection(false);
    } else {
        // Long change texts of projects wrap.
        m_pane.changes->setWordWrap(true);
    }
}

void HistoryPage::reload(engine::Dataset& journal) {
    m_reloading = true;
    m_pane.rows->reload(journal);
    m_reloading = false;
    if (m_pane.rows->rowCount() > 0)
        m_pane.grid->setCurrentIndex(m_pane.rows->index(0, 0));
    else
        showRow(-1);
}

void HistoryPage::showChanges(const QString& changes) {
    if (!m_reloading)
        m_pane.changes->setText(changes);
}

void HistoryPage::showRow(int row) {
    showChanges(m_pane.showFields(row));
}
