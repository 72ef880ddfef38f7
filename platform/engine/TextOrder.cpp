#include "engine/TextOrder.h"

namespace engine {
namespace {

bool isAscii(const QChar* s, int n) {
    for (int i = 0; i < n; ++i)
        if (s[i].unicode() >= 0x80)
            return false;
    return true;
}

// Letters without their accents and case: the first level of comparison.
QString baseForm(const QString& s) {
    const QString decomposed = s.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (QChar ch : decomposed) {
        const auto cat = ch.category();
        if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining ||
            cat == QChar::Mark_Enclosing)
            continue;
        out.append(ch);
    }
    return out.toCaseFolded();
}

int sign(int v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

} // namespace

int compareFolded(QStringView a, QStringView b) {
    int r;
    if (isAscii(a.data(), int(a.size())) && isAscii(b.data(), int(b.size()))) {
        r = a.compare(b, Qt::CaseInsensitive);
    } else {
        const QString sa = a.toString(), sb = b.toString();
        r = baseForm(sa).compare(baseForm(sb));
        if (r == 0)
            r = sa.toCaseFolded().compare(sb.toCaseFolded());
    }
    return sign(r);
}

QString foldText(const QString& text) {
    // An ASCII start decomposes to itself and folds letter by letter, so only the rest is taken apart.
    qsizetype ascii = 0;
    while (ascii < text.size() && text.at(ascii).unicode() < 0x80)
        ++ascii;
    QString folded = text.left(ascii).toCaseFolded();
    if (ascii < text.size())
        folded += baseForm(text.mid(ascii));
    return folded;
}

TextKey::TextKey(const QString& text) : m_base(foldText(text)), m_text(text) {
    for (qsizetype i = 0; i < 4; ++i)
        m_prefix = m_prefix << 16 | (i < m_base.size() ? m_base.at(i).unicode() : 0);
}

int TextKey::compare(const TextKey& other) const {
    if (m_prefix != other.m_prefix)
        return m_prefix < other.m_prefix ? -1 : 1;
    if (const int r = m_base.compare(other.m_base))
        return sign(r);
    if (m_text == other.m_text)
        return 0;
    if (const int r = m_text.toCaseFolded().compare(other.m_text.toCaseFolded()))
        return sign(r);
    return -sign(m_text.compare(other.m_text));
}

int compareText(const QString& a, const QString& b) {
    int r = compareFolded(a, b);
    if (r == 0)
        // Lower case before upper case, then code points, so that only equal texts compare equal.
        r = -sign(a.compare(b));
    return r;
}

} // namespace engine
