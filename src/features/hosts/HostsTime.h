#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace varnu {

// The time texts of the host screens.
namespace HostsTime {

// The time left until `until` as minutes and two-digit seconds ("1:05", "60:00"); minutes
// never roll over into hours. Nothing once less than a whole second is left.
std::optional<QString> remaining(const QDateTime& until, const QDateTime& now);
// A short phrase for a past or future moment against `now` ("5 min ago").
QString relative(const QDateTime& date, const QDateTime& now);
// The date and hour of a moment in the user's locale and time zone.
QString absolute(const QDateTime& date);

}  // namespace HostsTime

}  // namespace varnu
