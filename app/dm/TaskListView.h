#pragma once

#include "dm/TaskList.h"

#include <QList>
#include <QString>
#include <QStringList>

class SettingsList;

// What the task list of the main window is loaded with: the filters, the view and the sort order.
struct TaskListView {
    TaskFilters filters;
    bool projectView = false;
    QStringList sortFields;
};

enum class TaskFilter { Users, Statuses, Projects };

// The settings key that holds a filter list.
QString TaskFilterKey(TaskFilter which);

// One filter list from the record. Absent, or holding an entry that is not a number (or not a
// status code), it reads as absent, and the key is noted as unreadable in the record.
QList<qint64> ReadTaskFilter(const SettingsList& list, TaskFilter which, const QList<qint64>& absent);

// The view the main window opens with for user: from the user's settings record when there is one
// (a list it lacks puts no restriction), else this user's open and paused tasks of every project
// in the To-Do View, by priority and title.
TaskListView StartingTaskView(const SettingsList* settings, qint64 user);
