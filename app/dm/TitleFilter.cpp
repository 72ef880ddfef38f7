#include "dm/TitleFilter.h"

#include "dm/TaskList.h"
#include "engine/TextOrder.h"

#include <QRegularExpression>

void TitleFilter::setText(const QString& typed) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    m_words = engine::foldText(typed).split(space, Qt::SkipEmptyParts);
}

void TitleFilter::prepare() {
    // In id order, as the filter asks: the folds then lie in memory in the order they are searched.
    for (controls::NodeId n = 0; n < m_tree.idLimit(); ++n)
        if (m_tree.isValid(n))
            keeps(n);
}

bool TitleFilter::keeps(controls::NodeId node) const {
    const TaskNodeData& record = m_tree.record(node);
    if (!record.isTask())
        return false;
    if (size_t(node) >= m_folded.size())
        m_folded.resize(size_t(node) + 1);
    auto& [title, folded] = m_folded[size_t(node)];
    // The same shared text is the same title: only a new one is compared, and only a changed one
    // folded again. A node never seen has an empty title and fold, as an empty title needs.
    if (title.constData() != record.Title.constData()) {
        if (title != record.Title)
            folded = engine::foldText(record.Title);
        title = record.Title;
    }
    for (const QString& word : m_words)
        if (!folded.contains(word))
            return false;
    return true;
}
