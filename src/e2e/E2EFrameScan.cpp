#include "e2e/E2EFrameScan.h"

#include <array>

#include "e2e/E2EEncoding.h"
#include "platform/VectorCode.h"

namespace varnu {
namespace {

// A run of bytes inside the frame.
struct Span {
    const char* p = nullptr;
    qsizetype size = 0;

    bool operator==(QLatin1StringView key) const { return QLatin1StringView(p, size) == key; }
    // The text of a run the scanner has checked is ASCII.
    QString text() const { return QString::fromLatin1(p, size); }
};

// The leading bytes that are printable ASCII other than '"' and '\\': sixteen at a time,
// where one signed comparison catches both the controls and every byte above 127.
qsizetype plainPrefix(const char* in, qsizetype n) {
    qsizetype i = 0;
#ifdef __SSE2__
    for (; i + 16 <= n; i += 16) {
        if (const unsigned mask = vector::topBits128(vector::jsonStops128(vector::load128(in + i))))
            return i + vector::firstLane(mask);
    }
#endif
    for (; i < n; ++i) {
        const auto c = static_cast<unsigned char>(in[i]);
        if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\')
            return i;
    }
    return n;
}

class Scanner {
public:
    explicit Scanner(QByteArrayView text) : m_p(text.data()), m_end(text.data() + text.size()) {}

    bool atEnd() {
        skipSpace();
        return m_p == m_end;
    }

    bool take(char c) {
        skipSpace();
        if (m_p == m_end || *m_p != (c))
            return false;
        ++m_p;
        return true;
    }

    // A string of printable ASCII without escapes; the view points into the text.
    bool string(Span& out) {
        if (!take('"'))
            return false;
        const char* start = m_p;
        m_p += plainPrefix(m_p, m_end - m_p);
        if (m_p == m_end || *m_p != ('"'))
            return false;
        out = {start, m_p - start};
        ++m_p;
        return true;
    }

    // "-"? ("0" | [1-9][0-9]{0,14}); "-0" is left to the full parser.
    bool integer(qint64& out) {
        skipSpace();
        bool negative = false;
        if (m_p != m_end && *m_p == ('-')) {
            negative = true;
            ++m_p;
        }
        if (m_p == m_end || *m_p < ('0') || *m_p > ('9'))
            return false;
        if (*m_p == ('0')) {
            ++m_p;
            if (negative)
                return false;
            out = 0;
            return true;
        }
        qint64 value = 0;
        int digits = 0;
        while (m_p != m_end && *m_p >= ('0') && *m_p <= ('9')) {
            if (++digits > 15)
                return false;
            value = value * 10 + (*m_p - ('0'));
            ++m_p;
        }
        out = negative ? -value : value;
        return true;
    }

    bool null() {
        skipSpace();
        if (m_end - m_p < 4 || m_p[0] != ('n') || m_p[1] != ('u') || m_p[2] != ('l') ||
            m_p[3] != ('l'))
            return false;
        m_p += 4;
        return true;
    }

    // A Base64 payload string: its whole blocks are decoded into `bytes` on the way, so the
    // text is walked once, and the rest is read as any string and decoded strictly. When the
    // strict decoder refuses the payload, `decoded` is false and `bytes` empty.
    bool payloadString(Span& out, QByteArray& bytes, bool& decoded) {
        if (!take('"'))
            return false;
        const char* start = m_p;
        const qsizetype room = m_end - m_p;
        bytes.resize(room / 4 * 3);
        const qsizetype done =
            e2eBase64DecodeBlocks(m_p, room, reinterpret_cast<unsigned char*>(bytes.data()));
        bytes.resize(done / 4 * 3);
        m_p += done;
        m_p += plainPrefix(m_p, m_end - m_p);
        if (m_p == m_end || *m_p != '"')
            return false;
        out = {start, m_p - start};
        ++m_p;
        QByteArray rest;
        decoded = e2eBase64DecodeInto(QByteArrayView(start + done, out.size - done), rest);
        if (decoded)
            bytes.append(rest);
        else
            bytes.clear();
        return true;
    }

    bool optionalString(std::optional<QString>& out) {
        if (null()) {
            out.reset();
            return true;
        }
        Span view;
        if (!string(view))
            return false;
        out = view.text();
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
            Span key;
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
        while (m_p != m_end &&
               (*m_p == (' ') || *m_p == ('\t') || *m_p == ('\n') || *m_p == ('\r')))
            ++m_p;
    }

    const char* m_p;
    const char* m_end;
};

constexpr QLatin1StringView k(const char* s) {
    return QLatin1StringView(s);
}

// Where the reader that decodes the payload on the way puts it.
struct DecodedPayload {
    QByteArray& bytes;
    bool& decoded;
};

bool scanEnc(Scanner& s, std::optional<EncBlock>& out, DecodedPayload* payload) {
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
                // A null payload reads as an empty one, as it does without decoding.
                if (payload && !s.null()) {
                    // Decoded whole, the envelope's text is left empty; a payload the strict
                    // decoder refuses is kept as text, for the opener to refuse.
                    Span view;
                    if (!s.payloadString(view, payload->bytes, payload->decoded))
                        return false;
                    if (!payload->decoded)
                        b.ct = view.text();
                    return true;
                }
                if (payload)
                    return true;
                [[fallthrough]];
            case 1:
            case 2:
            case 4:
            case 5:
                if (!s.optionalString(text))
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

std::optional<E2EInboundFrame> scanFrame(QByteArrayView text, DecodedPayload* payload = nullptr) {
    static const std::array<QLatin1StringView, 11> keys{
        k("type"),     k("seq"),  k("code"),           k("message"), k("reason"), k("enc"),
        k("uploadId"), k("salt"), k("agentX25519Pub"), k("sig"),     k("ts")};
    Scanner s(text);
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
                return scanEnc(s, f.enc, payload);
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

}  // namespace

std::optional<E2EInboundFrame> e2eScanSimpleFrame(QByteArrayView utf8) {
    return scanFrame(utf8);
}

std::optional<E2EInboundFrame> e2eScanSimpleFrameDecodingPayload(QByteArrayView utf8,
                                                                 QByteArray& ct, bool& ctDecoded) {
    ctDecoded = false;
    DecodedPayload payload{ct, ctDecoded};
    std::optional<E2EInboundFrame> frame = scanFrame(utf8, &payload);
    if (!frame || !frame->enc)
        ctDecoded = false;
    return frame;
}

}  // namespace varnu
