/*
 * Builds web links on the sign-in code's origin and hands dates to the billing format.
 */
#include "features/settings/SettingsWeb.h"

#include "design/BillingFormat.h"
#include "features/auth/SsoCopy.h"

namespace varnu {

QUrl SettingsWeb::origin() {
    return SsoCopy::webOrigin();
}

QUrl SettingsWeb::page(const QString& path) {
    QUrl url = origin();
    QString base = url.path();
    // An origin path of "/app" becomes "/app/", so "team" gives "/app/team".
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    url.setPath(base + path);
    return url;
}

QString SettingsFormat::day(const std::optional<QDateTime>& date) {
    return BillingFormat::day(date);
}

}  // namespace varnu
