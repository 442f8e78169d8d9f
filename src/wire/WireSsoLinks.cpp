/*
 * Reads which sign-on providers are linked to the account and unlinks one of them. The unlink
 * answer carries the links and hasPassword again, so a caller can refresh its state from it
 * without a second read.
 */
#include "wire/WireSsoLinks.h"

#include "wire/APIClient.h"
#include "wire/APIError.h"
#include "wire/Endpoints.h"
#include "wire/JsonFields.h"
#include "wire/JsonReader.h"
#include "wire/Wire.h"

namespace varnu {

constexpr JsonField<SsoLinkRow> kSsoLinkRowFields[] = {
    jsonMember<&SsoLinkRow::provider>("provider"),
    jsonMember<&SsoLinkRow::linkedAt>("linkedAt"),
};

const JsonFields<SsoLinkRow> SsoLinkRow::json{kSsoLinkRowFields};

QJsonObject SsoLinkRow::toJson() const {
    // Keeps the milliseconds: a UTC time a quarter second past 10:00:00 ends in 10:00:00.250Z,
    // where plain Qt::ISODate would drop the fraction.
    return QJsonObject{{"provider", provider}, {"linkedAt", linkedAt.toString(Qt::ISODateWithMs)}};
}

constexpr JsonField<SsoLinks> kSsoLinksFields[] = {
    jsonMember<&SsoLinks::links>("links"),
    jsonMember<&SsoLinks::hasPassword>("hasPassword"),
};

const JsonFields<SsoLinks> SsoLinks::json{kSsoLinksFields};

constexpr JsonField<SsoUnlinkResult> kSsoUnlinkResultFields[] = {
    jsonMember<&SsoUnlinkResult::removed>("removed"),
    jsonMember<&SsoUnlinkResult::links>("links"),
    jsonMember<&SsoUnlinkResult::hasPassword>("hasPassword"),
};

const JsonFields<SsoUnlinkResult> SsoUnlinkResult::json{kSsoUnlinkResultFields};

QCoro::Task<SsoLinks> ssoLinks(APIClient& api) {
    QCoro::Task<SsoLinks> read = api.get<SsoLinks>(Endpoints::url(QStringLiteral("me/sso-links")));
    co_return co_await std::move(read);
}

QCoro::Task<SsoUnlinkResult> unlinkSso(APIClient& api, QString provider) {
    QCoro::Task<QByteArray> send =
        api.del(Endpoints::url(QStringList{"me", "sso-links", provider}));
    const QByteArray body = co_await std::move(send);
    // Only the decoding is inside the try. Errors of the request itself come from the await above
    // and pass through unchanged, while a DecodeError becomes an APIError, so callers have one
    // error type to handle.
    try {
        co_return Wire::decodeStrict<SsoUnlinkResult>(body);
    } catch (const DecodeError& e) {
        throw APIError::decodeFailed(e.description());
    }
}

}  // namespace varnu
