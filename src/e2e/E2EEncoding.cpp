#include "e2e/E2EEncoding.h"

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

bool isBase64Alphabet(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           c == u'+' || c == u'/';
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
    return QString::fromLatin1(QByteArray::fromRawData(bytes.data(), bytes.size()).toBase64());
}

std::optional<QByteArray> e2eBase64Decode(QStringView text) {
    const qsizetype n = text.size();
    if (n % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    if (n > 0 && text[n - 1] == u'=')
        padding = (n > 1 && text[n - 2] == u'=') ? 2 : 1;
    for (qsizetype i = 0; i < n - padding; ++i)
        if (!isBase64Alphabet(text[i].unicode()))
            return std::nullopt;
    auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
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
