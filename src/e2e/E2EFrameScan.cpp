#include "e2e/E2EFrameScan.h"

#include <array>

#include "e2e/E2EEncoding.h"
#include "e2e/E2EJsonText.h"

namespace varnu {
namespace {

QString borrowed(QStringView view) {
    return QString::fromRawData(reinterpret_cast<const QChar*>(view.utf16()), view.size());
}

class Scanner {
public:
    explicit Scanner(QStringView text) : m_p(text.utf16()), m_end(text.utf16() + text.size()) {}

    bool atEnd() {
        skipSpace();
        return m_p == m_end;
    }

    bool take(char16_t c) {
        skipSpace();
        if (m_p == m_end || *m_p != c)
            return false;
        ++m_p;
        return true;
    }

    // A string of printable ASCII without escapes; the view points into the text.
    bool string(QStringView& out) {
        if (!take(u'"'))
            return false;
        const char16_t* start = m_p;
        m_p += e2ePlainPrefix(m_p, m_end - m_p, nullptr);
        if (m_p == m_end || *m_p != u'"')
            return false;
        out = QStringView(start, m_p - start);
        ++m_p;
        return true;
    }

    // "-"? ("0" | [1-9][0-9]{0,14}); "-0" is left to the full parser.
    bool integer(qint64& out) {
        skipSpace();
        bool negative = false;
        if (m_p != m_end && *m_p == u'-') {
            negative = true;
            ++m_p;
        }
        if (m_p == m_end || *m_p < u'0' || *m_p > u'9')
            return false;
        if (*m_p == u'0') {
            ++m_p;
            if (negative)
                return false;
            out = 0;
            return true;
        }
        qint64 value = 0;
        int digits = 0;
        while (m_p != m_end && *m_p >= u'0' && *m_p <= u'9') {
            if (++digits > 15)
                return false;
            value = value * 10 + (*m_p - u'0');
            ++m_p;
        }
        out = negative ? -value : value;
        return true;
    }

    bool null() {
        skipSpace();
        if (m_end - m_p < 4 || m_p[0] != u'n' || m_p[1] != u'u' || m_p[2] != u'l' || m_p[3] != u'l')
            return false;
        m_p += 4;
        return true;
    }

    // A Base64 payload string, read in place: its whole blocks are decoded into `bytes` on
    // the way (`units` of its characters), so the text is walked once; the rest is read as
    // any string and left to the strict decoder.
    bool payloadString(QStringView& out, QByteArray& bytes, qsizetype& units) {
        if (!take(u'"'))
            return false;
        const char16_t* start = m_p;
        const qsizetype room = m_end - m_p;
        bytes.resize(room / 4 * 3);
        const qsizetype done =
            e2eBase64DecodeBlocks(m_p, room, reinterpret_cast<unsigned char*>(bytes.data()));
        bytes.resize(done / 4 * 3);
        m_p += done;
        m_p += e2ePlainPrefix(m_p, m_end - m_p, nullptr);
        if (m_p == m_end || *m_p != u'"')
            return false;
        out = QStringView(start, m_p - start);
        units = done;
        ++m_p;
        return true;
    }

    bool optionalString(std::optional<QString>& out, bool borrow = false) {
        if (null()) {
            out.reset();
            return true;
        }
        QStringView view;
        if (!string(view))
            return false;
        out = borrow ? borrowed(view) : view.toString();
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
        if (!take(u'{'))
            return false;
        if (take(u'}'))
            return true;
        unsigned seen = 0;
        do {
            QStringView key;
            if (!string(key) || !take(u':'))
                return false;
            size_t index = 0;
            while (index < N && key != keys[index])
                ++index;
            if (index == N || (seen & (1u << index)))
                return false;
            seen |= 1u << index;
            if (!member(index))
                return false;
        } while (take(u','));
        return take(u'}');
    }

private:
    void skipSpace() {
        while (m_p != m_end && (*m_p == u' ' || *m_p == u'\t' || *m_p == u'\n' || *m_p == u'\r'))
            ++m_p;
    }

    const char16_t* m_p;
    const char16_t* m_end;
};

constexpr QLatin1StringView k(const char* s) {
    return QLatin1StringView(s);
}

// Where the borrowing reader puts the part of "ct" it decoded on the way.
struct DecodedPrefix {
    QByteArray& bytes;
    qsizetype& units;
};

bool scanEnc(Scanner& s, std::optional<EncBlock>& out, bool borrow, DecodedPrefix* prefix) {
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
                if (prefix && !s.null()) {
                    QStringView view;
                    if (!s.payloadString(view, prefix->bytes, prefix->units))
                        return false;
                    b.ct = borrowed(view);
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

std::optional<E2EInboundFrame> scanFrame(QStringView text, bool borrow,
                                         DecodedPrefix* prefix = nullptr) {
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

}  // namespace

std::optional<E2EInboundFrame> e2eScanSimpleFrame(QStringView text) {
    return scanFrame(text, false);
}

std::optional<E2EInboundFrame> e2eScanSimpleFrameBorrowingPayload(const QString& text) {
    return scanFrame(text, true);
}

std::optional<E2EInboundFrame> e2eScanSimpleFrameBorrowingPayload(const QString& text,
                                                                  QByteArray& ctBytes,
                                                                  qsizetype& ctUnits) {
    ctUnits = 0;
    DecodedPrefix prefix{ctBytes, ctUnits};
    std::optional<E2EInboundFrame> frame = scanFrame(text, true, &prefix);
    if (!frame || !frame->enc)
        ctUnits = 0;
    return frame;
}

}  // namespace varnu
