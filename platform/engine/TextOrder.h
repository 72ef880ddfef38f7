#pragma once

#include <QString>

namespace engine {

// The order of titles and names: accents and case count only between otherwise equal texts, and
// it is the same on every machine. Returns -1, 0 or 1.
int compareText(const QString& a, const QString& b);

} // namespace engine
