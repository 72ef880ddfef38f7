#pragma once

#include <QObject>
#include <QString>

enum class MessageKind { Information, Warning, Error };

// What happened in the data module, for whoever shows it: the main window, or the message
// observers of tools and tests. Carries no widgets, so the record rules run without windows.
class DataEvents : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

  signals:
    // Text for the user; also while bulk work runs.
    void message(const QString& text, MessageKind kind);

    // A new task was begun with its defaults.
    void taskInsertStarted();
    void taskEditStarted();
    // The task was stored and its lists read again.
    void taskStored();
    // A cancel of the task record is about to undo the edit; inserting: a task never stored.
    void taskCancelling(bool inserting);
    void taskCancelled();
    // The current task's dependency lists and history were read again: no change of it is under way.
    void taskListsRead();
    // The current task row moved, was begun or restored.
    void taskRecordChanged();
    // A dependency list moved to another row or was read again.
    void dependencyListMoved(bool predecessors, bool hasRows);

    void projectInsertStarted();
    void projectEditStarted();
    void projectStored(qint64 id, const QString& title);
    // A cancel of the project record is about to undo the edit; inserting: a project never stored.
    void projectCancelling(bool inserting);
    void projectCancelled();
    // Another project history row became current (none: empty changes).
    void projectHistoryMoved(const QString& changes);
};
