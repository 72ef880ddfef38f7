#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <vector>

// A scratchpad plan as a template stores it: a tree of plain records, no widgets. The scratchpad
// copies its tree into one of these to save and builds its nodes from one after loading. Links
// travel as task IDs: on saving, each link is the current ID of the task it refers to; after loading,
// every link names exactly one other task of the tree (the first in tree order holding that ID).
struct TemplateNode {
    qint64 ID = 0; // -1 for a project node
    QString Title;
    qint16 Status = 0;
    qint16 Priority = 0;
    qint32 AssignedTo = 0; // Users.ID, -1 for none
    double StartDate = 0;  // date-time numbers; 0 is no date
    double Due = 0;
    double EstComplDate = 0;
    QString Description;
    QList<qint64> PredIDs; // the predecessors of a task, in link order; empty for a project
    bool Expanded = false;
    std::vector<TemplateNode> Children;

    bool isProject() const { return ID == -1; }
};

// The row height the scratchpad's tree reports in the stored node headers.
constexpr quint32 TemplateRowHeight = 18;

// Save as Template's numbering: the k-th task in tree order gets ID k, and every link is rewritten
// to the new ID of the task it named (the first task in tree order that held it). A link that names
// no task is dropped. Project nodes keep -1.
void NumberTemplateTasks(std::vector<TemplateNode>& roots);

// The whole tree as TemplateData, written as the nodes stand (number the tasks first). Text is
// written as UTF-8.
QByteArray WriteTemplateData(const std::vector<TemplateNode>& roots, quint32 rowHeight = TemplateRowHeight);

// One node's payload, appended to out.
void ScratchTreeSaveNode(QByteArray& out, const TemplateNode& node);
// Reads one node's payload fields from the start of payload into node; false when they do not fit.
// Text that is not UTF-8 is read as Windows-1252; a date that is not a finite day of the years 1 to
// 9999 reads as no date.
bool ScratchTreeLoadNode(QByteArrayView payload, TemplateNode& node);

// Reads TemplateData into roots. Returns an empty text on success; otherwise the message to show,
// with roots left empty. Links that name no other task of the tree, or repeat one, are dropped.
QString ReadTemplateData(QByteArrayView data, std::vector<TemplateNode>& roots);
