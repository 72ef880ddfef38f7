#pragma once

#include <QByteArray>
#include <QString>

namespace os {

// 8-bit text from files and blobs that may have been written on Windows: bytes that are well-formed
// UTF-8 are read as UTF-8 (a leading byte-order mark included, so that the text writes back to the
// same bytes); anything else is read as Windows-1252, its five unassigned bytes as the C1 controls
// of the same value.
QString decodeUtf8OrCp1252(const QByteArray& bytes);

// Whether bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isWellFormedUtf8(const QByteArray& bytes);

} // namespace os
