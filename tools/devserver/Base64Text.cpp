/*
 * Turns Base64 text into bytes in a single pass, giving up at the first character outside the
 * alphabet. A table built at compile time maps characters to six-bit values, full groups of four
 * become three bytes, and a padded last group is handled apart.
 */
#include "devserver/Base64Text.h"

#include <array>

namespace varnu::dev {
namespace {

// The six bits of each character of the alphabet; -1 for every other character.
constexpr std::array<qint8, 128> kSextets = [] {
    std::array<qint8, 128> t{};
    t.fill(-1);
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        t[std::size_t(alphabet[i])] = qint8(i);
    return t;
}();

}  // namespace

std::optional<QByteArray> decodeBase64(QStringView text) {
    // Empty text passes and decodes to an empty array, which is not the same as no result.
    if (text.size() % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    if (!text.isEmpty() && text.back() == u'=')
        padding = text.size() >= 2 && text[text.size() - 2] == u'=' ? 2 : 1;
    // Sized exactly up front: 8 characters ending in "==" give 8 / 4 * 3 - 2 = 4 bytes.
    QByteArray out(text.size() / 4 * 3 - padding, Qt::Uninitialized);
    char* to = out.data();
    const char16_t* from = text.utf16();
    const qsizetype whole = text.size() - (padding ? 4 : 0);
    const auto sextet = [](char16_t c) { return c < 128 ? int(kSextets[c]) : -1; };
    for (qsizetype i = 0; i < whole; i += 4) {
        const int a = sextet(from[i]), b = sextet(from[i + 1]), c = sextet(from[i + 2]),
                  d = sextet(from[i + 3]);
        // -1 has all its bits set, so one bad character makes the whole OR negative. "=" is not in
        // the table, so padding inside the text fails here too.
        if ((a | b | c | d) < 0)
            return std::nullopt;
        const quint32 bits = quint32(a) << 18 | quint32(b) << 12 | quint32(c) << 6 | quint32(d);
        *to++ = char(bits >> 16);
        *to++ = char(bits >> 8);
        *to++ = char(bits);
    }
    if (padding) {
        // The last group: two or three characters of the alphabet, then the padding.
        const qsizetype i = whole;
        const int a = sextet(from[i]), b = sextet(from[i + 1]);
        const int c = padding == 1 ? sextet(from[i + 2]) : 0;
        if ((a | b | c) < 0)
            return std::nullopt;
        const quint32 bits = quint32(a) << 18 | quint32(b) << 12 | quint32(c) << 6;
        *to++ = char(bits >> 16);
        if (padding == 1)
            *to++ = char(bits >> 8);
    }
    return out;
}

}  // namespace varnu::dev
