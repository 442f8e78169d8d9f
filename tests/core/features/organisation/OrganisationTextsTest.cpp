/*
 * Checks the rules and sentences behind the organisation, account deletion and appearance
 * settings. Small builders make accounts, refusals and workspaces with just the fields a rule
 * reads, and the tests pass them to static functions, mostly from tables of cases. Failures travel
 * as `std::exception_ptr`, so a service refusal and an expired deadline go through the same
 * describing functions. The sentences are compared in full where the exact copy matters, and by
 * prefix or fragment elsewhere.
 */
#include <gtest/gtest.h>

#include "features/organisation/OrganisationModel.h"
#include "features/organisation/PersonalTexts.h"
#include "features/settings/SettingsDeadline.h"
#include "wire/APIError.h"
#include "wire/WireErrorBody.h"

namespace varnu {
namespace {

// Sets id, name and role and leaves the other fields at their defaults, so a test that needs a
// suspension or a subscription has to add it itself.
AccountSummary org(QString role, QString name = QStringLiteral("Acme")) {
    AccountSummary a;
    a.id = QStringLiteral("acc_1");
    a.name = std::move(name);
    a.role = std::move(role);
    return a;
}

// Wraps an `APIError` the way a caught failure would arrive, without throwing it here. Leaving
// `body` out stands for a refusal that carried no details, which the describing functions must
// also be able to word.
std::exception_ptr refusal(int status, const char* code, std::optional<WireErrorBody> body = {}) {
    return std::make_exception_ptr(APIError(status, QString::fromLatin1(code), std::nullopt,
                                            std::nullopt, std::nullopt, std::move(body)));
}

TEST(OrganisationTextsTest, RenameNeedsAManagerAndANewTrimmedName) {
    struct Case {
        const char* role;
        const char* typed;
        bool allowed;
    };
    // Role and name must both pass. Roles match exactly, so "Owner" is refused. The name is
    // trimmed first, so "  Acme  " equals the current "Acme" and is no change, while "acme"
    // differs in case and counts as a new name.
    const Case cases[] = {
        {"owner", "Acme Two", true},  {"admin", " Acme Two\n", true}, {"member", "Acme Two", false},
        {"Owner", "Acme Two", false}, {"owner", "", false},           {"owner", " \n\t", false},
        {"owner", "Acme", false},     {"owner", "  Acme  ", false},   {"owner", "acme", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrganisationModel::canRename(org(c.role), QString::fromUtf8(c.typed)), c.allowed)
            << c.role << " '" << c.typed << "'";
    // The typed name to delete matches after trimming, never in another case or spacing.
    EXPECT_TRUE(OrganisationModel::deleteMatches(org("owner"), QStringLiteral(" Acme\n")));
    EXPECT_FALSE(OrganisationModel::deleteMatches(org("owner"), QStringLiteral("acme")));
    // The stored name has one inner space and the typed one has two. Trimming touches the ends
    // alone, so the two don't match.
    EXPECT_FALSE(OrganisationModel::deleteMatches(org("owner", "Ac me"), QStringLiteral("Ac  me")));
}

TEST(OrganisationTextsTest, FailuresAreWordedByCodeBeforeStatus) {
    const AccountSummary a = org("owner");
    // These two lambdas fill one body field each, so a case shows which detail its sentence
    // depends on.
    auto members = [](std::optional<qint64> count) {
        WireErrorBody b;
        b.memberCount = count;
        return b;
    };
    auto status = [](QString s) {
        WireErrorBody b;
        b.status = std::move(s);
        return b;
    };
    const QString support = OrganisationModel::supportEmail();
    struct Case {
        const char* name;
        std::exception_ptr error;
        QString sentence;
    };
    // Both kinds of 409 get their own sentence, which proves that the code is read and not just
    // the status. A member count is printed for 3, but a count of 1 gives the same general wording
    // as no body at all. An empty subscription status likewise falls back to "live", so no empty
    // brackets appear. The deadline case is not an `APIError`, so it has neither code nor status
    // to go by.
    const Case deletes[] = {
        {"three members", refusal(409, "has_members", members(3)),
         "Acme still has 3 members. Remove everybody but yourself in Team, then delete it."},
        {"one member", refusal(409, "has_members", members(1)),
         "Acme still has other members. Remove everybody but yourself in Team, then delete it."},
        {"no body", refusal(409, "has_members"),
         "Acme still has other members. Remove everybody but yourself in Team, then delete it."},
        {"subscription status", refusal(409, "active_subscription", status("past_due")),
         "There's still a subscription on Acme (past_due). Write to " + support +
             " to have it closed before deleting."},
        {"empty status", refusal(409, "active_subscription", status("")),
         "There's still a live subscription on Acme. Write to " + support +
             " to have it closed before deleting."},
        {"owners only", refusal(403, "owners_only"), "Only an owner can delete an organisation."},
        {"deadline", std::make_exception_ptr(SettingsDeadline::Expired(std::chrono::seconds(60))),
         "Varnu didn't answer in time. Check your connection, then try again."},
    };
    for (const Case& c : deletes)
        EXPECT_EQ(OrganisationModel::describeOrgDelete(c.error, a), c.sentence) << c.name;

    // The role refusal wins over the 400 of a bad name.
    EXPECT_EQ(OrganisationModel::describeRename(refusal(400, "forbidden_role")),
              "Varnu refused the rename: only owners and admins can do it.");
    // With the same status 400 as above, the code alone turns the sentence from a role refusal
    // into a naming rule. Creating an organisation shares that sentence.
    EXPECT_EQ(OrganisationModel::describeRename(refusal(400, "invalid_name")),
              "That name can't be used. It has to be 1 to 80 characters.");
    EXPECT_EQ(OrganisationModel::describeCreate(refusal(400, "invalid_name")),
              "That name can't be used. It has to be 1 to 80 characters.");
    EXPECT_EQ(OrganisationModel::describeLeave(refusal(409, "last_owner"), a),
              "You're the only owner of Acme, so leaving would leave it with nobody in charge. "
              "Promote somebody in Team first — or delete the organisation if you mean to "
              "disband it.");
    // The code is empty here, so the wording can come from nothing but the 503.
    EXPECT_EQ(OrganisationModel::describeLeave(refusal(503, ""), a),
              "Varnu is having trouble right now. Try again in a moment.");
}

TEST(OrganisationTextsTest, SuspensionSubscriptionAndSwitcherRows) {
    AccountSummary a = org("owner");
    // Starts with a space because it is appended straight after a full stop. The address is taken
    // from the model, so the test holds if the address changes.
    const QString tail =
        " Write to " + OrganisationModel::supportEmail() + " if you think this is a mistake.";
    // The account's status was not set to suspended, yet the copy says so: the function words the
    // notice and leaves it to the caller to decide when to show it.
    EXPECT_EQ(OrganisationModel::suspensionCopy(a),
              "Acme is suspended, so everything in it is read-only." + tail);
    // The optional now holds a value, but an empty one. It must read like a missing reason, or the
    // copy would end in a bare "Reason given:".
    a.suspendedReason = QString();
    EXPECT_EQ(OrganisationModel::suspensionCopy(a),
              "Acme is suspended, so everything in it is read-only." + tail);
    a.suspendedReason = QStringLiteral("unpaid invoice");
    EXPECT_EQ(OrganisationModel::suspensionCopy(a),
              "Acme is suspended, so everything in it is read-only. Reason given: unpaid "
              "invoice." +
                  tail);

    // A past-due subscription still counts as live, which agrees with the delete refusal above
    // that names "past_due".
    for (const char* live : {"active", "trialing", "past_due"}) {
        a.subscriptionStatus = QString::fromLatin1(live);
        EXPECT_TRUE(OrganisationModel::liveSubscription(a)) << live;
    }
    // The comparison is exact, so "Active" with a capital is not live, and neither is an empty
    // status.
    for (const char* dead : {"canceled", "Active", ""}) {
        a.subscriptionStatus = QString::fromLatin1(dead);
        EXPECT_FALSE(OrganisationModel::liveSubscription(a)) << dead;
    }
    a.subscriptionStatus.reset();
    EXPECT_FALSE(OrganisationModel::liveSubscription(a));

    // The suspension reason set earlier is still in place, but the subtitle follows `status`, so
    // it shows the role alone until that field changes.
    EXPECT_EQ(OrganisationModel::switcherSubtitle(a), "owner");
    a.status = QStringLiteral("suspended");
    EXPECT_EQ(OrganisationModel::switcherSubtitle(a), "owner · suspended");
    EXPECT_EQ(OrganisationModel::switcherHelp(a), "Acme");
    a.needsAttention = true;
    EXPECT_EQ(OrganisationModel::switcherHelp(a), "Acme — something in there is waiting on you");

    // With no account to describe, the detail texts still give a sentence that is true for any
    // organisation, instead of an empty string.
    EXPECT_EQ(OrganisationModel::leaveDetail(std::nullopt),
              "You'll lose access to everything in it.");
    EXPECT_EQ(OrganisationModel::deleteDetail(std::nullopt), "This can't be undone.");
}

// The hostname is fixed to "mini" because the worktree lines print it. The path has a default so
// that one case can pass an empty one.
Workspace workspace(const char* name, const char* mode, WorkspaceStatus status,
                    const char* path = "/src/x") {
    Workspace w;
    w.name = QString::fromLatin1(name);
    w.mode = QString::fromLatin1(mode);
    w.status = status;
    w.agentHostHostname = QStringLiteral("mini");
    w.path = QString::fromLatin1(path);
    return w;
}

TEST(OrganisationTextsTest, DangerZoneCountsWorktreesAndListsSixAtMost) {
    for (const char* typed : {"DELETE"})
        EXPECT_TRUE(DangerZoneText::confirms(QString::fromLatin1(typed)));
    // The confirmation word is matched as typed, without trimming or case folding. This is
    // stricter than `deleteMatches`, which does trim.
    for (const char* typed : {"delete", "Delete", " DELETE", "DELETE ", ""})
        EXPECT_FALSE(DangerZoneText::confirms(QString::fromLatin1(typed))) << typed;

    QList<Workspace> list;
    EXPECT_FALSE(DangerZoneText::alertMessage(list).contains("keep running"));
    // A running direct workspace brings in the "keep running" warning, but it has no worktree of
    // its own, so it must stay out of the worktree list.
    list << workspace("direct-one", "direct", WorkspaceStatus::running);
    EXPECT_TRUE(DangerZoneText::alertMessage(list).contains("keep running"));
    EXPECT_TRUE(DangerZoneText::worktrees(list).isEmpty());
    EXPECT_TRUE(DangerZoneText::worktreeBullet(0).startsWith(
        "Nothing is deleted or stopped on your own machines. Sessions that are running"));

    // Adds ten worktree workspaces, half completed and half failed, to the direct one already in
    // the list. Index 0 gets its own name and an empty path, so the order of the lines and the
    // handling of the separator can both be seen.
    for (int i = 0; i < 10; ++i)
        list << workspace(i == 0 ? "first" : "w", "worktree",
                          i % 2 ? WorkspaceStatus::completed : WorkspaceStatus::failed,
                          i == 0 ? "" : "/src/x");
    const QList<Workspace> trees = DangerZoneText::worktrees(list);
    EXPECT_EQ(trees.size(), 10);  // finished ones too
    const QStringList lines = DangerZoneText::worktreeLines(trees);
    // Ten worktrees are cut to six lines. The remainder is worded separately by `worktreeMore`,
    // which takes the full count: 10 gives 4 more, 7 gives 1 and 6 gives nothing. Both must use
    // the same limit, or the dialog would miscount.
    EXPECT_EQ(lines.size(), 6);
    EXPECT_EQ(lines.first(), "first · mini");  // an empty path leaves no separator behind
    EXPECT_EQ(lines.last(), "w · mini · /src/x");
    EXPECT_EQ(DangerZoneText::worktreeMore(10), "and 4 more.");
    EXPECT_EQ(DangerZoneText::worktreeMore(7), "and 1 more.");
    EXPECT_EQ(DangerZoneText::worktreeMore(6), std::nullopt);
    // With a count above zero the bullet gains a sentence about the worktrees. The leading ". " in
    // the fragment shows that it follows another sentence.
    EXPECT_TRUE(DangerZoneText::worktreeBullet(3).contains(". 3 of your workspaces"));

    MeResponse me;
    EXPECT_EQ(DangerZoneText::ownedTeamsHint(me), std::nullopt);
    // "Side" is held as a member and sits between the two owned accounts, so the hint must filter
    // by role and still join the rest in order.
    me.accounts = {org("owner", "Acme"), org("member", "Side"), org("owner", "Beta")};
    EXPECT_TRUE(DangerZoneText::ownedTeamsHint(me)->startsWith("You own Acme, Beta, which can"));
    // A missing profile gives no hint, just like a profile without accounts.
    EXPECT_EQ(DangerZoneText::ownedTeamsHint(std::nullopt), std::nullopt);
}

TEST(OrganisationTextsTest, AppearanceWritesWhenTheServiceHoldsAnythingButTheWantedColour) {
    struct Case {
        std::optional<QString> stored;
        bool dark;
        bool push;
    };
    // A push is needed unless the stored text is exactly "dark" or "light" and matches the wanted
    // colour. So a missing value, "auto", an unknown word and "Dark" with a capital all lead to a
    // write.
    const Case cases[] = {{std::nullopt, true, true}, {"dark", true, false}, {"dark", false, true},
                          {"light", false, false},    {"auto", true, true},  {"Dark", true, true},
                          {"unknown", false, true}};
    for (const Case& c : cases)
        EXPECT_EQ(AppearanceText::needsPush(c.stored, c.dark), c.push)
            << c.stored.value_or("none").toStdString() << c.dark;

    // Completed, failed and discarded workspaces don't count as open, so three of them together
    // give no note.
    QList<Workspace> list{workspace("a", "direct", WorkspaceStatus::completed),
                          workspace("b", "direct", WorkspaceStatus::failed),
                          workspace("c", "direct", WorkspaceStatus::discarded)};
    EXPECT_EQ(AppearanceText::openWorkspacesNote(list), std::nullopt);
    list << workspace("d", "direct", WorkspaceStatus::awaitingInput);
    EXPECT_TRUE(AppearanceText::openWorkspacesNote(list)->startsWith("One workspace is open"));
    // Adds four open workspaces to the one awaiting input. The list then holds eight, of which the
    // three ended ones are skipped, hence "5 workspaces".
    for (WorkspaceStatus s : {WorkspaceStatus::spawning, WorkspaceStatus::running,
                              WorkspaceStatus::idle, WorkspaceStatus::running})
        list << workspace("e", "direct", s);
    EXPECT_TRUE(AppearanceText::openWorkspacesNote(list)->startsWith("5 workspaces are open"));
    // The cause is passed in as a finished sentence and kept in front. The added text tells the
    // user what the failed write means for new workspaces.
    EXPECT_EQ(AppearanceText::pushFailure("Cancelled."),
              "Cancelled. New workspaces may still start with the old colours until this goes "
              "through.");
}

}  // namespace
}  // namespace varnu
