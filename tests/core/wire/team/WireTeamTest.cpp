/*
 * Checks the messages for account members, roles, invitations and account changes. Responses keep
 * a role as the text the server sent, and accountRoleFromWord turns it into an enum as a separate
 * step, so a role this client does not know cannot fail a roster. Requests go the other way, from
 * enum to word, and leave unset members out of the JSON.
 */
#include <gtest/gtest.h>

#include "../WireTestSupport.h"
#include "wire/WireTeam.h"

namespace varnu {
namespace {

using test::decoded;

TEST(WireTeamTest, RosterIsStrictAndKeepsRoleWordsAsSent) {
    // Both lists are required even when empty. The third row lacks isSelf, the fourth an
    // invitation's role, and the last gives isSelf as the text "true", which is not taken for a
    // boolean.
    test::expectDecodeTable<AccountMembersResponse>({
        {R"({"members":[],"pendingInvitations":[]})", true},
        {R"({"members":[]})", false},
        {R"({"members":[{"userId":"u","email":"e","role":"owner"}],"pendingInvitations":[]})",
         false},  // isSelf is required
        {R"({"members":[],"pendingInvitations":[{"id":"i","email":"e"}]})", false},
        {R"({"members":[{"userId":"u","email":"e","role":"owner","isSelf":"true"}],
             "pendingInvitations":[]})",
         false},
    });
    const auto roster = decoded<AccountMembersResponse>(
        R"({"members":[{"userId":"u1","email":"a@x","displayName":null,"role":"Owner",
             "isSelf":true},{"userId":"u2","email":"b@x","role":"viewer","isSelf":false}],
            "pendingInvitations":[{"id":"i1","email":"c@x","role":"member"}]})");
    ASSERT_EQ(roster.members.size(), 2u);
    // displayName is null in the JSON and joinedAt is missing altogether; both must come out as an
    // empty optional.
    EXPECT_FALSE(roster.members[0].displayName.has_value());
    EXPECT_FALSE(roster.members[0].joinedAt.has_value());
    EXPECT_EQ(roster.members[0].role, "Owner");
    // "Owner" fails on its capital letter and "viewer" is not among the known roles, yet both
    // members decoded. Code that reads a role has to handle the empty result.
    EXPECT_FALSE(accountRoleFromWord(roster.members[0].role).has_value());
    EXPECT_FALSE(accountRoleFromWord(roster.members[1].role).has_value());
    EXPECT_EQ(roster.pendingInvitations[0].id, "i1");
}

TEST(WireTeamTest, RolesTravelAsTheirWordsInOrder) {
    QStringList words;
    // Joining the words in array order pins the order of kAllAccountRoles as well as the spelling,
    // so moving a role in the array fails here.
    for (AccountRole r : kAllAccountRoles)
        words << accountRoleWord(r);
    EXPECT_EQ(words, (QStringList{"owner", "admin", "member"}));
    EXPECT_EQ(accountRoleFromWord(u"admin"), AccountRole::admin);
    EXPECT_EQ(SetMemberRoleRequest{accountRoleWord(AccountRole::admin)}.toJson(),
              (QJsonObject{{"role", "admin"}}));
    EXPECT_FALSE(decoded<SetMemberRoleResponse>(R"({"role":"admin"})").noChange.has_value());
}

TEST(WireTeamTest, RequestBodiesWriteTheirKeysAndNeverNull) {
    EXPECT_EQ(UpdateAccountRequest{}.toJson(), QJsonObject{});
    EXPECT_EQ(UpdateAccountRequest{"Acme"}.toJson(), (QJsonObject{{"name", "Acme"}}));
    // An empty string is a value and is written as it stands; in the update request above, an
    // unset name leaves no key at all.
    EXPECT_EQ(CreateAccountRequest{""}.toJson(), (QJsonObject{{"name", ""}}));
    EXPECT_EQ(test::keysOf(CreateInvitationRequest{"a@x", "member"}),
              (QStringList{"email", "role"}));
}

TEST(WireTeamTest, InvitationRecordsAndTheAcceptDefault) {
    const auto created = decoded<CreateInvitationResponse>(
        R"({"invitation":{"id":"i","email":"e","role":"admin"}})");
    EXPECT_FALSE(created.invitation.acceptUrl || created.invitation.emailSent ||
                 created.invitation.emailDryrun || created.invitation.expiresAt);
    // The two rows differ only in expired, which shows that the preview cannot be decoded without
    // it.
    test::expectDecodeTable<InvitationPreviewResponse>({
        {R"({"invitation":{"accountName":"A","invitedBy":"B","email":"e","role":"member",
             "status":"pending","expired":true}})",
         true},
        {R"({"invitation":{"accountName":"A","invitedBy":"B","email":"e","role":"member",
             "status":"pending"}})",
         false},
    });
    struct Case {
        const char* json;
        bool ok;
    };
    // A reply without ok, or with null, counts as accepted; only an explicit false reads as a
    // failure. A value of another type is not defaulted and fails the decode, as the "yes" case
    // below shows.
    for (const Case& c : {Case{"{}", true}, Case{R"({"ok":null})", true},
                          Case{R"({"ok":false})", false}, Case{R"({"ok":true})", true}}) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(decoded<AcceptInvitationResponse>(c.json).ok, c.ok);
    }
    EXPECT_FALSE(test::decodes<AcceptInvitationResponse>(R"({"ok":"yes"})"));
    EXPECT_EQ(decoded<AcceptInvitationResponse>(R"({"accountId":"acc2"})").accountId, "acc2");
    EXPECT_FALSE(test::decodes<CreateAccountResponse>(R"({"id":"a","name":"n","role":"owner"})"));
}

}  // namespace
}  // namespace varnu
