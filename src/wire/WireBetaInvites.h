#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

#include "wire/JsonReader.h"

namespace varnu {

// The signed-in user's personal invite codes (GET, POST "me/beta-invites", DELETE
// "me/beta-invites/<id>") and the guest check of a code (GET "beta-invites/<code>").

struct BetaInviteRedeemer {
    QString email;
    std::optional<QString> displayName;

    bool operator==(const BetaInviteRedeemer&) const = default;
    static const JsonFields<BetaInviteRedeemer> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

struct BetaInvite {
    QString id;
    QString code;
    std::optional<QString> email;
    std::optional<QString> note;
    std::optional<QString> status;  // "pending", "redeemed", "revoked" or another word
    std::optional<QString> shareUrl;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> redeemedAt;
    std::optional<BetaInviteRedeemer> redeemedBy;
    std::optional<bool> emailSent;

    bool operator==(const BetaInvite&) const = default;
    static const JsonFields<BetaInvite> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

struct BetaInviteStats {
    qint64 issued = 0;
    qint64 redeemed = 0;
    qint64 pending = 0;

    bool operator==(const BetaInviteStats&) const = default;
    static const JsonFields<BetaInviteStats> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

struct MyBetaInvitesResponse {
    qint64 quota = 0;  // how many more the user may create now
    std::vector<BetaInvite> invites;
    std::optional<BetaInviteStats> stats;

    bool operator==(const MyBetaInvitesResponse&) const = default;
    static const JsonFields<MyBetaInvitesResponse> json;
};

struct MintBetaInviteRequest {
    std::optional<QString> email;
    std::optional<QString> note;

    bool operator==(const MintBetaInviteRequest&) const = default;
    static const JsonFields<MintBetaInviteRequest> json;  // for the devserver
    QJsonObject toJson() const { return json.write(*this); }
};

struct MintBetaInviteResponse {
    BetaInvite invite;

    bool operator==(const MintBetaInviteResponse&) const = default;
    static const JsonFields<MintBetaInviteResponse> json;
};

// Answer of the guest check of a code.
struct BetaInviteCheckResponse {
    bool valid = false;
    std::optional<QString> reason;  // "used", "revoked", "expired", "email_mismatch", ...
    std::optional<QString> email;

    bool operator==(const BetaInviteCheckResponse&) const = default;
    static const JsonFields<BetaInviteCheckResponse> json;
    QJsonObject toJson() const { return json.write(*this); }  // for the devserver
};

}  // namespace varnu
