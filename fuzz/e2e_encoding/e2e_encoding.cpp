// The end-to-end text codecs: strict Base64, base64url and hex decoding agree with a
// plain reference decoder written from their contracts, encoding round-trips, and the
// vector paths give exactly what the scalar code gives.

#include <cctype>

#include "common/FuzzCheck.h"
#include "e2e/E2EEncoding.h"
#include "e2e/E2EJsonText.h"

using namespace varnu;

namespace {

int sextet(char16_t c) {
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    return -1;
}

// Strict standard Base64: a length that is a multiple of four, the alphabet only, and "="
// only as the last one or two characters. Bits beyond the data in the last group are not
// checked.
std::optional<QByteArray> referenceBase64(QStringView text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    if (text.endsWith(u'='))
        padding = text.endsWith(u"==") ? 2 : 1;
    QByteArray out;
    quint32 acc = 0;
    int bits = 0;
    for (qsizetype i = 0; i < text.size() - padding; ++i) {
        const int v = sextet(text[i].unicode());
        if (v < 0)
            return std::nullopt;
        acc = (acc << 6) | quint32(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((acc >> bits) & 0xff);
        }
    }
    return out;
}

std::optional<QByteArray> referenceHex(QStringView text) {
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() % 2 != 0)
        return std::nullopt;
    for (char c : utf8)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    return QByteArray::fromHex(utf8);
}

constexpr E2ESimd kLevels[] = {E2ESimd::scalar, E2ESimd::sse, E2ESimd::avx2, E2ESimd::avx512};

void checkDecoders(QStringView text) {
    const std::optional<QByteArray> expected = referenceBase64(text);
    for (E2ESimd level : kLevels)
        FUZZ_CHECK(e2eBase64Decode(text, level) == expected);
    FUZZ_CHECK(e2eBase64Decode(text) == expected);
    // Into a buffer that held something longer: the same answer, nothing left over.
    QByteArray reused(text.size() + 7, 'x');
    FUZZ_CHECK(e2eBase64DecodeInto(text, reused) == expected.has_value());
    FUZZ_CHECK(reused == expected.value_or(QByteArray()));

    // The same from the text's UTF-8 (a frame as received): anything but ASCII is refused
    // there as it is in the text, and ASCII is the same bytes either way. Decoding whole
    // blocks first, then the rest strictly, gives the same bytes.
    const QByteArray utf8 = text.toUtf8();
    for (E2ESimd level : kLevels) {
        QByteArray fromBytes = "left over";
        FUZZ_CHECK(e2eBase64DecodeInto(QByteArrayView(utf8), fromBytes, level) ==
                   expected.has_value());
        FUZZ_CHECK(fromBytes == expected.value_or(QByteArray()));
    }
    QByteArray byteBlocks(utf8.size() / 4 * 3, Qt::Uninitialized);
    const qsizetype byteUnits = e2eBase64DecodeBlocks(
        utf8.constData(), utf8.size(), reinterpret_cast<unsigned char*>(byteBlocks.data()));
    FUZZ_CHECK(byteUnits % 32 == 0 && byteUnits <= utf8.size());
    byteBlocks.truncate(byteUnits / 4 * 3);
    QByteArray byteRest;
    FUZZ_CHECK(e2eBase64DecodeInto(QByteArrayView(utf8).sliced(byteUnits), byteRest) ==
               expected.has_value());
    FUZZ_CHECK(!expected || byteBlocks + byteRest == *expected);
    // Typed input's UTF-8 is Qt's.
    FUZZ_CHECK(e2eUtf8(text) == text.toUtf8());

    QString standard = text.toString();
    standard.replace(u'-', u'+').replace(u'_', u'/');
    while (standard.size() % 4 != 0)
        standard.append(u'=');
    FUZZ_CHECK(e2eBase64URLDecode(text) == referenceBase64(standard));

    FUZZ_CHECK(e2eHex(text) == referenceHex(text));

    // The JSON writer's plain-text scan, every level against the scalar one, with and
    // without narrowing.
    const auto* p = reinterpret_cast<const char16_t*>(text.utf16());
    QByteArray scalarOut(text.size(), '\0');
    const qsizetype plain = e2ePlainPrefix(p, text.size(), scalarOut.data(), E2ESimd::scalar);
    for (E2ESimd level : kLevels) {
        QByteArray out(text.size(), '\0');
        FUZZ_CHECK(e2ePlainPrefix(p, text.size(), out.data(), level) == plain);
        FUZZ_CHECK(out.left(plain) == scalarOut.left(plain));
        FUZZ_CHECK(e2ePlainPrefix(p, text.size(), nullptr, level) == plain);
    }
}

void checkEncoders(const QByteArray& bytes) {
    const QString encoded = e2eBase64(bytes, E2ESimd::scalar);
    FUZZ_CHECK(encoded == bytes.toBase64());
    for (E2ESimd level : kLevels) {
        FUZZ_CHECK(e2eBase64(bytes, level) == encoded);
        // Written in place: exactly the computed length, nothing past it.
        QString framed(e2eBase64Length(bytes.size()) + 1, u'#');
        e2eBase64Into(bytes, reinterpret_cast<char16_t*>(framed.data()), level);
        FUZZ_CHECK(framed.chopped(1) == encoded && framed.back() == u'#');
        QByteArray asBytes(e2eBase64Length(bytes.size()) + 1, '#');
        e2eBase64Into(bytes, asBytes.data(), level);
        FUZZ_CHECK(asBytes.chopped(1) == encoded.toLatin1() && asBytes.back() == '#');
    }
    for (E2ESimd level : kLevels)
        FUZZ_CHECK(e2eBase64Decode(encoded, level) == bytes);
    const QString url = e2eBase64URL(bytes);
    FUZZ_CHECK(url == QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding |
                                                         QByteArray::OmitTrailingEquals)));
    FUZZ_CHECK(e2eBase64URLDecode(url) == bytes);
    const QString hex = e2eHexLowercase(bytes);
    FUZZ_CHECK(hex == QString::fromLatin1(bytes.toHex()));
    FUZZ_CHECK(e2eHex(hex) == bytes);
    FUZZ_CHECK(e2eHex(hex.toUpper()) == bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::bytes(data, size);
    checkDecoders(QString::fromLatin1(bytes));
    checkDecoders(QString::fromUtf8(bytes));
    checkDecoders(fuzz::units(data, size));
    checkEncoders(bytes);
    return 0;
}
