/*
 * Adds numbered entries to the demo server's lists, on top of what they already hold.
 * seedLongLists runs one seeder for each size above zero, and the seeders write into the demo
 * state and the team area, mostly under the demo user or account. Variety comes from the index
 * modulo small numbers, so the same count gives the same rows, with dates counted back from the
 * current time. Ids are built from the index alone, so a second run on the same server would
 * repeat them.
 */
#include "devserver/LongListSeed.h"

#include "devserver/DemoState.h"
#include "devserver/DevServer.h"
#include "devserver/HostSimulation.h"
#include "devserver/TeamArea.h"

namespace varnu::dev {

namespace {

// Indexed with i % 8; change the modulus with the length.
const char* const kSeedFirstNames[] = {"Ada", "Bea", "Cy", "Dev", "Eli", "Fay", "Gus", "Hal"};
// Indexed with i % 3 for both news and feedback.
const char* const kSeedCategories[] = {"product", "security", "billing"};

void seedMembers(DevServer& server, int count) {
    DemoState& state = demo(server);
    TeamArea& area = teamArea(server);
    const QString account = QString::fromLatin1(DemoState::kDemoAccountId);
    const QDateTime now = DemoState::now();
    // Indexed with i % 5: of 100 people 60 are members, 20 admins and 20 owners.
    const char* roles[] = {"member", "member", "member", "admin", "owner"};
    // The cast needs a count that is not negative, which the check in seedLongLists ensures; a
    // negative one would become a huge size.
    state.users.reserve(state.users.size() + std::size_t(count));
    for (int i = 0; i < count; ++i) {
        DemoUser user;
        user.id = QStringLiteral("u_seed_%1").arg(i);
        user.email = QStringLiteral("person%1@example.dev").arg(i);
        user.password = DemoState::kDemoPassword;
        // Every fifth without a display name: its row shows the address alone.
        if (i % 5)
            user.displayName = QStringLiteral("%1 Member %2")
                                   .arg(QString::fromLatin1(kSeedFirstNames[i % 8]))
                                   .arg(i);
        state.users.push_back(user);
        // The user and the membership are separate records tied by the id, and both are needed for
        // a person to belong to the account.
        state.memberships.push_back({account, user.id, QString::fromLatin1(roles[i % 5])});
        // Every seventh person has no join date. The others joined up to 399 days ago: index 30
        // gives 30 days, index 430 gives 30 again.
        if (i % 7)
            area.joinedAt[account + u'/' + user.id] = now.addDays(-(i % 400));
    }
}

void seedInviteCodes(DevServer& server, int count) {
    TeamArea::InviteCodes& mine =
        teamArea(server).inviteCodes[QString::fromLatin1(DemoState::kDemoUserId)];
    const QDateTime now = DemoState::now();
    // Half of the codes stay pending, a quarter are redeemed and a quarter revoked.
    const char* const states[] = {"pending", "pending", "redeemed", "revoked"};
    mine.invites.reserve(mine.invites.size() + std::size_t(count));
    for (int i = 0; i < count; ++i) {
        BetaInvite code;
        code.id = QStringLiteral("bi_seed_%1").arg(i);
        // Padded with zeros to six digits: index 42 gives SEED-000042.
        code.code = QStringLiteral("SEED-%1").arg(i, 6, 10, QLatin1Char('0'));
        code.status = QString::fromLatin1(states[i % 4]);
        // Indexes divisible by three have no address, and emailSent below follows from that.
        if (i % 3)
            code.email = QStringLiteral("friend%1@example.dev").arg(i);
        // A note a person might paste: a long paragraph, every one its own.
        QString note = QStringLiteral("Invite %1: ").arg(i);
        // Whole sentences are added until the note has at least 2000 characters, then it is cut to
        // exactly 2000. The number at the start makes each note different.
        while (note.size() < 2000)
            note += QStringLiteral(
                "we pair on the payments service most afternoons, and the "
                "agents run on the build machine in the corner; ");
        note.truncate(2000);
        code.note = note;
        code.shareUrl = QStringLiteral("https://varnu.dev/invite/%1").arg(code.code);
        // One hour apart, the newest first. The cast comes before the multiplication so that a
        // large index can't overflow an int.
        code.createdAt = now.addSecs(-qint64(i) * 3600);
        if (code.status == QStringLiteral("redeemed")) {
            // Half the age of the code, so redemption falls after creation: index 2 was created
            // two hours ago and redeemed one hour ago.
            code.redeemedAt = now.addSecs(-qint64(i) * 1800);
            // The redeemer is the invited address, or a numbered guest when there was none: index
            // 6 is redeemed and has no address, so it gets guest 6.
            code.redeemedBy = BetaInviteRedeemer{
                code.email.value_or(QStringLiteral("guest%1@example.dev").arg(i)), std::nullopt};
        }
        code.emailSent = code.email.has_value();
        mine.invites.push_back(code);
    }
}

void seedFeedback(DevServer& server, int count) {
    std::vector<FeedbackItem>& mine =
        teamArea(server).feedback[QString::fromLatin1(DemoState::kDemoUserId)];
    const QDateTime now = DemoState::now();
    const char* const states[] = {"open", "in_progress", "resolved", "closed"};
    mine.reserve(mine.size() + std::size_t(count));
    for (int i = 0; i < count; ++i) {
        FeedbackItem item;
        item.id = QStringLiteral("fb_seed_%1").arg(i);
        item.kind = i % 2 ? FeedbackKind::supportTicket : FeedbackKind::featureRequest;
        item.subject = QStringLiteral(
                           "Submission %1: the sidebar should remember which hosts "
                           "were folded when the window opens again")
                           .arg(i);
        item.status = QString::fromLatin1(states[i % 4]);
        // The cast yields the enum values 1 and 2; indexes divisible by three keep no priority.
        if (i % 3)
            item.priority = FeedbackPriority(i % 3);
        // Odd indexes are the support tickets, so only those carry a category.
        if (i % 2)
            item.category = QString::fromLatin1(kSeedCategories[i % 3]);
        item.createdAt = now.addDays(-i);
        if (i % 5 == 0)
            item.updatedAt = now.addDays(-i).addSecs(7200);
        mine.push_back(item);
    }
}

}  // namespace

std::vector<NewsItem> seededNews(int count, const QDateTime& now) {
    std::vector<NewsItem> items;
    // A negative count would turn into a huge size in the cast; with the clamp it gives an empty
    // list, as the loop doesn't run either.
    items.reserve(std::size_t(std::max(0, count)));
    for (int i = 0; i < count; ++i) {
        NewsItem item;
        item.id = QStringLiteral("n_seed_%1").arg(i);
        item.title = QStringLiteral("Release notes, week %1").arg(i);
        QString body = QStringLiteral(
                           "What changed in week %1: **faster lists**, a `--flag` for "
                           "the agent, and [the notes](https://varnu.dev/news/%1).")
                           .arg(i);
        // Adds none to three more sentences, so row heights differ: index 7 gets three, index 8
        // none.
        for (int s = 0; s < i % 4; ++s)
            body += QStringLiteral(
                " Agents on older builds pick the change up at their next "
                "restart; nothing needs doing on this computer.");
        item.body = body;
        if (i % 3)
            item.category = QString::fromLatin1(kSeedCategories[i % 3]);
        // The two newest items are pinned.
        item.pinned = i < 2;
        item.publishedAt = now.addDays(-i);
        items.push_back(item);
    }
    return items;
}

// The checks against zero also keep negative sizes away from the seeders, which cast the count to
// an unsigned size.
void seedLongLists(DevServer& server, const LongLists& sizes) {
    if (sizes.members > 0)
        seedMembers(server, sizes.members);
    if (sizes.news > 0) {
        std::vector<NewsItem> news = seededNews(sizes.news, DemoState::now());
        std::vector<NewsItem>& area = teamArea(server).news;
        area.insert(area.end(), news.begin(), news.end());
    }
    if (sizes.shared > 0)
        seedSharedWithMe(server, sizes.shared);
    if (sizes.hostPeople > 0)
        seedHostPeople(server, QString::fromLatin1(DemoState::kDemoHostId), sizes.hostPeople);
    if (sizes.inviteCodes > 0)
        seedInviteCodes(server, sizes.inviteCodes);
    if (sizes.feedback > 0)
        seedFeedback(server, sizes.feedback);
}

}  // namespace varnu::dev
