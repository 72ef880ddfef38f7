#pragma once

#include "treemodel/TreeGridModel.h"

#include <QList>
#include <QString>

// The record of every node of the scratchpad's tree. A node is a project exactly when ID is -1.
struct ScratchNodeData {
    // A task: its Tasks.ID when copied or created, 1 when inserted, its number after a save.
    qint64 ID = 0;
    QString Title;
    qint16 Status = 0;
    qint16 Priority = 0;
    qint32 ProjectID = 0; // project node: the project it was copied from or created as; 0 for none
    qint32 AssignedTo = 0;
    double StartDate = 0; // date-time numbers; 0 is no date
    double Due = 0;
    double EstComplDate = 0;
    QString Description;
    // The task nodes this task depends on, in the order the links were made.
    QList<controls::NodeId> Preds;
    // The predecessors' ids as a template stored them, until they are resolved into Preds.
    QList<qint64> PredIDs;

    bool isProject() const { return ID == -1; }
};

using ScratchTreeStore = controls::TreeGridStore<ScratchNodeData>;
