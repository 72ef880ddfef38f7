// "Find Tasks...": the search window, and the found task brought into the tree.
#include "frmMain/frmMain.h"

#include "controls/Dialogs.h"
#include "dm/TaskSearch.h"
#include "engine/EngineError.h"
#include "frmFindTasks/frmFindTasks.h"
#include "frmMain/FilterBar.h"
#include "frmMain/QuickFilter.h"

#include <QSqlQuery>

using controls::NodeId;
using controls::NoNode;

void TMain::FindTasks1Click() {
    // The search window is created on first use and kept, so later searches reuse the same window.
    if (!m_findTasks)
        m_findTasks = new TFindTasks(m_app, this);
    // A chosen task of 0 counts as no choice, and nothing is shown.
    if (m_findTasks->exec() == QDialog::Accepted && m_findTasks->chosenTask() != 0)
        showFoundTask(m_findTasks->chosenTask());
}

void TMain::showFoundTask(qint64 id) {
    NodeId node = FindNode(false, id);
    // NoNode means the task is not in the tree as the current filters build it.
    if (node == NoNode) {
        QString title;
        int status = 0;
        // The -1 values stay only if no row comes back, and in that case the function returns
        // before they are used.
        qint64 user = -1, project = -1;
        bool exists = false;
        try {
            m_dm.EDBDatabase1.select(
                QStringLiteral("SELECT Title, Status, AssignedTo, Project FROM Tasks WHERE ID = ?"), {id},
                [&](const QSqlQuery& q) {
                    // The callback runs only for a returned row, so a purged task leaves exists
                    // false.
                    exists = true;
                    title = q.value(0).toString();
                    status = q.value(1).toInt();
                    user = q.value(2).toLongLong();
                    project = q.value(3).toLongLong();
                });
        } catch (const engine::EngineError& e) {
            controls::Dialogs::message(e.message(), controls::MsgKind::Error, this);
            return;
        }
        if (!exists) {
            controls::Dialogs::message(
                QStringLiteral("The task is no longer there: it was purged meanwhile."),
                controls::MsgKind::Information, this);
            return;
        }
        const QString question =
            QStringLiteral("The current filters do not show the task \"%1\". Widen the filters to show it?")
                .arg(title);
        if (controls::Dialogs::ask(question, {controls::Button::Yes, controls::Button::No},
                                   controls::MsgKind::Confirmation, this) != controls::Button::Yes)
            return;
        // Pending edits to tasks and projects must be posted before the reload; if either fails,
        // the search stops there.
        if (!postOrReport(m_dm.ETasks) || !postOrReport(m_dm.EProjects))
            return;
        // The filters are widened from the task's own status, user and project, and the captions
        // are rebuilt before the reload.
        m_filterBar->setFilters(TaskSearch::widenedFor(m_filterBar->filters(), status, user, project));
        m_filterBar->rebuildCaptions();
        LoadTaskList();
        node = FindNode(false, id);
        // The task can still be missing if it changed between the query and the reload.
        if (node == NoNode) {
            controls::Dialogs::message(QStringLiteral("The task could not be shown: it changed meanwhile."),
                                       controls::MsgKind::Information, this);
            return;
        }
    }
    // The quick filter would hide it.
    if (!TaskStore->isShown(node))
        m_quickFilter->clear();
    // Passing true here, once the quick filter can no longer hide the node, brings the task up in
    // the tree.
    FindNode(true, id);
    TaskTree->setFocus(Qt::OtherFocusReason);
}
