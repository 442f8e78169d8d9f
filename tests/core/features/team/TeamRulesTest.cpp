// The rules of the team tab that hold without a server: who may do what to whom, what
// became of an invitation's e-mail and how each failure reads.
#include <gtest/gtest.h>

#include "features/team/TeamModel.h"
#include "platform/Cancellation.h"
#include "platform/Deadline.h"
#include "wire/APIError.h"

namespace varnu {
namespace {

using RowAction = TeamRowAction;

// The role is a raw word rather than an AccountRole, so tests can pass words the enum doesn't
// know, such as "viewer". Id and address are fixed; only the role and the self flag vary.
AccountMember memberWithRole(const QString& role, bool self = false) {
    return AccountMember{"u_x", "x@varnu.dev", std::nullopt, role, std::nullopt, self};
}

// Joining the names into one string lets a single comparison check both content and order, and
// makes a mismatch readable. An empty list gives an empty string.
QString names(const QList<TeamRowAction>& actions) {
    QStringList out;
    for (TeamRowAction a : actions)
        out << TeamRowActions::raw(a);
    return out.join(',');
}

// The viewer's role is already parsed and may be absent, while the target's is the word as sent.
// An unknown target role is thus a case of its own.
TEST(TeamRulesTest, MemberActionsFollowTheViewerAndTargetMatrix) {
    struct Case {
        std::optional<AccountRole> viewer;
        const char* target;
        bool self;
        QList<TeamRowAction> expected;
    };
    const std::optional<AccountRole> none;
    // An owner is offered every role the target doesn't hold, plus removal; an unknown word
    // matches no role, so all three stay on offer. An admin may demote another admin but not
    // remove them, may promote or remove a member, and gets nothing on an owner or an unknown
    // role. Members and viewers without a role get nothing.
    const Case cases[] = {
        {AccountRole::owner,
         "owner",
         false,
         {RowAction::makeAdmin, RowAction::makeMember, RowAction::remove}},
        {AccountRole::owner,
         "admin",
         false,
         {RowAction::makeOwner, RowAction::makeMember, RowAction::remove}},
        {AccountRole::owner,
         "member",
         false,
         {RowAction::makeOwner, RowAction::makeAdmin, RowAction::remove}},
        {AccountRole::owner,
         "viewer",
         false,
         {RowAction::makeOwner, RowAction::makeAdmin, RowAction::makeMember, RowAction::remove}},
        // Role words are matched exactly.
        {AccountRole::owner,
         "Admin",
         false,
         {RowAction::makeOwner, RowAction::makeAdmin, RowAction::makeMember, RowAction::remove}},
        {AccountRole::admin, "owner", false, {}},
        {AccountRole::admin, "admin", false, {RowAction::makeMember}},
        {AccountRole::admin, "member", false, {RowAction::makeAdmin, RowAction::remove}},
        {AccountRole::admin, "viewer", false, {}},
        {AccountRole::member, "owner", false, {}},
        {AccountRole::member, "admin", false, {}},
        {AccountRole::member, "member", false, {}},
        {none, "member", false, {}},
        // One's own row offers nothing, whatever the role.
        {AccountRole::owner, "owner", true, {}},
        {AccountRole::owner, "member", true, {}},
        {AccountRole::admin, "member", true, {}},
    };
    for (const Case& c : cases) {
        // Whether the row is one's own comes from the member's self flag, not from comparing ids.
        const QList<TeamRowAction> got =
            TeamModel::actionsFor(c.viewer, memberWithRole(c.target, c.self));
        EXPECT_EQ(names(got), names(c.expected))
            << (c.viewer ? accountRoleWord(*c.viewer).toStdString() : "none") << " on " << c.target
            << (c.self ? " (self)" : "");
    }
}

TEST(TeamRulesTest, RowActionsRoundTripOnlyTheirOwnNames) {
    for (TeamRowAction action : TeamRowActions::all())
        EXPECT_EQ(TeamRowActions::fromRaw(TeamRowActions::raw(action)), action);
    // Pins the spelling and the order of the names; adding or renaming an action has to change
    // this line too.
    EXPECT_EQ(names(TeamRowActions::all()), "makeOwner,makeAdmin,makeMember,remove");
    // Nothing is trimmed or case-folded: the empty string, a capital M and a trailing space are
    // refused just like an unknown word.
    for (const char* other : {"", "MakeOwner", "remove ", "delete"})
        EXPECT_EQ(TeamRowActions::fromRaw(QString::fromLatin1(other)), std::nullopt) << other;
}

// A true dry-run flag wins over whatever sent says. Otherwise sent decides: true is sent, false is
// notSent and absent is unknown. So {false, true} is a dry run, while {false, absent} is notSent.
TEST(TeamRulesTest, DeliveryIsReadDryRunFirstThenSent) {
    using D = TeamModel::Delivery;
    struct Case {
        std::optional<bool> sent;
        std::optional<bool> dryrun;
        D expected;
    };
    const Case cases[] = {
        {true, true, D::dryRun},
        {false, true, D::dryRun},
        {std::nullopt, true, D::dryRun},
        {true, false, D::sent},
        {true, std::nullopt, D::sent},
        {false, false, D::notSent},
        {false, std::nullopt, D::notSent},
        {std::nullopt, false, D::unknown},
        {std::nullopt, std::nullopt, D::unknown},
    };
    for (const Case& c : cases) {
        CreatedInvitation invitation;
        invitation.emailSent = c.sent;
        invitation.emailDryrun = c.dryrun;
        EXPECT_EQ(TeamModel::deliveryOf(invitation), c.expected);
    }
    // The address goes in exactly as given, so its outer spaces survive as the double space and
    // the space before the full stop.
    EXPECT_EQ(TeamModel::deliverySentence(D::sent, " Sam@X.dev "),
              "Email sent to  Sam@X.dev . They can use this link too:");
    // None of these states can claim that mail reached the address, so their sentences must not
    // mention it.
    for (D other : {D::dryRun, D::notSent, D::unknown})
        EXPECT_FALSE(TeamModel::deliverySentence(other, "sam@x.dev").contains("sam@x.dev"));
}

TEST(TeamRulesTest, AFailedInvitationReadsByStatusAndCodeTogether) {
    struct Case {
        std::exception_ptr error;
        const char* sentence;
    };
    // Status and code must both match: invalid_body is about the address under 400 only, and under
    // 422 comes out as the bare code. A 500 reads as trouble on the server even with
    // already_member. Timeouts and cancellation are not API errors and have their own sentences.
    const Case cases[] = {
        {std::make_exception_ptr(APIError(400, "invalid_body")),
         "That doesn't look like an email address."},
        {std::make_exception_ptr(APIError(409, "already_member")),
         "That person is already in this organisation."},
        // The code under another status falls through to the settings' own sentences.
        {std::make_exception_ptr(APIError(422, "invalid_body")), "invalid_body"},
        {std::make_exception_ptr(APIError(500, "already_member")),
         "Varnu is having trouble right now. Try again in a moment."},
        {std::make_exception_ptr(DeadlineExceeded(std::chrono::seconds(20))),
         "Varnu didn't answer in time. Check your connection, then try again."},
        {std::make_exception_ptr(Cancelled()), "Cancelled."},
    };
    // Sentences are decoded as UTF-8, so a new row may use characters beyond ASCII.
    for (const Case& c : cases)
        EXPECT_EQ(TeamModel::describeInvite(c.error), QString::fromUtf8(c.sentence));
}

}  // namespace
}  // namespace varnu
