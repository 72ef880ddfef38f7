/*
 * Reads bytes as UTF-8 when every byte belongs to a well-formed sequence, and as Windows-1252
 * otherwise. isWellFormedUtf8 steps through the bytes by the lengths sequenceLength reports and
 * fails on the first 0. decodeUtf8OrCp1252 repeats the same walk to assemble each code point, so
 * it can rely on every sequence being complete and valid. The fallback turns each byte into
 * exactly one UTF-16 unit.
 */
#include "os/TextEncoding.h"

namespace os {
namespace {

// Windows-1252 for 0x80..0x9F; the rest of the page is Latin-1.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Bytes of the form 10xxxxxx, which may only follow a lead byte.
bool isContinuation(uchar c) {
    return (c & 0xC0) == 0x80;
}

// Length of the well-formed sequence starting at p[i], or 0. The second byte's range rules out
// overlong forms, surrogates and code points above U+10FFFF.
int sequenceLength(const uchar* p, qsizetype i, qsizetype n) {
    const uchar c = p[i];
    if (c < 0x80)
        return 1;
    int length;
    uchar low = 0x80, high = 0xBF;
    // C0 and C1 could only start overlong forms and F5..FF lie above U+10FFFF, so they, like stray
    // continuation bytes, fall to the final branch.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // The length check keeps every read inside the array; only the second byte needs a narrowed
    // range, later ones just have to be continuation bytes.
    if (n - i < length || p[i + 1] < low || p[i + 1] > high)
        return 0;
    for (int k = 2; k < length; ++k)
        if (!isContinuation(p[i + k]))
            return 0;
    return length;
}

} // namespace

bool isWellFormedUtf8(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const int length = sequenceLength(p, i, n);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

QString decodeUtf8OrCp1252(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    QString text;
    // Output never needs more units than there are bytes: 1-, 2- and 3-byte sequences give one
    // unit and 4-byte ones give two.
    text.reserve(n);
    if (isWellFormedUtf8(bytes)) {
        // Decoded here rather than by QString::fromUtf8, which drops a leading byte-order mark.
        for (qsizetype i = 0; i < n;) {
            const int length = sequenceLength(p, i, n);
            // The lead byte keeps its low 7 - length bits and each continuation byte adds six.
            // Example: C3 A9 has length 2, so C3 & 0x1F = 0x03, then (0x03 << 6) | 0x29 = 0xE9.
            char32_t code = length == 1 ? p[i] : p[i] & (0xFF >> (length + 1));
            for (int k = 1; k < length; ++k)
                code = (code << 6) | (p[i + k] & 0x3F);
            // Code points above U+FFFF need a surrogate pair in UTF-16.
            if (code > 0xFFFF) {
                text.append(QChar(QChar::highSurrogate(code)));
                text.append(QChar(QChar::lowSurrogate(code)));
            } else {
                text.append(QChar(char16_t(code)));
            }
            i += length;
        }
        return text;
    }
    for (qsizetype i = 0; i < n; ++i) {
        const uchar c = p[i];
        // Bytes outside 0x80..0x9F map to the code point of the same value.
        text.append(QChar(c >= 0x80 && c <= 0x9F ? kCp1252High[c - 0x80] : char16_t(c)));
    }
    return text;
}

} // namespace os
