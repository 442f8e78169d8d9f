#include "e2e/E2EUTF8Stream.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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

// UTF-8 to text, each ill-formed sequence replaced by one U+FFFD per maximal subpart (the
// Unicode Standard's recommended practice): "E2 94" is one replacement, not two. Written
// straight into the answer's storage: no byte gives more than one UTF-16 unit (a four-byte
// sequence gives two), and terminal output is mostly runs of ASCII copied in a tight loop.
#if defined(__x86_64__) || defined(__i386__)
bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// Thirty-two bytes a step; answers how many leading bytes were ASCII and widened.
__attribute__((target("avx2"))) qsizetype widenAsciiAvx2(const unsigned char* in, qsizetype n,
                                                         char16_t* out) {
    qsizetype i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        if (_mm256_movemask_epi8(chunk) != 0)
            break;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_cvtepu8_epi16(_mm256_castsi256_si128(chunk)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 16),
                            _mm256_cvtepu8_epi16(_mm256_extracti128_si256(chunk, 1)));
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
#if defined(__x86_64__) || defined(__i386__)
        if (hasAvx2()) {
            const qsizetype done = widenAsciiAvx2(p + i, size - i, out);
            i += done;
            out += done;
        }
#endif
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        while (i + 16 <= size) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            if (_mm_movemask_epi8(chunk) != 0)
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(chunk, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(chunk, zero));
            out += 16;
            i += 16;
        }
#endif
        while (i < size && p[i] < 0x80)
            *out++ = char16_t(p[i++]);
        if (i >= size)
            break;
        const unsigned char lead = p[i];
        int need = 0;
        unsigned char lo = 0x80, hi = 0xbf;  // allowed range of the second byte
        char32_t cp = 0;
        if (lead >= 0xc2 && lead <= 0xdf) {
            need = 1;
            cp = lead & 0x1f;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            need = 2;
            cp = lead & 0x0f;
            if (lead == 0xe0)
                lo = 0xa0;
            else if (lead == 0xed)
                hi = 0x9f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            need = 3;
            cp = lead & 0x07;
            if (lead == 0xf0)
                lo = 0x90;
            else if (lead == 0xf4)
                hi = 0x8f;
        } else {
            *out++ = u'\ufffd';
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        int got = 0;
        while (got < need && j < size) {
            const unsigned char b = p[j];
            const bool ok = got == 0 ? (b >= lo && b <= hi) : isContinuation(b);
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

}  // namespace

QString E2EUTF8Stream::append(const QByteArray& chunk) {
    // Without a carried partial character the chunk is read as it is, not copied.
    const QByteArray buffer = m_carry.isEmpty() ? chunk : m_carry + chunk;
    m_carry.clear();
    if (buffer.isEmpty())
        return {};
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

}  // namespace varnu
