#include "dm/TitleFilter.h"

#include "dm/TaskList.h"
#include "engine/TextOrder.h"

#include <QRegularExpression>

void TitleFilter::setText(const QString& typed) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    m_words = engine::foldText(typed).split(space, Qt::SkipEmptyParts);
}

bool TitleFilter::keeps(controls::NodeId node) const {
    const TaskNodeData& record = m_tree.record(node);
    if (!record.isTask())
        return false;
    if (size_t(node) >= m_folded.size())
        m_folded.resize(size_t(node) + 1);
    auto& [title, folded] = m_folded[size_t(node)];
    // A node never seen has an empty title and fold, which an empty title needs anyway.
    if (title != record.Title) {
        title = record.Title;
        folded = engine::foldText(title);
    }
    for (const QString& word : m_words)
        if (!folded.contains(word))
            return false;
    return true;
}
