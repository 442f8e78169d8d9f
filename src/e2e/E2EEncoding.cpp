#include "e2e/E2EEncoding.h"

#include <array>

#include "platform/Crypto.h"
#include "platform/Diagnostics.h"

namespace varnu {
namespace {

int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

}  // namespace

QString e2eHexLowercase(QByteArrayView bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    QString out(bytes.size() * 2, Qt::Uninitialized);
    QChar* p = out.data();
    for (char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        *p++ = QLatin1Char(digits[b >> 4]);
        *p++ = QLatin1Char(digits[b & 0x0f]);
    }
    return out;
}

std::optional<QByteArray> e2eHex(QStringView text) {
    // Works on the UTF-8 bytes: a non-ASCII character is never a hex digit, and its
    // several bytes count towards the length like the reference behaviour does.
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() % 2 != 0)
        return std::nullopt;
    QByteArray out(utf8.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < out.size(); ++i) {
        const int hi = hexValue(static_cast<unsigned char>(utf8[2 * i]));
        const int lo = hexValue(static_cast<unsigned char>(utf8[2 * i + 1]));
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out[i] = char((hi << 4) | lo);
    }
    return out;
}

QString e2eBase64(QByteArrayView bytes) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    QString out(((n + 2) / 3) * 4, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    qsizetype i = 0;
    for (; i + 3 <= n; i += 3) {
        const quint32 triple = (quint32(p[i]) << 16) | (quint32(p[i + 1]) << 8) | p[i + 2];
        *o++ = char16_t(alphabet[(triple >> 18) & 63]);
        *o++ = char16_t(alphabet[(triple >> 12) & 63]);
        *o++ = char16_t(alphabet[(triple >> 6) & 63]);
        *o++ = char16_t(alphabet[triple & 63]);
    }
    if (i < n) {
        const quint32 triple = (quint32(p[i]) << 16) | (i + 1 < n ? quint32(p[i + 1]) << 8 : 0);
        *o++ = char16_t(alphabet[(triple >> 18) & 63]);
        *o++ = char16_t(alphabet[(triple >> 12) & 63]);
        *o++ = i + 1 < n ? char16_t(alphabet[(triple >> 6) & 63]) : u'=';
        *o++ = u'=';
    }
    return out;
}

namespace {

// Values of the standard alphabet; -1 for every other UTF-16 unit below 256.
const std::array<qint16, 256>& base64Values() {
    static const auto table = [] {
        std::array<qint16, 256> t;
        t.fill(-1);
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            t[static_cast<unsigned char>(alphabet[i])] = qint16(i);
        return t;
    }();
    return table;
}

}  // namespace

std::optional<QByteArray> e2eBase64Decode(QStringView text) {
    // Table-driven and strict: the frames carry 22 KB Base64 texts, decoded once per chunk.
    const auto& table = base64Values();
    const qsizetype n = text.size();
    if (n % 4 != 0)
        return std::nullopt;
    if (n == 0)
        return QByteArray();
    const char16_t* p = text.utf16();
    const qsizetype padding = p[n - 1] != u'=' ? 0 : (p[n - 2] == u'=' ? 2 : 1);
    QByteArray out((n / 4) * 3 - padding, Qt::Uninitialized);
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    auto v = [&](char16_t c) -> qint32 { return c < 256 ? table[c] : -1; };
    const qsizetype full = padding ? n - 4 : n;
    qint32 bad = 0;
    for (qsizetype i = 0; i < full; i += 4) {
        const qint32 a = v(p[i]), b = v(p[i + 1]), c = v(p[i + 2]), d = v(p[i + 3]);
        bad |= a | b | c | d;
        const quint32 triple =
            (quint32(a) << 18) | (quint32(b) << 12) | (quint32(c) << 6) | quint32(d);
        *o++ = static_cast<unsigned char>(triple >> 16);
        *o++ = static_cast<unsigned char>(triple >> 8);
        *o++ = static_cast<unsigned char>(triple);
    }
    if (padding) {
        const qint32 a = v(p[n - 4]), b = v(p[n - 3]);
        const qint32 c = padding == 2 ? 0 : v(p[n - 2]);
        bad |= a | b | c;
        const quint32 triple = (quint32(a) << 18) | (quint32(b) << 12) | (quint32(c) << 6);
        *o++ = static_cast<unsigned char>(triple >> 16);
        if (padding == 1)
            *o++ = static_cast<unsigned char>(triple >> 8);
    }
    if (bad < 0)
        return std::nullopt;
    return out;
}

QString e2eBase64URL(QByteArrayView bytes) {
    QString text = e2eBase64(bytes);
    text.replace(u'+', u'-').replace(u'/', u'_').remove(u'=');
    return text;
}

std::optional<QByteArray> e2eBase64URLDecode(QStringView text) {
    QString standard = text.toString();
    standard.replace(u'-', u'+').replace(u'_', u'/');
    while (standard.size() % 4 != 0)
        standard.append(u'=');
    return e2eBase64Decode(standard);
}

QString e2eFingerprint(QByteArrayView publicKey) {
    return e2eHexLowercase(Crypto::sha256(publicKey));
}

QString E2EFingerprint::grouped(const QString& fingerprint) {
    if (fingerprint.size() != 64)
        return fingerprint;
    QString out;
    out.reserve(77);
    for (int group = 0; group < 8; ++group) {
        if (group == 4)
            out += u'\n';
        else if (group > 0)
            out += QStringLiteral("  ");
        out += fingerprint.mid(group * 8, 8);
    }
    return out;
}

void E2ELog::note(const QString& message) {
    Diagnostics::line(QStringLiteral("[varnu/e2e] "), message);
}

}  // namespace varnu
