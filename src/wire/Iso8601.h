#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

namespace varnu {

// The control plane's dates: internet date-time text with a zone designator, with or
// without fractional seconds ("2025-03-01T12:34:56.789Z", "2025-03-01T12:34:56+02:00").
// A date alone, a time without a zone, a number or any other form is not a date.
class Iso8601 {
public:
    // The instant in UTC (millisecond precision; further digits are dropped), or nullopt.
    static std::optional<QDateTime> parse(QStringView text);
    // UTC with milliseconds: "2025-03-01T12:34:56.789Z".
    static QString format(const QDateTime& date);
};

}  // namespace varnu
