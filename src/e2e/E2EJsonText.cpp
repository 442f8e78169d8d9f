#include "e2e/E2EJsonText.h"

#include <QJsonDocument>
#include <QJsonParseError>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace varnu {
namespace {

bool needsEscape(unsigned char b) {
    return b < 0x20 || b == '"' || b == '\\';
}

// Appends runs of plain bytes in one go: the frames carry long Base64 texts.
void appendEscaped(QByteArray& out, const QString& value) {
    static constexpr char hex[] = "0123456789abcdef";
    const QByteArray utf8 = value.toUtf8();
    const char* p = utf8.constData();
    const qsizetype n = utf8.size();
    out.reserve(out.size() + n + 2);
    out += '"';
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(p[i]);
        if (!needsEscape(b))
            continue;
        out.append(p + start, i - start);
        start = i + 1;
        switch (b) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out += hex[b >> 4];
                out += hex[b & 0x0f];
        }
    }
    out.append(p + start, n - start);
    out += '"';
}

}  // namespace

void E2EJsonText::key(QLatin1StringView name) {
    if (m_text.size() > 1)
        m_text += ',';
    m_text += '"';
    m_text.append(name.data(), name.size());
    m_text += "\":";
}

E2EJsonText& E2EJsonText::string(QLatin1StringView name, const QString& value) {
    key(name);
    // Most values (Base64, ids) are plain ASCII that needs no escaping: narrow them straight
    // into the text in one pass, and only if something needed care redo the value escaped.
    const qsizetype at = m_text.size();
    const qsizetype n = value.size();
    m_text.resize(at + n + 2);
    char* o = m_text.data() + at;
    const char16_t* p = reinterpret_cast<const char16_t*>(value.constData());
    *o++ = '"';
    if (e2ePlainPrefix(p, n, o) == n) {
        o[n] = '"';
        return *this;
    }
    m_text.truncate(at);
    appendEscaped(m_text, value);
    return *this;
}

E2EJsonText& E2EJsonText::integer(QLatin1StringView name, qint64 value) {
    key(name);
    m_text += QByteArray::number(value);
    return *this;
}

E2EJsonText& E2EJsonText::raw(QLatin1StringView name, const QByteArray& json) {
    key(name);
    m_text += json;
    return *this;
}

namespace {

#if defined(__x86_64__) || defined(__i386__)
bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// Thirty-two units per step, as the SSE2 loop below; answers where it stopped.
__attribute__((target("avx2"))) qsizetype plainPrefixAvx2(const char16_t* in, qsizetype n,
                                                          char* out) {
    const __m256i space = _mm256_set1_epi8(0x20);
    const __m256i quote = _mm256_set1_epi8('"');
    const __m256i backslash = _mm256_set1_epi8('\\');
    qsizetype i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 16));
        const __m256i v = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
        const __m256i stop = _mm256_or_si256(
            _mm256_cmpgt_epi8(space, v),
            _mm256_or_si256(_mm256_cmpeq_epi8(v, quote), _mm256_cmpeq_epi8(v, backslash)));
        if (out)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), v);
        if (const unsigned mask = unsigned(_mm256_movemask_epi8(stop)))
            return i + __builtin_ctz(mask);
    }
    return i;
}
#endif

}  // namespace

qsizetype e2ePlainPrefix(const char16_t* in, qsizetype n, char* out) {
    return e2ePlainPrefix(in, n, out, E2ESimd::avx2);
}

qsizetype e2ePlainPrefix(const char16_t* in, qsizetype n, char* out, E2ESimd simd) {
    qsizetype i = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (simd >= E2ESimd::avx2 && hasAvx2()) {
        i = plainPrefixAvx2(in, n, out);
        if (i + 32 <= n)
            return i;
    }
#endif
#ifdef __SSE2__
    // Sixteen units per step: packing with unsigned saturation turns anything above 255
    // into 0 or 255, and one signed comparison then catches both those and the controls.
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    for (; simd >= E2ESimd::sse && i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8));
        const __m128i v = _mm_packus_epi16(a, b);
        const __m128i stop =
            _mm_or_si128(_mm_cmplt_epi8(v, space),
                         _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)));
        if (out)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
        if (const int mask = _mm_movemask_epi8(stop))
            return i + __builtin_ctz(unsigned(mask));
    }
#endif
    for (; i < n; ++i) {
        const char16_t c = in[i];
        if (c < 0x20 || c >= 0x80 || c == u'"' || c == u'\\')
            return i;
        if (out)
            out[i] = char(c);
    }
    return n;
}

std::optional<QJsonObject> e2eParseObject(QByteArrayView text) {
    QJsonParseError error;
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), text.size()), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

}  // namespace varnu
