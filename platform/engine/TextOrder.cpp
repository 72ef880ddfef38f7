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

int compareText(const QString& a, const QString& b) {
    int r = compareFolded(a, b);
    if (r == 0)
        // Lower case before upper case, then code points, so that only equal texts compare equal.
        r = -sign(a.compare(b));
    return r;
}

} // namespace engine
