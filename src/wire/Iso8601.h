#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

namespace varnu {

// The control plane's dates: internet date-time text with a zone designator, with or
// without fractional seconds ("2025-03-01T12:34:56.789Z", "2025-03-01T12:34:56+02:00").
// A date alone, a time without a zone, a number or any other form is not a date.
// Both ways carry the instants from 0001-01-01T00:00:00.000Z to 9999-12-31T23:59:59.999Z,
// the years four digits can write; an instant outside them is not a date.
class Iso8601 {
public:
    static constexpr qint64 kEarliestMsecs = -62'135'596'800'000;  // since 1970
    static constexpr qint64 kLatestMsecs = 253'402'300'799'999;

    // The instant in UTC (millisecond precision; further digits are dropped), or nullopt.
    static std::optional<QDateTime> parse(QStringView text);
    // UTC with milliseconds: "2025-03-01T12:34:56.789Z"; "" for an invalid date or one
    // outside the range.
    static QString format(const QDateTime& date);
};

}  // namespace varnu
