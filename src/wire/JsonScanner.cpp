/*
 * Pulls JSON values straight out of a byte range by moving one cursor, m_p, towards m_end.
 * readString tries a run of plain ASCII first and falls back to readEscapedString, which decodes
 * escapes and UTF-8 in full. skipValue walks a whole value with the same string reader, so skipped
 * text is checked as strictly as text that is kept. A refused scalar leaves the cursor at its
 * first byte, where another read can be tried; readKey and a nested skipValue may stop further on.
 */
#include "wire/JsonScanner.h"
#include "platform/Hex.h"

#include <cstring>

namespace varnu {

namespace {

// Plain ASCII that a string holds as it is: printable, no quote, no backslash.
bool isPlain(unsigned char c) {
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

// Code points the scanner leaves to the tree decoder: NUL and the noncharacters, whose
// treatment is the parser's own business.
bool isAwkward(char32_t c) {
    // The mask drops the plane and the lowest bit, so one test catches the last two code points of
    // each plane: 0x1FFFF & 0xFFFE is 0xFFFE.
    return c == 0 || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// Takes the whole word or leaves the cursor alone. The size test comes first so that memcmp cannot
// read past m_end. The byte after the word is not examined: in "nullx" the x is left for the next
// read.
bool JsonScanner::literal(const char* word, qsizetype size) {
    if (m_end - m_p < size || std::memcmp(m_p, word, std::size_t(size)) != 0)
        return false;
    m_p += size;
    return true;
}

bool JsonScanner::consumeNull() {
    skipSpace();
    return literal("null", 4);
}

bool JsonScanner::readBool(bool& out) {
    skipSpace();
    if (literal("true", 4)) {
        out = true;
        return true;
    }
    if (literal("false", 5)) {
        out = false;
        return true;
    }
    return false;
}

bool JsonScanner::readKey(QByteArrayView& key) {
    skipSpace();
    if (m_p == m_end || *m_p != '"')
        return false;
    const char* start = ++m_p;
    while (m_p < m_end && isPlain(static_cast<unsigned char>(*m_p)))
        ++m_p;
    if (m_p == m_end || *m_p != '"')
        return false;
    // The view points into the scanned bytes, so the key lives only as long as they do. It is set
    // before the colon is checked and must not be used when the read fails.
    key = QByteArrayView(start, m_p - start);
    ++m_p;
    return consume(':');
}

bool JsonScanner::readString(QString& out) {
    skipSpace();
    if (m_p == m_end || *m_p != '"')
        return false;
    const char* start = m_p + 1;
    const char* q = start;
    while (q < m_end && isPlain(static_cast<unsigned char>(*q)))
        ++q;
    if (q < m_end && *q == '"') {
        // Bytes below 0x80 mean the same in Latin-1 and UTF-8, so no decoding is needed. Until
        // this succeeds m_p stays on the opening quote, where readEscapedString expects it.
        out = QString::fromLatin1(start, q - start);
        m_p = q + 1;
        return true;
    }
    return readEscapedString(out);
}

// The quote is not stored, so with a capacity of 10 a ten-character date fits exactly; an eleventh
// character stops the loop, is not a quote and refuses the string. The view has no terminator and
// points into the buffer, so refilling the buffer changes it.
bool JsonScanner::readShortText(char16_t* buffer, qsizetype capacity, QStringView& out) {
    skipSpace();
    if (m_p == m_end || *m_p != '"')
        return false;
    const char* q = m_p + 1;
    qsizetype n = 0;
    while (q < m_end && n < capacity && isPlain(static_cast<unsigned char>(*q)))
        buffer[n++] = char16_t(static_cast<unsigned char>(*q++));
    if (q == m_end || *q != '"')
        return false;
    out = QStringView(buffer, n);
    m_p = q + 1;
    return true;
}

bool JsonScanner::readEscapedString(QString& out) {
    // At the opening quote. Every byte becomes at most one UTF-16 unit, so the byte count
    // bounds the length.
    const char* p = m_p + 1;
    QString text;
    text.resize(m_end - p);
    char16_t* dst = reinterpret_cast<char16_t*>(text.data());
    char16_t* const begin = dst;
    // Code points above U+FFFF become a surrogate pair: for U+1F600 the offset is 0xF600, giving
    // 0xD800 + 0x3D and 0xDC00 + 0x200, that is D83D DE00.
    auto put = [&dst](char32_t c) {
        if (c >= 0x10000) {
            *dst++ = char16_t(0xD800 + ((c - 0x10000) >> 10));
            *dst++ = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            *dst++ = char16_t(c);
        }
    };
    auto hex4 = [this, &p](char32_t& c) {
        if (m_end - p < 4)
            return false;
        const int value = hex4Value(p);
        if (value < 0)
            return false;
        c = char32_t(value);
        p += 4;
        return true;
    };
    while (p < m_end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"') {
            // The text was sized for all the input left, so it is cut to the units written. The
            // caller's string is untouched until this point.
            text.truncate(dst - begin);
            out = std::move(text);
            m_p = p + 1;
            return true;
        }
        if (c < 0x20)
            return false;
        if (c == '\\') {
            if (++p == m_end)
                return false;
            const char e = *p++;
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    put(char32_t(e));
                    break;
                case 'b':
                    put(U'\b');
                    break;
                case 'f':
                    put(U'\f');
                    break;
                case 'n':
                    put(U'\n');
                    break;
                case 'r':
                    put(U'\r');
                    break;
                case 't':
                    put(U'\t');
                    break;
                case 'u': {
                    char32_t u = 0;
                    if (!hex4(u))
                        return false;
                    if (u >= 0xDC00 && u <= 0xDFFF)
                        return false;  // a low surrogate alone
                    if (u >= 0xD800 && u <= 0xDBFF) {
                        char32_t low = 0;
                        if (m_end - p < 2 || p[0] != '\\' || p[1] != 'u')
                            return false;
                        p += 2;
                        if (!hex4(low) || low < 0xDC00 || low > 0xDFFF)
                            return false;
                        // Reverses the split in put: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
                        // 0x1F600.
                        u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                    }
                    if (isAwkward(u))
                        return false;
                    put(u);
                    break;
                }
                default:
                    return false;
            }
            continue;
        }
        if (c < 0x80) {
            *dst++ = char16_t(c);
            ++p;
            continue;
        }
        // Well-formed UTF-8 only: no overlong forms, no surrogates, nothing above U+10FFFF.
        int extra = 0;
        char32_t cp = 0;
        // Bounds for the second byte only; later ones use the full 80..BF. Raising lo after E0 or
        // F0 shuts out overlong forms, lowering hi after ED shuts out surrogates, and lowering it
        // after F4 stops at U+10FFFF.
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        if (m_end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            const unsigned char b = static_cast<unsigned char>(p[i]);
            if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF))
                return false;
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (b & 0x3F);
        }
        if (isAwkward(cp))
            return false;
        put(cp);
        p += extra + 1;
    }
    return false;
}

bool JsonScanner::readInt64(qint64& out) {
    skipSpace();
    const char* p = m_p;
    const bool negative = p < m_end && *p == '-';
    if (negative)
        ++p;
    const char* digits = p;
    while (p < m_end && isDigit(*p))
        ++p;
    const qsizetype count = p - digits;
    // Eighteen digits stay below 10^18, so neither the sum below nor its negation can overflow a
    // qint64. A lone 0 passes, 007 does not.
    if (count == 0 || count > 18 || (digits[0] == '0' && count > 1))
        return false;
    if (p < m_end && (*p == '.' || *p == 'e' || *p == 'E'))
        return false;
    qint64 n = 0;
    for (const char* d = digits; d < p; ++d)
        n = n * 10 + (*d - '0');
    out = negative ? -n : n;
    m_p = p;
    return true;
}

bool JsonScanner::skipString() {
    QString ignored;
    return readString(ignored);
}

bool JsonScanner::skipNumber() {
    // -?(0|[1-9][0-9]*)(.[0-9]+)?, at most 17 digits in all: a number any parser reads the
    // same way. Exponents and longer numbers are left to the tree decoder.
    const char* p = m_p;
    if (p < m_end && *p == '-')
        ++p;
    const char* digits = p;
    while (p < m_end && isDigit(*p))
        ++p;
    qsizetype count = p - digits;
    if (count == 0 || (digits[0] == '0' && count > 1))
        return false;
    if (p < m_end && *p == '.') {
        const char* fraction = ++p;
        while (p < m_end && isDigit(*p))
            ++p;
        if (p == fraction)
            return false;
        // The limit covers both sides of the point, without sign or point: -12.50 counts as 4.
        count += p - fraction;
    }
    if (count > 17 || (p < m_end && (*p == 'e' || *p == 'E')))
        return false;
    m_p = p;
    return true;
}

bool JsonScanner::skipValue(int depth) {
    constexpr int kMaxDepth = 32;
    skipSpace();
    if (m_p == m_end)
        return false;
    switch (*m_p) {
        case '"':
            return skipString();
        case 't':
            return literal("true", 4);
        case 'f':
            return literal("false", 5);
        case 'n':
            return literal("null", 4);
        case '{': {
            // The outermost container has depth 0, so 32 nested levels pass and the 33rd is
            // refused, which bounds the recursion.
            if (depth >= kMaxDepth)
                return false;
            ++m_p;
            if (consume('}'))
                return true;
            do {
                QByteArrayView key;
                if (!readKey(key) || !skipValue(depth + 1))
                    return false;
            } while (consume(','));
            return consume('}');
        }
        case '[': {
            if (depth >= kMaxDepth)
                return false;
            ++m_p;
            if (consume(']'))
                return true;
            // A comma commits to another element: in "[1,]" the next skipValue meets the bracket,
            // falls to skipNumber and fails for want of a digit.
            do {
                if (!skipValue(depth + 1))
                    return false;
            } while (consume(','));
            return consume(']');
        }
        default:
            return skipNumber();
    }
}

}  // namespace varnu
