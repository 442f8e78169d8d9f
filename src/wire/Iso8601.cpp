/*
 * Converts between ISO 8601 text and UTC QDateTime values. Parsing reads the date and time at
 * fixed positions, then an optional fraction, then a required zone, and counts milliseconds from
 * 1970 by plain integer arithmetic. Both directions apply the same range limits, so an instant
 * that parses can also be written back. Bad input gives nullopt when parsing and an empty string
 * when formatting.
 */
#include "wire/Iso8601.h"

#include <QTimeZone>

namespace varnu {

namespace {

// Reads `count` ASCII digits at `pos`; answers -1 when any is not a digit.
int digits(QStringView s, qsizetype pos, int count) {
    // Lets callers ask past the end: a zone cut short, such as "+02:", gives -1 instead of an
    // out-of-range read.
    if (pos + count > s.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = s[pos + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

bool isLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d) {
    // Years run from March here, so the leap day comes last; 1970-01-01 counts as day 306 of year
    // 1969.
    y -= m <= 2;
    // Rounds down for negative years too: January of year 0 becomes y = -1, era -1, yoe 399.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

}  // namespace

std::optional<QDateTime> Iso8601::parse(QStringView s) {
    // YYYY-MM-DDTHH:MM:SS
    if (s.size() < 20)
        return std::nullopt;
    const int year = digits(s, 0, 4), month = digits(s, 5, 2), day = digits(s, 8, 2);
    const int hour = digits(s, 11, 2), minute = digits(s, 14, 2), second = digits(s, 17, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    if (s[4] != u'-' || s[7] != u'-' || s[10] != u'T' || s[13] != u':' || s[16] != u':')
        return std::nullopt;
    // The month is known to be 1 to 12 by now, which the table lookup needs.
    if (day > daysInMonth(year, month))
        return std::nullopt;

    qsizetype pos = 19;
    int millis = 0;
    if (s[pos] == u'.') {
        ++pos;
        const qsizetype start = pos;
        while (pos < s.size() && s[pos] >= u'0' && s[pos] <= u'9') {
            // Digits past the third are dropped, not rounded: ".1239" gives 123.
            if (pos - start < 3)
                millis = millis * 10 + (s[pos].unicode() - u'0');
            ++pos;
        }
        const qsizetype count = pos - start;
        if (count == 0 || count > 9)
            return std::nullopt;
        // Pads short fractions: ".5" becomes 500.
        for (qsizetype i = count; i < 3; ++i)
            millis *= 10;
    }

    int offsetSeconds = 0;
    if (pos >= s.size())
        return std::nullopt;  // no zone designator
    if (s[pos] == u'Z') {
        ++pos;
    } else if (s[pos] == u'+' || s[pos] == u'-') {
        const int sign = s[pos] == u'-' ? -1 : 1;
        const int oh = digits(s, pos + 1, 2), om = digits(s, pos + 4, 2);
        // The separator is tested last, since only a valid om proves that pos + 3 is inside the
        // text.
        if (oh < 0 || om < 0 || oh > 23 || om > 59 || s[pos + 3] != u':')
            return std::nullopt;
        offsetSeconds = sign * (oh * 3600 + om * 60);
        pos += 6;
    } else {
        return std::nullopt;
    }
    if (pos != s.size())
        return std::nullopt;

    const qint64 days = daysFromCivil(year, unsigned(month), unsigned(day));
    // Local time minus offset is UTC: 12:00:00+02:00 becomes 10:00:00.
    const qint64 secs = days * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds;
    // Year 0000 and an offset that carries the first or last day across the edge give an
    // instant the formatter cannot write back.
    const qint64 msecs = secs * 1000 + millis;
    if (msecs < kEarliestMsecs || msecs > kLatestMsecs)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

QString Iso8601::format(const QDateTime& date) {
    if (!date.isValid())
        return {};
    const qint64 msecs = date.toMSecsSinceEpoch();
    if (msecs < kEarliestMsecs || msecs > kLatestMsecs)
        return {};
    return date.toUTC().toString(Qt::ISODateWithMs);
}

}  // namespace varnu
