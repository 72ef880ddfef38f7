#pragma once

// The scratchpad's plan without its window: copying a project into the tree, keeping links to
// nodes sound, converting to and from templates, storing templates, and creating the real
// projects and tasks. Database errors reach the caller as engine::EngineError.

#include "dm/ScratchNodeData.h"
#include "dm/Template.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class Tdm1;
namespace engine {
class Database;
}

// The first node in tree order whose ID is id, or NoNode.
controls::NodeId FindNode(const ScratchTreeStore& store, qint64 id);

// Adds the project with everything below it as the last child of parent (NoNode: the top level):
// under each project its live sub-projects by title, then its live tasks in the order they were
// made, every copied node Incomplete. Nothing is added for a project that does not exist.
void CopyProjectBranch(engine::Database& db, ScratchTreeStore& store, qint32 projectId,
                       controls::NodeId parent);
// Links every task of the tree to those of its database predecessors that are in the tree, in the
// order the links were made.
void LoadProjectLinks(engine::Database& db, ScratchTreeStore& store);

// Removes the node with its subtree, and every link to them from the tasks that remain.
void RemoveScratchNode(ScratchTreeStore& store, controls::NodeId node);

// Gives the k-th task in tree order the ID k.
void NumberScratchTasks(ScratchTreeStore& store);
// The tree as a template holds it; each link becomes the current ID of the task it refers to.
std::vector<TemplateNode> ScratchToTemplate(const ScratchTreeStore& store);
// Replaces the whole tree with the template's nodes and resolves their links.
void LoadScratchTree(ScratchTreeStore& store, const std::vector<TemplateNode>& roots);
// Turns each task's PredIDs into Preds: the first task in tree order holding each id, leaving out
// ids that name no other task and repeats.
void ResolveLinks(ScratchTreeStore& store);

// Templates, through the data module's template table. Names are compared exactly.
bool TemplateExists(Tdm1& dm, const QString& name);
// Overwrites the template of that name, or adds it.
void StoreTemplate(Tdm1& dm, const QString& name, const QByteArray& data);
// Nothing when there is no template of that name (any more).
std::optional<QByteArray> LoadTemplateData(Tdm1& dm, const QString& name);
void DeleteTemplate(Tdm1& dm, const QString& name);
void RenameTemplate(Tdm1& dm, const QString& name, const QString& newName);

// Writes every project, task and link of the plan through the data module's records, in tree
// order, parents before children, and stores the new ids in the nodes. All or nothing: after an
// error no row is left and the nodes keep the ids they had. Pending edits of the task and project
// records are saved first; both records stand where they stood afterwards. Refused (a Refusal)
// when the current user's stored row does not allow maintaining projects.
void CreateNewProject(Tdm1& dm, ScratchTreeStore& store);
