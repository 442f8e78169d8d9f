#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <vector>

#include "wire/JsonReader.h"

namespace varnu {

class APIClient;

// One single sign-on provider linked to the signed-in account. Every key is required.
struct SsoLinkRow {
    QString provider;  // the provider's id
    QDateTime linkedAt;
    bool operator==(const SsoLinkRow&) const = default;
    static const JsonFields<SsoLinkRow> json;
    QJsonObject toJson() const;
};

// GET "me/sso-links".
struct SsoLinks {
    std::vector<SsoLinkRow> links;
    bool hasPassword = false;
    bool operator==(const SsoLinks&) const = default;
    static const JsonFields<SsoLinks> json;
};

// DELETE "me/sso-links/<provider>".
struct SsoUnlinkResult {
    bool removed = false;
    std::vector<SsoLinkRow> links;
    bool hasPassword = false;
    bool operator==(const SsoUnlinkResult&) const = default;
    static const JsonFields<SsoUnlinkResult> json;
};

QCoro::Task<SsoLinks> ssoLinks(APIClient& api);
// A 2xx answer that does not decode is APIError 200 "decode_failed".
QCoro::Task<SsoUnlinkResult> unlinkSso(APIClient& api, QString provider);

}  // namespace varnu
