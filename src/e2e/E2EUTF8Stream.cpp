#include "e2e/E2EUTF8Stream.h"

#include <utility>

#include "platform/VectorCode.h"

namespace varnu {
namespace {

qsizetype announcedLength(unsigned char lead) {
    if (lead <= 0x7f)
        return 1;
    if (lead >= 0xc2 && lead <= 0xdf)
        return 2;
    if (lead >= 0xe0 && lead <= 0xef)
        return 3;
    if (lead >= 0xf0 && lead <= 0xf4)
        return 4;
    return 1;
}

bool isContinuation(unsigned char byte) {
    return byte >= 0x80 && byte <= 0xbf;
}

// What a non-ASCII lead byte asks of what follows: how many continuation bytes (0: the byte
// starts no character), and the range of the first of them, which is what rules out overlong
// forms (E0, F0), surrogates (ED) and code points beyond U+10FFFF (F4).
struct LeadRule {
    int need;
    unsigned char lo;
    unsigned char hi;
};

LeadRule leadRule(unsigned char lead) {
    LeadRule rule{0, 0x80, 0xbf};
    if (lead >= 0xc2 && lead <= 0xdf) {
        rule.need = 1;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        rule.need = 2;
        if (lead == 0xe0)
            rule.lo = 0xa0;
        else if (lead == 0xed)
            rule.hi = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        rule.need = 3;
        if (lead == 0xf0)
            rule.lo = 0x90;
        else if (lead == 0xf4)
            rule.hi = 0x8f;
    }
    return rule;
}

// How many bytes from p (a non-ASCII byte, n > 0 bytes left) are one character, or, when
// `whole` comes back false, one maximal subpart of an ill-formed sequence (at least a byte).
qsizetype sequenceLength(const unsigned char* p, qsizetype n, bool& whole) {
    const LeadRule rule = leadRule(p[0]);
    qsizetype j = 1;
    while (j <= rule.need && j < n) {
        const unsigned char b = p[j];
        if (j == 1 ? (b < rule.lo || b > rule.hi) : !isContinuation(b))
            break;
        ++j;
    }
    whole = rule.need > 0 && j == rule.need + 1;
    return j;
}

// Where the complete characters of a buffer end: an incomplete sequence at its very end (at
// most three bytes) waits for the next chunk.
qsizetype completeLength(const QByteArray& buffer) {
    qsizetype cut = buffer.size();
    const qsizetype lowest = qMax<qsizetype>(0, buffer.size() - 3);
    for (qsizetype i = buffer.size() - 1; i >= lowest; --i) {
        const auto byte = static_cast<unsigned char>(buffer[i]);
        if (isContinuation(byte))
            continue;
        if (i + announcedLength(byte) > buffer.size())
            cut = i;
        break;
    }
    return cut;
}

// UTF-8 to text, each ill-formed sequence replaced by one U+FFFD per maximal subpart (the
// Unicode Standard's recommended practice): "E2 94" is one replacement, not two. Written
// straight into the answer's storage: no byte gives more than one UTF-16 unit (a four-byte
// sequence gives two), and terminal output is mostly runs of ASCII copied in a tight loop.
#ifdef VARNU_VECTOR_X86
// Thirty-two bytes a step; answers how many leading bytes were ASCII and widened.
__attribute__((target("avx2"))) qsizetype widenAsciiAvx2(const unsigned char* in, qsizetype n,
                                                         char16_t* out) {
    qsizetype i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i chunk = vector::load256(in + i);
        if (vector::topBits256(chunk) != 0)
            break;
        vector::widen256(chunk, out + i);
    }
    return i;
}

// Sixty-four, then thirty-two bytes a step; answers how many leading bytes are ASCII, give
// or take the last few, which the caller checks.
__attribute__((target("avx2"))) qsizetype asciiPrefixAvx2(const unsigned char* in, qsizetype n) {
    qsizetype i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m256i a = vector::load256(in + i);
        const __m256i b = vector::load256(in + i + 32);
        if (vector::topBits256(_mm256_or_si256(a, b)) != 0)
            break;
    }
    for (; i + 32 <= n; i += 32) {
        if (vector::topBits256(vector::load256(in + i)) != 0)
            break;
    }
    return i;
}
#endif

QString decodeReplacing(const char* data, qsizetype size) {
    QString text(size, Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(text.data());
    char16_t* out = begin;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    qsizetype i = 0;
    while (i < size) {
        // ASCII is checked and widened in one pass, thirty-two or sixteen bytes at a time.
#ifdef VARNU_VECTOR_X86
        if (vector::hasAvx2()) {
            const qsizetype done = widenAsciiAvx2(p + i, size - i, out);
            i += done;
            out += done;
        }
#endif
#if defined(__SSE2__)
        while (i + 16 <= size) {
            const __m128i chunk = vector::load128(p + i);
            if (vector::topBits128(chunk) != 0)
                break;
            vector::widen128(chunk, out);
            out += 16;
            i += 16;
        }
#endif
        while (i < size && p[i] < 0x80)
            *out++ = char16_t(p[i++]);
        if (i >= size)
            break;
        const unsigned char lead = p[i];
        const LeadRule rule = leadRule(lead);
        if (rule.need == 0) {
            *out++ = u'\ufffd';
            ++i;
            continue;
        }
        const int need = rule.need;
        char32_t cp = lead & (0x3f >> need);
        qsizetype j = i + 1;
        int got = 0;
        while (got < need && j < size) {
            const unsigned char b = p[j];
            const bool ok = got == 0 ? (b >= rule.lo && b <= rule.hi) : isContinuation(b);
            if (!ok)
                break;
            cp = (cp << 6) | (b & 0x3f);
            ++got;
            ++j;
        }
        if (got == need) {
            // Written as code units: QString::fromUcs4 would take a U+FEFF for a byte-order
            // mark and drop it from the text.
            if (cp > 0xffff) {
                *out++ = QChar::highSurrogate(cp);
                *out++ = QChar::lowSurrogate(cp);
            } else {
                *out++ = char16_t(cp);
            }
        } else {
            *out++ = u'\ufffd';
        }
        i = j;
    }
    text.truncate(out - begin);
    return text;
}

// How many leading bytes are ASCII.
qsizetype asciiPrefix(const unsigned char* p, qsizetype n) {
    qsizetype i = 0;
#ifdef VARNU_VECTOR_X86
    if (vector::hasAvx2())
        i = asciiPrefixAvx2(p, n);
#endif
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        if (vector::topBits128(vector::load128(p + i)) != 0)
            break;
    }
#endif
    while (i < n && p[i] < 0x80)
        ++i;
    return i;
}

// How many leading bytes are whole, well-formed characters; an ill-formed sequence (a
// truncated one included) starts right after them, unless they are all n. One look at the
// next sixteen bytes tells a short ASCII run (between box drawing, or words of another
// script), stepped over at once, from a long one, left to the vector steps.
qsizetype wellFormedPrefix(const unsigned char* p, qsizetype n) {
    qsizetype i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
#if defined(__SSE2__)
            if (i + 16 <= n) {
                const unsigned high = vector::topBits128(vector::load128(p + i));
                i += high != 0 ? vector::firstLane(high) : 16 + asciiPrefix(p + i + 16, n - i - 16);
                continue;
            }
#endif
            while (i < n && p[i] < 0x80)
                ++i;
            continue;
        }
        bool whole = false;
        const qsizetype length = sequenceLength(p + i, n - i, whole);
        if (!whole)
            return i;
        i += length;
    }
    return n;
}

// UTF-8 to well-formed UTF-8 with the same replacements as decodeReplacing; `good` leading
// bytes are already known to be well-formed. Only reached when something is ill-formed.
QByteArray encodeReplacing(const char* data, qsizetype size, qsizetype good) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    QByteArray out;
    out.reserve(size + 8);
    qsizetype i = 0;
    for (;;) {
        out.append(data + i, good);
        i += good;
        if (i >= size)
            break;
        bool whole = false;
        i += sequenceLength(p + i, size - i, whole);
        out.append("\xef\xbf\xbd", 3);
        good = wellFormedPrefix(p + i, size - i);
    }
    return out;
}

}  // namespace

QString E2EUTF8Stream::append(const QByteArray& chunk) {
    // Without a carried partial character the chunk is read as it is, not copied.
    const QByteArray buffer = m_carry.isEmpty() ? chunk : m_carry + chunk;
    m_carry.clear();
    if (buffer.isEmpty())
        return {};
    const qsizetype cut = completeLength(buffer);
    // A fresh buffer, so the carry never pins the whole chunk's storage.
    m_carry = QByteArray(buffer.constData() + cut, buffer.size() - cut);
    return decodeReplacing(buffer.constData(), cut);
}

QString E2EUTF8Stream::flush() {
    if (m_carry.isEmpty())
        return {};
    const QString text = decodeReplacing(m_carry.constData(), m_carry.size());
    m_carry.clear();
    return text;
}

QByteArray E2EUTF8Stream::appendUtf8(const QByteArray& chunk) {
    const bool carriedIn = !m_carry.isEmpty();
    QByteArray buffer = carriedIn ? m_carry + chunk : chunk;
    m_carry.clear();
    if (buffer.isEmpty())
        return {};
    const qsizetype cut = completeLength(buffer);
    m_carry = QByteArray(buffer.constData() + cut, buffer.size() - cut);
    const qsizetype good =
        wellFormedPrefix(reinterpret_cast<const unsigned char*>(buffer.constData()), cut);
    if (good < cut)
        return encodeReplacing(buffer.constData(), cut, good);
    // Well-formed, the common case: the chunk itself, or its complete part copied once. A
    // buffer joined to a carry is ours alone, so it is cut short where it is.
    if (cut == buffer.size())
        return buffer;
    if (!carriedIn)
        return QByteArray(buffer.constData(), cut);
    buffer.truncate(cut);
    return buffer;
}

QByteArray E2EUTF8Stream::flushUtf8() {
    const QByteArray held = std::exchange(m_carry, QByteArray());
    const qsizetype good =
        wellFormedPrefix(reinterpret_cast<const unsigned char*>(held.constData()), held.size());
    return good == held.size() ? held : encodeReplacing(held.constData(), held.size(), good);
}

}  // namespace varnu
