#pragma once

#include <QString>
#include <QStringView>

namespace engine {

// The order of titles and names: accents and case count only between otherwise equal texts, and
// it is the same on every machine. Returns -1, 0 or 1.
int compareText(const QString& a, const QString& b);
// The same without the last step: texts that differ only in case compare equal.
int compareFolded(QStringView a, QStringView b);

} // namespace engine
