/*
 * Turns the UTF-8 text of a build number into a signed 64-bit value, refusing malformed or
 * overflowing text instead of clamping it.
 */
#include "wire/WireUpdate.h"

#include <QString>
#include <QStringDecoder>

namespace varnu {

std::optional<qint64> parseBuildNumber(QByteArrayView text, bool trim) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(text);
    if (decoder.hasError())
        return std::nullopt;
    if (trim)
        decoded = decoded.trimmed();
    QStringView digits(decoded);
    bool negative = false;
    if (!digits.isEmpty() && (digits.front() == u'+' || digits.front() == u'-')) {
        negative = digits.front() == u'-';
        digits = digits.mid(1);
    }
    if (digits.isEmpty())
        return std::nullopt;
    // Accumulated as a negative number so that the most negative value fits too.
    qint64 value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // With value -922337203685477580, digit 8 passes and gives exactly the minimum; digit 9
        // makes the bound -922337203685477579 and is refused. Testing first avoids signed
        // overflow.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // Without a minus sign this magnitude is one above the maximum.
    if (value == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return -value;
}

}  // namespace varnu
