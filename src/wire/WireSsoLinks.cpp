#include "wire/WireSsoLinks.h"

#include "wire/APIClient.h"
#include "wire/APIError.h"
#include "wire/Endpoints.h"
#include "wire/JsonReader.h"
#include "wire/Wire.h"

namespace varnu {

SsoLinkRow SsoLinkRow::fromJson(const JsonReader& r) {
    return {r.required<QString>("provider"), r.required<QDateTime>("linkedAt")};
}

QJsonObject SsoLinkRow::toJson() const {
    return QJsonObject{{"provider", provider}, {"linkedAt", linkedAt.toString(Qt::ISODateWithMs)}};
}

SsoLinks SsoLinks::fromJson(const JsonReader& r) {
    return {r.required<std::vector<SsoLinkRow>>("links"), r.required<bool>("hasPassword")};
}

SsoUnlinkResult SsoUnlinkResult::fromJson(const JsonReader& r) {
    return {r.required<bool>("removed"), r.required<std::vector<SsoLinkRow>>("links"),
            r.required<bool>("hasPassword")};
}

QCoro::Task<SsoLinks> ssoLinks(APIClient& api) {
    QCoro::Task<SsoLinks> read = api.get<SsoLinks>(Endpoints::url(QStringLiteral("me/sso-links")));
    co_return co_await std::move(read);
}

QCoro::Task<SsoUnlinkResult> unlinkSso(APIClient& api, QString provider) {
    QCoro::Task<QByteArray> send =
        api.del(Endpoints::url(QStringList{"me", "sso-links", provider}));
    const QByteArray body = co_await std::move(send);
    try {
        co_return Wire::decodeStrict<SsoUnlinkResult>(body);
    } catch (const DecodeError& e) {
        throw APIError::decodeFailed(e.description());
    }
}

}  // namespace varnu
