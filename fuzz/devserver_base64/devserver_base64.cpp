// The development server's Base64 reader, over any text: what it takes is padded standard
// Base64 that Qt's own strict reading takes too, to the same bytes; what it refuses is text
// that is not (a length that is not a multiple of four, a character outside the alphabet,
// padding before the end). Read as Latin-1 bytes and as UTF-16 units, so characters beyond
// ASCII whose low byte is a letter of the alphabet are reached.

#include "common/FuzzCheck.h"
#include "devserver/Base64Text.h"

using namespace varnu;

namespace {

bool isPaddedStandard(QStringView text) {
    if (text.size() % 4 != 0)
        return false;
    qsizetype end = text.size();
    int padding = 0;
    while (end > 0 && padding < 2 && text[end - 1] == u'=') {
        --end;
        ++padding;
    }
    for (qsizetype i = 0; i < end; ++i) {
        const char16_t c = text[i].unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                            (c >= u'0' && c <= u'9') || c == u'+' || c == u'/';
        if (!letter)
            return false;
    }
    // At most two "=" were taken as padding, so "A===" or "====" failed above.
    return true;
}

void check(const QString& text) {
    const std::optional<QByteArray> decoded = dev::decodeBase64(text);
    FUZZ_CHECK(decoded.has_value() == isPaddedStandard(text));
    if (!decoded)
        return;
    const auto byQt =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    FUZZ_CHECK(byQt && byQt.decoded == *decoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    check(QString::fromLatin1(fuzz::bytes(data, size)));
    check(fuzz::units(data, size));
    return 0;
}
