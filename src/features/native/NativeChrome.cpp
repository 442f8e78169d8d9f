/*
 * Turns the gap between two times into a short age by testing ever larger limits, so each return
 * relies on the earlier tests having failed.
 */
#include "features/native/NativeChrome.h"

#include <cmath>

namespace varnu::NativeChrome {

QString relative(const QDateTime& date, const QDateTime& now) {
    if (!date.isValid() || !now.isValid())
        return QStringLiteral("just now");
    const double t = double(date.msecsTo(now)) / 1000.0;
    if (std::isnan(t) || t < 45)
        return QStringLiteral("just now");
    if (t < 90)
        return QStringLiteral("1 min ago");
    // Drops the fraction instead of rounding: 179 s is 2.98 minutes and reads "2 min ago".
    const auto count = [t](double unit) { return QString::number(qint64(std::trunc(t / unit))); };
    if (t < 3600)
        return count(60) + QStringLiteral(" min ago");
    if (t < 7200)
        return QStringLiteral("1 h ago");
    if (t < 86400)
        return count(3600) + QStringLiteral(" h ago");
    return count(86400) + QStringLiteral(" d ago");
}

}  // namespace varnu::NativeChrome
