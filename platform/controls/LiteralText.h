#pragma once

#include <QString>

namespace controls {

// Text for a place where Qt guesses whether a text is markup (tooltips, and labels left to guess):
// a text Qt would take for markup comes back escaped, so that it shows exactly as written and can
// neither load a file as a picture nor draw anything else; other text is returned as it is.
QString literalText(const QString& text);

} // namespace controls
