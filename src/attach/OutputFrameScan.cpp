#include "attach/OutputFrameScan.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "attach/WebSocketFrameReader.h"
#include "platform/Hex.h"

namespace varnu {

namespace {

struct Span {
    qsizetype begin = 0;  // after the opening quote
    qsizetype end = 0;    // at the closing quote
};

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The first byte at or after `at` that a string's walk must look at (a quote, a backslash or
// a control character), sixteen at a time; stops short of the last sixteen, which the walk
// reads one by one. Clears `ascii` when a byte it passes over is not ASCII.
qsizetype skipPlain(const char* data, qsizetype at, qsizetype size, bool& ascii) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i flip = _mm_set1_epi8(char(0x80));
    const __m128i controlEnd = _mm_set1_epi8(char(0x20 ^ 0x80));
    while (at + 16 <= size) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        // Unsigned c < 0x20 as a signed comparison with the top bit flipped.
        const __m128i control = _mm_cmplt_epi8(_mm_xor_si128(v, flip), controlEnd);
        const unsigned stops = unsigned(_mm_movemask_epi8(_mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)), control)));
        const unsigned high = unsigned(_mm_movemask_epi8(v));
        if (stops == 0) {
            if (high)
                ascii = false;
            at += 16;
            continue;
        }
        const int first = __builtin_ctz(stops);
        if (high & ((1u << first) - 1))
            ascii = false;
        return at + first;
    }
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
    Q_UNUSED(ascii);
#endif
    return at;
}

class Scanner {
public:
    explicit Scanner(QByteArrayView s) : m_s(s) {}

    void skipSpace() {
        while (m_at < m_s.size() && isSpace(m_s[m_at]))
            ++m_at;
    }
    bool take(char c) {
        skipSpace();
        if (m_at >= m_s.size() || m_s[m_at] != c)
            return false;
        ++m_at;
        return true;
    }
    bool atEnd() {
        skipSpace();
        return m_at == m_s.size();
    }
    // A string whose escapes are checked (every escape well formed, surrogates paired, no
    // raw control characters, the bytes UTF-8).
    std::optional<Span> string() {
        if (!take('"'))
            return std::nullopt;
        // The walk keeps its place in a local, whatever the compiler inlines: this loop runs
        // over every byte of every output frame.
        qsizetype at = m_at;
        const qsizetype begin = at;
        const char* const data = m_s.data();
        const qsizetype size = m_s.size();
        bool ascii = true;
        while (at < size) {
            at = skipPlain(data, at, size, ascii);
            if (at >= size)
                break;
            const unsigned char c = static_cast<unsigned char>(data[at]);
            if (c == '"') {
                const Span span{begin, at};
                m_at = at + 1;
                if (!ascii && !WebSocketFrameReader::isValidUtf8(
                                  m_s.sliced(span.begin, span.end - span.begin)))
                    return std::nullopt;
                return span;
            }
            if (c < 0x20)
                return std::nullopt;
            if (c >= 0x80) {
                ascii = false;
                ++at;
                continue;
            }
            if (c != '\\') {
                ++at;
                continue;
            }
            if (at + 1 >= size)
                return std::nullopt;
            const char e = data[at + 1];
            if (e == 'u' && at + 6 <= size && std::memcmp(data + at + 2, "001b", 4) == 0) {
                at += 6;  // ESC: most of terminal output's escapes
                continue;
            }
            if (e != 'u') {
                if (!std::strchr("\"\\/bfnrt", e) || e == '\0')
                    return std::nullopt;
                at += 2;
                continue;
            }
            if (at + 6 > size)
                return std::nullopt;
            const int unit = hex4Value(data + at + 2);
            if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF))
                return std::nullopt;
            at += 6;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (at + 6 > size || data[at] != '\\' || data[at + 1] != 'u')
                    return std::nullopt;
                const int low = hex4Value(data + at + 2);
                if (low < 0xDC00 || low > 0xDFFF)
                    return std::nullopt;
                at += 6;
            }
        }
        return std::nullopt;
    }
    QByteArrayView text(Span span) const { return m_s.sliced(span.begin, span.end - span.begin); }
    qsizetype at() const { return m_at; }
    void rewind(qsizetype at) { m_at = at; }

    // Passes over one value without checking its insides: the decoder the frame goes to
    // next reads it whole. Strings are skipped by their closing quote, nested values by
    // their depth.
    bool skipValue() {
        skipSpace();
        if (m_at >= m_s.size())
            return false;
        const char first = m_s[m_at];
        if (first == '"')
            return skipString();
        if (first != '{' && first != '[') {
            const qsizetype begin = m_at;
            while (m_at < m_s.size() && !isSpace(m_s[m_at]) && !std::strchr(",}]", m_s[m_at]))
                ++m_at;
            return m_at > begin;
        }
        int depth = 0;
        while (m_at < m_s.size()) {
            const char c = m_s[m_at];
            if (c == '"') {
                if (!skipString())
                    return false;
                continue;
            }
            ++m_at;
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0)
                    return true;
            }
        }
        return false;
    }

private:
    // At an opening quote: moves past the closing one (a quote after an even run of
    // backslashes).
    bool skipString() {
        const char* const data = m_s.data();
        qsizetype from = m_at + 1;
        while (from < m_s.size()) {
            const auto* quote = static_cast<const char*>(
                std::memchr(data + from, '"', std::size_t(m_s.size() - from)));
            if (!quote)
                return false;
            qsizetype backslashes = 0;
            while (quote - backslashes > data + from && quote[-backslashes - 1] == '\\')
                ++backslashes;
            from = quote - data + 1;
            if (backslashes % 2 == 0) {
                m_at = from;
                return true;
            }
        }
        return false;
    }

public:
private:
    QByteArrayView m_s;
    qsizetype m_at = 0;
};

// The one reading of a frame's head: the "type" member, and the content's span when the
// frame is plain output. It stops as soon as the type is known and the frame cannot be plain
// output; whatever it passes over unchecked is checked by the decoder the frame goes to.
struct Found {
    std::optional<Span> type;
    std::optional<Span> content;  // plain output only
};

// The type of a frame that lists it last, read from the end: `"type" : "<printable ASCII>" }`.
// In JSON that parses, the string right before the closing brace is a member of the outer
// object, so a frame whose long body comes first is not walked to find its type.
std::optional<Span> lastType(QByteArrayView s) {
    qsizetype at = s.size();
    const auto back = [&] {
        while (at > 0 && isSpace(s[at - 1]))
            --at;
    };
    const auto step = [&](char c) {
        back();
        if (at == 0 || s[at - 1] != c)
            return false;
        --at;
        return true;
    };
    if (!step('}') || !step('"'))
        return std::nullopt;
    const qsizetype end = at;
    while (at > 0 && s[at - 1] != '"') {
        const auto c = static_cast<unsigned char>(s[at - 1]);
        if (c < 0x20 || c >= 0x80 || c == '\\')
            return std::nullopt;
        --at;
    }
    if (at == 0)
        return std::nullopt;
    const Span value{at, end};
    --at;
    constexpr QByteArrayView kKey = "\"type\"";
    if (!step(':'))
        return std::nullopt;
    back();
    if (at < kKey.size() || s.sliced(at - kKey.size(), kKey.size()) != kKey)
        return std::nullopt;
    at -= kKey.size();
    back();
    if (at == 0 || (s[at - 1] != ',' && s[at - 1] != '{'))
        return std::nullopt;
    return value;
}

Found find(QByteArrayView json) {
    Scanner s(json);
    Found found;
    if (!s.take('{'))
        return found;
    // Plain output names "type" or "content" first; any other frame listing its type last
    // is read from the end.
    const qsizetype start = s.at();
    if (const std::optional<Span> first = s.string()) {
        const QByteArrayView name = s.text(*first);
        if (name != QByteArrayView("type") && name != QByteArrayView("content")) {
            if ((found.type = lastType(json)))
                return found;
        }
    }
    s.rewind(start);
    std::optional<Span> content;
    bool plain = true;  // so far: nothing but "type" and "content", each once, as strings
    int members = 0;
    for (;;) {
        if (members > 0 && !s.take(','))
            break;
        const std::optional<Span> key = s.string();
        if (!key || !s.take(':')) {
            // A comma (or the opening brace) with no whole member after it: not JSON, and
            // what follows must not be read as the end of a plain frame.
            plain = false;
            break;
        }
        ++members;
        const QByteArrayView name = s.text(*key);
        if (name == QByteArrayView("type") && !found.type) {
            found.type = s.string();
            // A type written with escapes is left to the full parser.
            if (!found.type || s.text(*found.type).contains('\\')) {
                found.type.reset();
                return found;
            }
            if (s.text(*found.type) != QByteArrayView("output"))
                return found;
        } else if (name == QByteArrayView("content") && !content) {
            const qsizetype at = s.at();
            content = s.string();
            if (!content) {
                plain = false;
                s.rewind(at);
                if (!s.skipValue())
                    break;
            }
        } else {
            plain = false;
            if (!s.skipValue())
                break;
        }
        if (found.type && !plain)
            return found;
    }
    if (plain && found.type && content && members == 2 && s.take('}') && s.atEnd())
        found.content = content;
    return found;
}

void putUtf8(char*& out, char32_t cp) {
    if (cp < 0x80) {
        *out++ = char(cp);
    } else if (cp < 0x800) {
        *out++ = char(0xC0 | (cp >> 6));
        *out++ = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = char(0xE0 | (cp >> 12));
        *out++ = char(0x80 | ((cp >> 6) & 0x3F));
        *out++ = char(0x80 | (cp & 0x3F));
    } else {
        *out++ = char(0xF0 | (cp >> 18));
        *out++ = char(0x80 | ((cp >> 12) & 0x3F));
        *out++ = char(0x80 | ((cp >> 6) & 0x3F));
        *out++ = char(0x80 | (cp & 0x3F));
    }
}

// Undoes the escapes of a checked string into `out`, which must not overlap it and has room
// for `size` bytes (the unescaped form is never longer). Answers the bytes written.
qsizetype unescape(const char* in, qsizetype size, char* out) {
    char* const start = out;
    const char* const end = in + size;
    while (in < end) {
        // Terminal output escapes every few bytes (each ESC is "\u001b"): sixteen bytes are
        // copied at a time and the copy moves on to the first backslash among them; what was
        // copied past it is written over by what follows. Never past the room: `out` is never
        // further along than `in`.
        bool atEscape = false;
#if defined(__SSE2__)
        const __m128i backslash = _mm_set1_epi8('\\');
        while (in + 16 <= end) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
            const unsigned stops = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, backslash)));
            if (stops != 0) {
                const int first = __builtin_ctz(stops);
                in += first;
                out += first;
                atEscape = true;
                break;
            }
            in += 16;
            out += 16;
        }
#endif
        if (!atEscape) {
            while (in < end && *in != '\\')
                *out++ = *in++;
            if (in == end)
                break;
        }
        const char e = in[1];
        in += 2;
        // ESC, the escape terminal output is densest in, without reading its digits.
        if (e == 'u' && std::memcmp(in, "001b", 4) == 0) {
            *out++ = '\x1b';
            in += 4;
            continue;
        }
        switch (e) {
            case 'b':
                *out++ = '\b';
                break;
            case 'f':
                *out++ = '\f';
                break;
            case 'n':
                *out++ = '\n';
                break;
            case 'r':
                *out++ = '\r';
                break;
            case 't':
                *out++ = '\t';
                break;
            case 'u': {
                char32_t cp = char32_t(hex4Value(in));
                in += 4;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    const char32_t low = char32_t(hex4Value(in + 2));
                    in += 6;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                putUtf8(out, cp);
                break;
            }
            default:  // '"', '\\', '/'
                *out++ = e;
                break;
        }
    }
    return out - start;
}

}  // namespace

std::optional<QByteArray> OutputFrameScan::content(QByteArrayView json) {
    const std::optional<Span> span = find(json).content;
    if (!span)
        return std::nullopt;
    QByteArray out(span->end - span->begin, Qt::Uninitialized);
    out.truncate(unescape(json.data() + span->begin, span->end - span->begin, out.data()));
    return out;
}

bool OutputFrameScan::takeContent(QByteArray& message) {
    return readHead(message).kind == Head::Kind::plainOutput;
}

OutputFrameScan::Head OutputFrameScan::readHead(QByteArray& message) {
    const Found found = find(message);
    if (found.content) {
        const qsizetype size = found.content->end - found.content->begin;
        QByteArray out(size, Qt::Uninitialized);
        out.truncate(unescape(message.constData() + found.content->begin, size, out.data()));
        message = std::move(out);
        return {Head::Kind::plainOutput, {}};
    }
    if (!found.type)
        return {};
    return {Head::Kind::typed,
            QByteArrayView(message).sliced(found.type->begin, found.type->end - found.type->begin)};
}

}  // namespace varnu
