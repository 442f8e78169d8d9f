#include "e2e/E2EFrameScan.h"

#include <array>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "e2e/E2EEncoding.h"
#include "e2e/E2EJsonText.h"

namespace varnu {
namespace {

// A run of text inside the frame: UTF-16 units of a QString, or bytes of its UTF-8.
template <typename Unit>
struct Span {
    const Unit* p = nullptr;
    qsizetype size = 0;

    bool operator==(QLatin1StringView key) const {
        if constexpr (sizeof(Unit) == 2)
            return QStringView(p, size) == key;
        else
            return QLatin1StringView(reinterpret_cast<const char*>(p), size) == key;
    }
    // A copy; or for UTF-16, a QString over the frame's own storage.
    QString text(bool borrow = false) const {
        if constexpr (sizeof(Unit) == 2)
            return borrow ? QString::fromRawData(reinterpret_cast<const QChar*>(p), size)
                          : QStringView(p, size).toString();
        else
            return QString::fromLatin1(reinterpret_cast<const char*>(p), size);
    }
};

// The leading bytes that are printable ASCII other than '"' and '\\', as e2ePlainPrefix
// reads UTF-16: sixteen at a time, where one signed comparison catches both the controls
// and every byte above 127.
qsizetype plainPrefix(const unsigned char* in, qsizetype n) {
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i stop =
            _mm_or_si128(_mm_cmplt_epi8(v, space),
                         _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)));
        if (const int mask = _mm_movemask_epi8(stop))
            return i + __builtin_ctz(unsigned(mask));
    }
#endif
    for (; i < n; ++i) {
        const unsigned char c = in[i];
        if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\')
            return i;
    }
    return n;
}

qsizetype plainPrefix(const char16_t* in, qsizetype n) {
    return e2ePlainPrefix(in, n, nullptr);
}

qsizetype decodeBlocks(const char16_t* in, qsizetype n, unsigned char* out) {
    return e2eBase64DecodeBlocks(in, n, out);
}

qsizetype decodeBlocks(const unsigned char* in, qsizetype n, unsigned char* out) {
    return e2eBase64DecodeBlocks(reinterpret_cast<const char*>(in), n, out);
}

template <typename Unit>
class Scanner {
public:
    Scanner(const Unit* text, qsizetype size) : m_p(text), m_end(text + size) {}

    bool atEnd() {
        skipSpace();
        return m_p == m_end;
    }

    bool take(char c) {
        skipSpace();
        if (m_p == m_end || *m_p != Unit(c))
            return false;
        ++m_p;
        return true;
    }

    // A string of printable ASCII without escapes; the view points into the text.
    bool string(Span<Unit>& out) {
        if (!take('"'))
            return false;
        const Unit* start = m_p;
        m_p += plainPrefix(m_p, m_end - m_p);
        if (m_p == m_end || *m_p != Unit('"'))
            return false;
        out = {start, m_p - start};
        ++m_p;
        return true;
    }

    // "-"? ("0" | [1-9][0-9]{0,14}); "-0" is left to the full parser.
    bool integer(qint64& out) {
        skipSpace();
        bool negative = false;
        if (m_p != m_end && *m_p == Unit('-')) {
            negative = true;
            ++m_p;
        }
        if (m_p == m_end || *m_p < Unit('0') || *m_p > Unit('9'))
            return false;
        if (*m_p == Unit('0')) {
            ++m_p;
            if (negative)
                return false;
            out = 0;
            return true;
        }
        qint64 value = 0;
        int digits = 0;
        while (m_p != m_end && *m_p >= Unit('0') && *m_p <= Unit('9')) {
            if (++digits > 15)
                return false;
            value = value * 10 + (*m_p - Unit('0'));
            ++m_p;
        }
        out = negative ? -value : value;
        return true;
    }

    bool null() {
        skipSpace();
        if (m_end - m_p < 4 || m_p[0] != Unit('n') || m_p[1] != Unit('u') || m_p[2] != Unit('l') ||
            m_p[3] != Unit('l'))
            return false;
        m_p += 4;
        return true;
    }

    // A Base64 payload string, read in place: its whole blocks are decoded into `bytes` on
    // the way (`units` of its characters), so the text is walked once; the rest is read as
    // any string and left to the strict decoder.
    bool payloadString(Span<Unit>& out, QByteArray& bytes, qsizetype& units) {
        if (!take('"'))
            return false;
        const Unit* start = m_p;
        const qsizetype room = m_end - m_p;
        bytes.resize(room / 4 * 3);
        const qsizetype done =
            decodeBlocks(m_p, room, reinterpret_cast<unsigned char*>(bytes.data()));
        bytes.resize(done / 4 * 3);
        m_p += done;
        m_p += plainPrefix(m_p, m_end - m_p);
        if (m_p == m_end || *m_p != Unit('"'))
            return false;
        out = {start, m_p - start};
        units = done;
        ++m_p;
        return true;
    }

    bool optionalString(std::optional<QString>& out, bool borrow = false) {
        if (null()) {
            out.reset();
            return true;
        }
        Span<Unit> view;
        if (!string(view))
            return false;
        out = view.text(borrow);
        return true;
    }

    bool optionalInteger(std::optional<qint64>& out) {
        if (null()) {
            out.reset();
            return true;
        }
        qint64 value = 0;
        if (!integer(value))
            return false;
        out = value;
        return true;
    }

    // Walks one object, handing each key to `member`, which reads the value. Each key of
    // `keys` may appear once; any other key stops the scan.
    template <size_t N, typename Member>
    bool object(const std::array<QLatin1StringView, N>& keys, Member member) {
        if (!take('{'))
            return false;
        if (take('}'))
            return true;
        unsigned seen = 0;
        do {
            Span<Unit> key;
            if (!string(key) || !take(':'))
                return false;
            size_t index = 0;
            while (index < N && !(key == keys[index]))
                ++index;
            if (index == N || (seen & (1u << index)))
                return false;
            seen |= 1u << index;
            if (!member(index))
                return false;
        } while (take(','));
        return take('}');
    }

private:
    void skipSpace() {
        while (m_p != m_end && (*m_p == Unit(' ') || *m_p == Unit('\t') || *m_p == Unit('\n') ||
                                *m_p == Unit('\r')))
            ++m_p;
    }

    const Unit* m_p;
    const Unit* m_end;
};

constexpr QLatin1StringView k(const char* s) {
    return QLatin1StringView(s);
}

// Where the borrowing reader puts the part of "ct" it decoded on the way.
struct DecodedPrefix {
    QByteArray& bytes;
    qsizetype& units;
};

template <typename Unit>
bool scanEnc(Scanner<Unit>& s, std::optional<EncBlock>& out, bool borrow, DecodedPrefix* prefix) {
    if (s.null()) {
        out.reset();
        return true;
    }
    static const std::array<QLatin1StringView, 6> keys{k("v"),  k("alg"),  k("nonce"),
                                                       k("ct"), k("salt"), k("kid")};
    EncBlock b;
    const bool ok = s.object(keys, [&](size_t key) {
        std::optional<QString> text;
        switch (key) {
            case 0: {
                std::optional<qint64> v;
                if (!s.optionalInteger(v))
                    return false;
                b.v = v.value_or(0);
                return true;
            }
            case 3:
                // A null payload reads as an empty one, as the reading without a prefix
                // does; testing for it must not use it up before that reading.
                if (prefix && s.null()) {
                    b.ct = QString();
                    return true;
                }
                if (prefix) {
                    Span<Unit> view;
                    if (!s.payloadString(view, prefix->bytes, prefix->units))
                        return false;
                    if constexpr (sizeof(Unit) == 2) {
                        b.ct = view.text(true);
                        return true;
                    }
                    // Bytes cannot be borrowed as text: the rest is decoded here too, and
                    // only a payload the strict decoder refuses is kept, for the opener to
                    // refuse.
                    QByteArray rest;
                    const qsizetype done = prefix->units;
                    if (e2eBase64DecodeInto(
                            QByteArrayView(reinterpret_cast<const char*>(view.p) + done,
                                           view.size - done),
                            rest)) {
                        prefix->bytes.append(rest);
                        prefix->units = kWholePayloadDecoded;
                    } else {
                        prefix->bytes.clear();
                        prefix->units = 0;
                        b.ct = view.text();
                    }
                    return true;
                }
                [[fallthrough]];
            case 1:
            case 2:
            case 4:
            case 5:
                if (!s.optionalString(text, borrow && (key == 2 || key == 3)))
                    return false;
                (key == 1   ? b.alg
                 : key == 2 ? b.nonce
                 : key == 3 ? b.ct
                 : key == 4 ? b.salt
                            : b.kid) = text.value_or(QString());
                return true;
        }
        return false;
    });
    if (!ok)
        return false;
    out = std::move(b);
    return true;
}

template <typename Unit>
std::optional<E2EInboundFrame> scanFrame(const Unit* text, qsizetype size, bool borrow,
                                         DecodedPrefix* prefix = nullptr) {
    static const std::array<QLatin1StringView, 11> keys{
        k("type"),     k("seq"),  k("code"),           k("message"), k("reason"), k("enc"),
        k("uploadId"), k("salt"), k("agentX25519Pub"), k("sig"),     k("ts")};
    Scanner<Unit> s(text, size);
    E2EInboundFrame f;
    const bool ok = s.object(keys, [&](size_t key) {
        switch (key) {
            case 0: {
                std::optional<QString> type;
                if (!s.optionalString(type))
                    return false;
                f.type = type.value_or(QString());
                return true;
            }
            case 1:
                return s.optionalInteger(f.seq);
            case 2:
                return s.optionalString(f.code);
            case 3:
                return s.optionalString(f.message);
            case 4:
                return s.optionalString(f.reason);
            case 5:
                return scanEnc(s, f.enc, borrow, prefix);
            case 6:
                return s.optionalString(f.uploadId);
            case 7:
                return s.optionalString(f.salt);
            case 8:
                return s.optionalString(f.agentX25519Pub);
            case 9:
                return s.optionalString(f.sig);
            case 10:
                return s.optionalInteger(f.ts);
        }
        return false;
    });
    if (!ok || !s.atEnd())
        return std::nullopt;
    return f;
}

const char16_t* units(QStringView text) {
    return reinterpret_cast<const char16_t*>(text.data());
}

}  // namespace

std::optional<E2EInboundFrame> e2eScanSimpleFrame(QStringView text) {
    return scanFrame(units(text), text.size(), false);
}

std::optional<E2EInboundFrame> e2eScanSimpleFrameBorrowingPayload(const QString& text) {
    return scanFrame(units(text), text.size(), true);
}

std::optional<E2EInboundFrame> e2eScanSimpleFrameBorrowingPayload(const QString& text,
                                                                  QByteArray& ctBytes,
                                                                  qsizetype& ctUnits) {
    ctUnits = 0;
    DecodedPrefix prefix{ctBytes, ctUnits};
    std::optional<E2EInboundFrame> frame = scanFrame(units(text), text.size(), true, &prefix);
    if (!frame || !frame->enc)
        ctUnits = 0;
    return frame;
}

std::optional<E2EInboundFrame> e2eScanSimpleFrameUtf8(QByteArrayView utf8, QByteArray& ctBytes,
                                                      qsizetype& ctUnits) {
    ctUnits = 0;
    DecodedPrefix prefix{ctBytes, ctUnits};
    std::optional<E2EInboundFrame> frame =
        scanFrame(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size(), true, &prefix);
    if (!frame || !frame->enc)
        ctUnits = 0;
    return frame;
}

}  // namespace varnu
