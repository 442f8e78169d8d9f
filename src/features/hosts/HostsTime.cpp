/*
 * Formats a countdown directly and leaves relative and absolute moments to BillingFormat.
 */
#include "features/hosts/HostsTime.h"

#include "design/BillingFormat.h"

namespace varnu::HostsTime {

std::optional<QString> remaining(const QDateTime& until, const QDateTime& now) {
    if (!until.isValid() || !now.isValid())
        return std::nullopt;
    const qint64 ms = now.msecsTo(until);
    // Also covers an `until` already past. Milliseconds are cut, not rounded: 65999 gives "1:05".
    if (ms < 1000)
        return std::nullopt;
    const qint64 s = ms / 1000;
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString relative(const QDateTime& date, const QDateTime& now) {
    // When there is no phrase, the caller gets an empty string.
    return BillingFormat::ago(date, now).value_or(QString());
}

QString absolute(const QDateTime& date) {
    return BillingFormat::dayAndTime(date);
}

}  // namespace varnu::HostsTime
