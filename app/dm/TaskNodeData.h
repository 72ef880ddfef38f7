#pragma once

#include <QByteArray>
#include <QString>

// The record of every node of the task tree. A node is a task exactly when ID is not -1.
struct TaskNodeData {
    qint64 ID = 0;
    QString Title;
    qint16 Status = 0;
    qint16 Priority = 0;
    bool Working = false;
    QString AssignedName;
    qint32 Project = 0; // project node: the project it stands for
    QString ProjectTitle;
    qint32 AssignedTo = 0; // task node: the user; project node: see projectParent()
    double Due = 0;        // date-time numbers; 0 is no date
    double EstComplDate = 0;
    double DateComplete = 0;
    char PredState = 0; // 'N' none, 'C' all complete, 'I' some not complete
    char SuccState = 0;
    // Derived at load time: the task's sort key, upper-cased once instead of at every comparison.
    // After a load it may point into the tree's key arena: copy it with QString(key.data(), size)
    // to keep it past the next load.
    QString SortKey;
    // Its first eight characters as two numbers, so that most comparisons never read the text.
    quint64 SortPrefix = 0;
    quint64 SortPrefix2 = 0;

    bool isTask() const { return ID != -1; }
    bool isUnassigned() const { return ID == -1 && Project == -1; }
    bool isProject() const { return ID == -1 && Project != -1; }

    // A project node has no user, so its parent project (-1 at the top) shares the user's slot:
    // the tree holds a record per node, and a field more would cost every task node.
    qint32 projectParent() const { return AssignedTo; }
    void setProjectParent(qint32 parent) { AssignedTo = parent; }
};
