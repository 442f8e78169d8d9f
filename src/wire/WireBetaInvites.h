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
    static BetaInviteRedeemer fromJson(const JsonReader& r);
    QJsonObject toJson() const;  // for the devserver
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
    static BetaInvite fromJson(const JsonReader& r);
    QJsonObject toJson() const;  // for the devserver
};

struct BetaInviteStats {
    qint64 issued = 0;
    qint64 redeemed = 0;
    qint64 pending = 0;

    bool operator==(const BetaInviteStats&) const = default;
    static BetaInviteStats fromJson(const JsonReader& r);
    QJsonObject toJson() const;  // for the devserver
};

struct MyBetaInvitesResponse {
    qint64 quota = 0;  // how many more the user may create now
    std::vector<BetaInvite> invites;
    std::optional<BetaInviteStats> stats;

    bool operator==(const MyBetaInvitesResponse&) const = default;
    static MyBetaInvitesResponse fromJson(const JsonReader& r);
};

struct MintBetaInviteRequest {
    std::optional<QString> email;
    std::optional<QString> note;

    bool operator==(const MintBetaInviteRequest&) const = default;
    QJsonObject toJson() const;
    static MintBetaInviteRequest fromJson(const JsonReader& r);  // for the devserver
};

struct MintBetaInviteResponse {
    BetaInvite invite;

    bool operator==(const MintBetaInviteResponse&) const = default;
    static MintBetaInviteResponse fromJson(const JsonReader& r);
};

// Answer of the guest check of a code.
struct BetaInviteCheckResponse {
    bool valid = false;
    std::optional<QString> reason;  // "used", "revoked", "expired", "email_mismatch", ...
    std::optional<QString> email;

    bool operator==(const BetaInviteCheckResponse&) const = default;
    static BetaInviteCheckResponse fromJson(const JsonReader& r);
    QJsonObject toJson() const;  // for the devserver
};

}  // namespace varnu
