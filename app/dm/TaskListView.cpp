/*
 * Maps each task filter to its settings key, reads one filter list back from a settings record,
 * and builds the view the task list opens with, from the record or from fixed defaults when there
 * is none.
 */
#include "dm/TaskListView.h"

#include "dm/SettingsList.h"
#include "dm/SortKey.h"

QString TaskFilterKey(TaskFilter which) {
    switch (which) {
    case TaskFilter::Users:
        return QStringLiteral("CheckedUserIDs");
    case TaskFilter::Statuses:
        return QStringLiteral("StatusSelection");
    case TaskFilter::Projects:
        // Projects leaves the switch, so the return after it gives its key, as it does for any
        // value no case names.
        break;
    }
    return QStringLiteral("ProjectSelection");
}

QList<qint64> ReadTaskFilter(const SettingsList& list, TaskFilter which, const QList<qint64>& absent) {
    const QString key = TaskFilterKey(which);
    if (!list.contains(key))
        return absent;
    QList<qint64> out;
    for (const QString& item : list.quotedList(key)) {
        bool ok = false;
        const qint64 v = item.toLongLong(&ok);
        // One bad entry rejects the whole list: for Statuses, "1,7" is noted as unreadable and
        // gives absent, not {1}.
        if (!ok || (which == TaskFilter::Statuses && (v < 0 || v > 3))) {
            list.noteUnreadable(key);
            return absent;
        }
        out << v;
    }
    return out;
}

TaskListView StartingTaskView(const SettingsList* settings, qint64 user) {
    TaskListView view;
    if (!settings) {
        view.filters.users = {user};
        view.filters.statuses = {1, 3};
        view.sortFields = DefaultSortFieldList();
        return view;
    }
    // A missing Tab reads as 0, the To-Do View.
    view.projectView = settings->integer(QStringLiteral("Tab"), 0) == 1;
    // Passing {} as absent makes a missing or unreadable list put no restriction on its column.
    view.filters.statuses = ReadTaskFilter(*settings, TaskFilter::Statuses, {});
    view.filters.projects = ReadTaskFilter(*settings, TaskFilter::Projects, {});
    view.sortFields = settings->quotedList(QStringLiteral("SortFields"), SettingsList::kSortFieldLimits);
    view.filters.users = ReadTaskFilter(*settings, TaskFilter::Users, {});
    return view;
}
