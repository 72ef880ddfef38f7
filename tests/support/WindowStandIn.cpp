#include "support/WindowStandIn.h"

#include <utility>

void WindowStandIn::watch(Tdm1& dm) {
    RecordingHost::watch(dm);
    // The lambdas read the fields at each call, so a test may set the comments after watch.
    dm.setCommentSources([this] { return taskComment; }, [this] { return projectComment; });
    dm.setDetailsShown(true);
    DataEvents* e = &dm.events();
    // Every pair must share one member-pointer type, so only signals without arguments fit in this
    // list; those that carry values are connected one by one below.
    const auto plain = {std::pair{&DataEvents::taskInsertStarted, "taskInsertStarted"},
                        {&DataEvents::taskEditStarted, "taskEditStarted"},
                        {&DataEvents::taskStored, "taskStored"},
                        {&DataEvents::taskCancelled, "taskCancelled"},
                        {&DataEvents::taskListsRead, "taskListsRead"},
                        {&DataEvents::taskRecordChanged, "taskRecordChanged"},
                        {&DataEvents::projectInsertStarted, "projectInsertStarted"},
                        {&DataEvents::projectEditStarted, "projectEditStarted"},
                        {&DataEvents::projectCancelled, "projectCancelled"}};
    for (const auto& [signal, name] : plain)
        connect(e, signal, this, [this, name] { events << QString::fromLatin1(name); });
    connect(e, &DataEvents::taskCancelling, this,
            [this](bool inserting) { events << QStringLiteral("taskCancelling %1").arg(inserting); });
    connect(e, &DataEvents::dependencyListMoved, this, [this](bool predecessors, bool hasRows) {
        events << QStringLiteral("dependencyListMoved %1 %2").arg(predecessors).arg(hasRows);
    });
    // For id 7 and title Roof this logs "projectStored 7 Roof".
    connect(e, &DataEvents::projectStored, this, [this](qint64 id, const QString& title) {
        events << QStringLiteral("projectStored %1 %2").arg(id).arg(title);
    });
    connect(e, &DataEvents::projectCancelling, this,
            [this](bool inserting) { events << QStringLiteral("projectCancelling %1").arg(inserting); });
    // The changes text is appended as it comes, line breaks included.
    connect(e, &DataEvents::projectHistoryMoved, this,
            [this](const QString& changes) { events << QStringLiteral("projectHistoryMoved ") + changes; });
}
