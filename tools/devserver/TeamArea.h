#pragma once

#include <QDateTime>
#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "wire/WireAudit.h"
#include "wire/WireBetaInvites.h"
#include "wire/WireDevices.h"
#include "wire/WireNews.h"
#include "wire/WireTeam.h"

namespace varnu::dev {

class DevServer;

// The account area's own state beside the demo state's people and organisations: team
// invitations (their previews also go into the demo state for the guest preview), join
// dates, audit trails, invite codes, device keys, news and feedback.
struct TeamArea {
    struct Invitation {
        QString id;
        QString token;
        QString accountId;
        QString email;
        QString role;
        QString status = QStringLiteral("pending");
        QDateTime expiresAt;
    };
    struct InviteCodes {
        qint64 quota = 5;
        std::vector<BetaInvite> invites;
    };
    // What a new team invitation answers about its e-mail (none: the field is left out).
    // The development server sends no mail: delivery is in dry-run unless a test says not.
    struct InvitationMail {
        std::optional<bool> sent = false;
        std::optional<bool> dryrun = true;
    };

    bool seeded = false;
    std::vector<Invitation> invitations;
    std::map<QString, QDateTime> joinedAt;             // "<account>/<user>"
    std::map<QString, std::vector<AuditEvent>> audit;  // by account, newest first
    std::map<QString, InviteCodes> inviteCodes;        // by user id
    InvitationMail invitationMail;
    // Whether a minted code sent to an address says it was e-mailed (none: left out).
    std::optional<bool> inviteCodeMailed = true;
    std::map<QString, std::vector<DevicePubkey>> deviceKeys;  // by user id
    std::map<QString, std::vector<FeedbackItem>> feedback;    // by user id
    std::vector<SubmitFeedbackRequest> received;              // every accepted body, in order
    std::vector<NewsItem> news;
};

// The seeded area.
TeamArea& teamArea(DevServer& server);

}  // namespace varnu::dev
