/*
 * Writes sample rows straight into the state and team area of the server passed in. Two people
 * join the demo account, then two pending invitations and four invite codes follow, with dates
 * counted from a single reading of the time so that their spacing holds whenever it runs. Users,
 * memberships and invitations are appended, so a second call would duplicate them, while the join
 * dates and the demo person's codes are overwritten.
 */
#pragma once

#include "devserver/DemoState.h"
#include "devserver/DevServer.h"
#include "devserver/TeamArea.h"

namespace varnu::test {

// A fuller team for the demo organisation and a history of invite codes for the demo person:
// members of every role, one without a display name, open invitations and codes in each
// state, so the team and invites tabs show all their kinds of rows.
inline void seedTeamGallery(dev::DevServer& server) {
    dev::DemoState& state = dev::demo(server);
    dev::TeamArea& area = dev::teamArea(server);
    const QDateTime now = dev::DemoState::now();
    const QString account = QString::fromLatin1(dev::DemoState::kDemoAccountId);
    const struct {
        const char* id;
        const char* email;
        const char* name;
        const char* role;
    } people[] = {{"u_bea", "bea@varnu.dev", "Bea Builder", "member"},
                  {"u_cy", "cy@varnu.dev", nullptr, "member"}};
    for (const auto& p : people) {
        dev::DemoUser user;
        user.id = QString::fromLatin1(p.id);
        user.email = QString::fromLatin1(p.email);
        user.password = dev::DemoState::kDemoPassword;
        // A null name, as for u_cy, leaves displayName at its default.
        if (p.name)
            user.displayName = QString::fromLatin1(p.name);
        state.users.push_back(user);
        state.memberships.push_back({account, user.id, QString::fromLatin1(p.role)});
        // The key is "account/user", for example the demo account followed by "/u_bea", so it has
        // to use the same two ids as the membership.
        area.joinedAt[account + u'/' + user.id] = now.addDays(-12);
    }
    // The demo person gets a join date but no membership here; 90 days back puts it well before
    // the two joins at 12 days.
    area.joinedAt[account + u'/' + QString::fromLatin1(dev::DemoState::kDemoUserId)] =
        now.addDays(-90);
    area.invitations.push_back(
        {"inv_g1", "tok_g1", account, "dev@partner.dev", "member", "pending", now.addDays(6)});
    area.invitations.push_back(
        {"inv_g2", "tok_g2", account, "ops@partner.dev", "admin", "pending", now.addDays(3)});
    dev::TeamArea::InviteCodes& codes = area.inviteCodes[dev::DemoState::kDemoUserId];
    codes.quota = 3;
    BetaInvite pending{"bi_g1",
                       "VARNU-7Q2M-PK",
                       QStringLiteral("sam@example.com"),
                       QStringLiteral("met at the meetup"),
                       QStringLiteral("pending"),
                       QStringLiteral("https://varnu.dev/join/VARNU-7Q2M-PK"),
                       now.addDays(-1),
                       {},
                       {},
                       true};
    // Pending like the one before, but without an address or a note, so a row has to make do with
    // the code and its link.
    BetaInvite open{"bi_g2",
                    "VARNU-3XW9-LD",
                    {},
                    {},
                    QStringLiteral("pending"),
                    QStringLiteral("https://varnu.dev/join/VARNU-3XW9-LD"),
                    now.addDays(-2),
                    {},
                    {},
                    {}};
    // The second date, 8 days back, falls one day after the first, and the redeemer has an address
    // with its other field left empty.
    BetaInvite used{"bi_g3",
                    "VARNU-8HJK-ZT",
                    QStringLiteral("lee@example.com"),
                    {},
                    QStringLiteral("redeemed"),
                    {},
                    now.addDays(-9),
                    now.addDays(-8),
                    BetaInviteRedeemer{QStringLiteral("lee@example.com"), {}},
                    true};
    BetaInvite gone{"bi_g4",
                    "VARNU-1ABC-RV",
                    {},
                    QStringLiteral("spare"),
                    QStringLiteral("revoked"),
                    {},
                    now.addDays(-20),
                    {},
                    {},
                    {}};
    // Replaces the whole list, ordered from newest to oldest: 1, 2, 9 and 20 days back.
    codes.invites = {pending, open, used, gone};
}

}  // namespace varnu::test
