#include "controls/LiteralText.h"

#include <QTextDocument>

namespace controls {

QString literalText(const QString& text) {
    // The same test Qt applies to such text, so that only what it would misread changes form.
    if (!Qt::mightBeRichText(text))
        return text;
    // Whitespace kept as written, as in a plain tooltip.
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

} // namespace controls
