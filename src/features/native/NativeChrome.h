#pragma once

#include <QDateTime>
#include <QString>

namespace varnu::NativeChrome {

// How long ago `date` was, in the tray's short form: "just now" (under 45 seconds, or a
// date in the future), then whole minutes, hours or days, as "12 min ago", "3 h ago",
// "2 d ago".
QString relative(const QDateTime& date, const QDateTime& now);

}  // namespace varnu::NativeChrome
