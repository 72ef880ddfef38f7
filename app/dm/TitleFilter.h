#pragma once

#include "treemodel/TreeGridModel.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class TaskTreeStore;

// Which nodes of the task tree a quick filter keeps: the tasks whose titles hold every word typed,
// case and accents folded as titles compare. Each title is folded once and again only when it
// changed, so a keystroke costs a pass of plain searches over the loaded tasks.
class TitleFilter {
  public:
    explicit TitleFilter(const TaskTreeStore& tree) : m_tree(tree) {}

    // The words of typed; none keep every node.
    void setText(const QString& typed);
    bool active() const { return !m_words.isEmpty(); }
    bool keeps(controls::NodeId node) const;
    // Folds every title not folded yet, so that the first keystroke costs no more than the next.
    void prepare();

  private:
    const TaskTreeStore& m_tree;
    QStringList m_words;
    // Per node: the title as it was folded, and its fold.
    mutable std::vector<std::pair<QString, QString>> m_folded;
};
