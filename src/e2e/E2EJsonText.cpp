#include "e2e/E2EJsonText.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include "platform/VectorCode.h"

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

#ifdef VARNU_VECTOR_X86
// Thirty-two units per step, as the SSE2 loop below; answers where it stopped.
__attribute__((target("avx2"))) qsizetype plainPrefixAvx2(const char16_t* in, qsizetype n,
                                                          char* out) {
    qsizetype i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i v = vector::narrow256(in + i);
        if (out)
            vector::store256(out + i, v);
        if (const unsigned mask = vector::topBits256(vector::jsonStops256(v)))
            return i + vector::firstLane(mask);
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
#ifdef VARNU_VECTOR_X86
    if (simd >= E2ESimd::avx2 && vector::hasAvx2()) {
        i = plainPrefixAvx2(in, n, out);
        if (i + 32 <= n)
            return i;
    }
#endif
#ifdef __SSE2__
    // Sixteen units per step: packing with unsigned saturation turns anything above 255
    // into 0 or 255, and one signed comparison then catches both those and the controls.
    for (; simd >= E2ESimd::sse && i + 16 <= n; i += 16) {
        const __m128i v = vector::narrow128(in + i);
        if (out)
            vector::store128(out + i, v);
        if (const unsigned mask = vector::topBits128(vector::jsonStops128(v)))
            return i + vector::firstLane(mask);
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
