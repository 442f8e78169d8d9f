// The account-area calls against the devserver: organisations, roster, roles, team
// invitations, audit pages, invite codes, device keys, news and feedback.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QUrlQuery>

#include "../DomainFixture.h"
#include "wire/GuestAPI.h"
#include "wire/WireAccount.h"
#include "wire/WireDevices.h"
#include "wire/WireNews.h"

namespace varnu {
namespace {

using test::runTask;

// Runs the client's account calls end to end and checks them from three sides: the decoded result,
// the request as the server recorded it, and the server's own state afterwards. A call expected to
// succeed goes through runTask, and one expected to be refused goes through failure, which yields
// its APIError. lastRequest and lastLine describe the newest request, so they have to be read
// before another call goes out. answerNext queues a body for a route, which lets a test hand the
// decoder an answer of its own. Steps inside a test build on the state left by earlier ones, so
// their order matters.
class AccountCallsTest : public test::DomainFixture {
protected:
    QString demoAccount() const { return dev::DemoState::kDemoAccountId; }
};

TEST_F(AccountCallsTest, OrganisationsAreCreatedRenamedLeftAndDeleted) {
    const CreatedAccount made = runTask(createAccount(*client, "Skunkworks"));
    EXPECT_EQ(made.name, "Skunkworks");
    EXPECT_EQ(made.role, "owner");
    EXPECT_EQ(lastRequest().headers.value("content-type"), "application/json");

    const CreatedAccount renamed = runTask(renameAccount(*client, made.id, "Skunk Works"));
    EXPECT_EQ(renamed.name, "Skunk Works");
    // Comparing parsed objects makes key order and spacing irrelevant, while an extra key in the
    // body would still fail.
    EXPECT_EQ(QJsonDocument::fromJson(lastRequest().body).object(),
              (QJsonObject{{"name", "Skunk Works"}}));

    // The only owner cannot leave; deleting works and answers 204 with no body.
    EXPECT_EQ(failure(leaveAccount(*client, made.id)).code, "last_owner");
    runTask(deleteAccount(*client, made.id));
    EXPECT_EQ(failure(renameAccount(*client, made.id, "x")).status, 404);

    // Leaving the organisation where the user is a member succeeds on a 204.
    runTask(leaveAccount(*client, "acc_side"));
    // Read from the server's state rather than through another call, so the 204 is backed by a
    // membership that is really gone.
    EXPECT_FALSE(demoState().roleOf(dev::DemoState::kDemoUserId, "acc_side"));

    // An answer without the "account" envelope is unreadable, not a success.
    answerNext("POST", "accounts", R"({"id":"a","name":"n","role":"owner"})");
    const APIError e = failure(createAccount(*client, "Bare"));
    // The status stays 200 because the HTTP exchange itself worked. Only the code tells this
    // failure from a success, so a caller that looked at the status alone would miss it.
    EXPECT_EQ(e.status, 200);
    EXPECT_EQ(e.code, "decode_failed");
}

TEST_F(AccountCallsTest, RosterRolesAndRemoval) {
    const AccountMembersResponse roster = runTask(accountMembers(*client, demoAccount()));
    ASSERT_GE(roster.members.size(), 2u);
    const auto self = std::find_if(roster.members.begin(), roster.members.end(),
                                   [](const AccountMember& m) { return m.isSelf; });
    // Has to stop the test here: the next line dereferences the iterator, and dereferencing end()
    // is undefined.
    ASSERT_NE(self, roster.members.end());
    EXPECT_EQ(self->role, "owner");

    const SetMemberRoleResponse changed =
        runTask(setMemberRole(*client, demoAccount(), "u_ada", AccountRole::member));
    EXPECT_EQ(changed.role, "member");
    // noChange is left out when the role really changed. The same call repeated below succeeds
    // too, but reports true, because u_ada already holds the role.
    EXPECT_FALSE(changed.noChange.has_value());
    EXPECT_EQ(lastLine(), "PATCH accounts/acc_demo/memberships/u_ada");
    EXPECT_EQ(QJsonDocument::fromJson(lastRequest().body).object(),
              (QJsonObject{{"role", "member"}}));
    EXPECT_EQ(runTask(setMemberRole(*client, demoAccount(), "u_ada", AccountRole::member)).noChange,
              true);

    // A member may not change roles.
    APIClient& ada = signInOther();
    // The change above is what gives this refusal its meaning: u_ada is still in the organisation,
    // but now only as a member.
    EXPECT_EQ(failure(setMemberRole(ada, demoAccount(), "u_demo", AccountRole::member)).status,
              403);

    runTask(removeMember(*client, demoAccount(), "u_ada"));
    EXPECT_FALSE(demoState().roleOf("u_ada", demoAccount()));
    // Removal is not idempotent: the second attempt finds no membership and answers 404.
    EXPECT_EQ(failure(removeMember(*client, demoAccount(), "u_ada")).status, 404);
}

TEST_F(AccountCallsTest, InvitationsAreListedPreviewedAcceptedAndRevoked) {
    // A new organisation has no invitations of its own, so the exact counts of pending ones below
    // depend only on this test.
    const QString team = runTask(createAccount(*client, "Team")).id;
    const CreatedInvitation inv =
        runTask(createInvitation(*client, team, CreateInvitationRequest{"ada@varnu.dev", "admin"}));
    ASSERT_TRUE(inv.acceptUrl.has_value());
    // Takes the text after the last slash as the token, so the link has to end with the token and
    // no trailing slash, which would give an empty string.
    const QString token = inv.acceptUrl->section('/', -1);
    const AccountMembersResponse roster = runTask(accountMembers(*client, team));
    ASSERT_EQ(roster.pendingInvitations.size(), 1u);
    EXPECT_EQ(roster.pendingInvitations[0].id, inv.id);

    // The guest preview reads the same invitation.
    GuestAPI guest;
    const InvitationPreview preview = runTask(guest.invitationPreview(token));
    EXPECT_EQ(preview.email, "ada@varnu.dev");
    EXPECT_EQ(preview.accountName, "Team");
    // The preview has to come before the acceptance below, since it expects the invitation to be
    // still open.
    EXPECT_EQ(preview.status, "pending");

    APIClient& ada = signInOther();
    const AcceptInvitationResponse accepted = runTask(acceptInvitation(ada, token));
    EXPECT_TRUE(accepted.ok);
    EXPECT_EQ(accepted.accountId, team);
    EXPECT_EQ(lastLine(), "POST invitations/" + token + "/accept");
    // The token in the path says everything, so neither a body nor a content type is sent. This
    // differs from a call with a body whose fields are all absent, which sends "{}".
    EXPECT_TRUE(lastRequest().body.isEmpty());
    EXPECT_FALSE(lastRequest().headers.contains("content-type"));
    EXPECT_EQ(demoState().roleOf("u_ada", team), "admin");
    // A token works once. Accepting again is a conflict, even for the person who accepted it.
    EXPECT_EQ(failure(acceptInvitation(ada, token)).status, 409);
    EXPECT_TRUE(runTask(accountMembers(*client, team)).pendingInvitations.empty());

    const CreatedInvitation second =
        runTask(createInvitation(*client, team, CreateInvitationRequest{"x@varnu.dev", "member"}));
    // Revoking goes by the invitation's id, while previewing and accepting go by the token from
    // the link.
    runTask(revokeInvitation(*client, team, second.id));
    EXPECT_TRUE(runTask(accountMembers(*client, team)).pendingInvitations.empty());
    // The link of a revoked invitation still resolves: the guest gets a normal answer with the
    // status, not an error.
    EXPECT_EQ(runTask(guest.invitationPreview(second.acceptUrl->section('/', -1))).status,
              "revoked");
    // The role travels as text in this request, so "viewer" compiles and it is the server that
    // refuses it. setMemberRole takes an AccountRole instead.
    EXPECT_EQ(
        failure(createInvitation(*client, team, CreateInvitationRequest{"y@varnu.dev", "viewer"}))
            .code,
        "invalid_role");
}

TEST_F(AccountCallsTest, AuditIsReadInPagesWithTheCursorBeforeTheLimit) {
    const AuditResponse first = runTask(audit(*client, demoAccount(), 200, std::nullopt));
    EXPECT_EQ(first.events.size(), 200u);
    EXPECT_EQ(lastRequest().query.toString(), "limit=200");
    ASSERT_TRUE(first.nextBefore.has_value());

    const AuditResponse second = runTask(audit(*client, demoAccount(), 200, first.nextBefore));
    // The demo organisation holds 250 events: a full page of 200, then the remaining 50. A missing
    // nextBefore marks the last page.
    EXPECT_EQ(second.events.size(), 50u);
    EXPECT_FALSE(second.nextBefore.has_value());
    // Events run from newest to oldest across the page boundary. The comparison is strict, so an
    // event repeated at the start of the second page would fail it.
    EXPECT_LT(*second.events.front().occurredAt, *first.events.back().occurredAt);
    const QString query = server->requests().back().query.toString(QUrl::FullyEncoded);
    EXPECT_TRUE(query.startsWith("before=")) << query.toStdString();
    EXPECT_TRUE(query.endsWith("&limit=200")) << query.toStdString();

    // The cursor has to keep its milliseconds. Cut to 05:06:07.000, it would skip an event at
    // 05:06:07.050, which is older than the real cursor but newer than the shortened one.
    EXPECT_EQ(auditCursorText(QDateTime::fromString("2025-03-04T05:06:07.089Z", Qt::ISODateWithMs)),
              "2025-03-04T05:06:07.089Z");
}

TEST_F(AccountCallsTest, InviteCodesAreMintedListedAndRevokedWithinTheQuota) {
    const BetaInvite addressed =
        runTask(mintBetaInvite(*client, QString("friend@x.dev"), std::nullopt));
    // An absent option is left out of the body, not sent as null.
    EXPECT_EQ(QJsonDocument::fromJson(lastRequest().body).object(),
              (QJsonObject{{"email", "friend@x.dev"}}));
    EXPECT_EQ(addressed.emailSent, true);
    const BetaInvite bare = runTask(mintBetaInvite(*client, std::nullopt, std::nullopt));
    // With both options absent the body is still an empty JSON object, not an empty body.
    EXPECT_EQ(lastRequest().body, "{}");

    MyBetaInvitesResponse mine = runTask(myBetaInvites(*client));
    // The quota counts the codes that are left, not those handed out: it reads 3 after two were
    // minted.
    EXPECT_EQ(mine.quota, 3);
    EXPECT_EQ(mine.invites.size(), 2u);
    ASSERT_TRUE(mine.stats.has_value());
    EXPECT_EQ(mine.stats->pending, 2);

    runTask(revokeBetaInvite(*client, bare.id));
    GuestAPI guest;
    // A revoked code gives a normal answer with valid set to false and a reason. Only the
    // revocation of an unknown id below is an error.
    const BetaInviteCheckResponse check = runTask(guest.checkBetaInvite(bare.code));
    EXPECT_FALSE(check.valid);
    EXPECT_EQ(check.reason, "revoked");
    EXPECT_EQ(failure(revokeBetaInvite(*client, "bi_nope")).status, 404);

    // The revoked code went back to the quota.
    EXPECT_EQ(runTask(myBetaInvites(*client)).quota, 4);
    // Two mints left 3, the revocation made it 4, and the failed revocation of an unknown id added
    // nothing. Four more mints therefore bring it to 0, and the next one is refused.
    for (int i = 0; i < 4; ++i)
        runTask(mintBetaInvite(*client, std::nullopt, std::nullopt));
    EXPECT_EQ(failure(mintBetaInvite(*client, std::nullopt, std::nullopt)).code, "no_quota");
}

TEST_F(AccountCallsTest, DeviceKeysRegisterListAndRevoke) {
    // A key is 32 raw bytes, sent as URL-style Base64 without padding, which makes 43 characters.
    const QByteArray raw(32, '\x07');
    const QString key = QString::fromLatin1(
        raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    runTask(registerDevicePubkey(*client, RegisterDevicePubkeyRequest{"laptop", "macos", key}));
    DevicePubkeysResponse list = runTask(devicePubkeys(*client, false));
    ASSERT_EQ(list.devices.size(), 1u);
    // The fingerprint is the SHA-256 of the raw bytes in lower-case hex. Hashing the Base64 text
    // would give a different value.
    EXPECT_EQ(
        list.devices[0].fingerprint,
        QString::fromLatin1(QCryptographicHash::hash(raw, QCryptographicHash::Sha256).toHex()));
    // False leaves the parameter out altogether instead of sending a zero; true is sent as 1
    // below.
    EXPECT_FALSE(lastRequest().query.hasQueryItem("includeRevoked"));

    runTask(revokeDevicePubkey(*client, list.devices[0].id));
    EXPECT_TRUE(runTask(devicePubkeys(*client, false)).devices.empty());
    // Revoking hides a key from the plain list but keeps its record, which is still found when
    // revoked keys are asked for.
    list = runTask(devicePubkeys(*client, true));
    EXPECT_EQ(lastRequest().query.toString(), "includeRevoked=1");
    ASSERT_EQ(list.devices.size(), 1u);
    EXPECT_TRUE(list.devices[0].isRevoked());

    EXPECT_EQ(
        failure(registerDevicePubkey(*client, RegisterDevicePubkeyRequest{"l", "macos", "short"}))
            .code,
        "invalid_public_key");
}

TEST_F(AccountCallsTest, NewsAndFeedback) {
    EXPECT_FALSE(runTask(news(*client)).news.empty());
    const SubmitFeedbackResponse receipt = runTask(submitFeedback(
        *client, SubmitFeedbackRequest{"support_ticket", "It broke", "Steps...", {}, "high", {}}));
    // The kind goes out as text and comes back as an enum value, so this also checks the mapping
    // between the two.
    EXPECT_EQ(receipt.kind, FeedbackKind::supportTicket);
    const MyFeedbackResponse mine = runTask(myFeedback(*client));
    ASSERT_EQ(mine.items.size(), 1u);
    EXPECT_EQ(mine.items[0].priority, FeedbackPriority::high);
    EXPECT_EQ(
        failure(submitFeedback(*client, SubmitFeedbackRequest{"bug", "s", "b", {}, {}, {}})).code,
        "invalid_kind");
    // The request has a kind the server accepted above, so the failure can only come from the
    // answer, which holds nothing beyond an id and a kind.
    answerNext("POST", "feedback", R"({"id":"f","kind":"support_ticket"})");
    EXPECT_EQ(failure(submitFeedback(*client,
                                     SubmitFeedbackRequest{"support_ticket", "s", "b", {}, {}, {}}))
                  .code,
              "decode_failed");
}

TEST_F(AccountCallsTest, IdentifiersArePathSegmentsAndDotsAreRefusedBeforeSending) {
    const qsizetype before = server->log().size();
    for (const char* id : {"..", ".", ""}) {
        SCOPED_TRACE(id);
        const APIError e = failure(accountMembers(*client, id));
        // Status 0 means there was no HTTP answer at all; the client refused the identifier
        // itself.
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(e.code, "invalid_request");
        EXPECT_EQ(failure(deleteAccount(*client, id)).code, "invalid_request");
        EXPECT_EQ(failure(acceptInvitation(*client, id)).code, "invalid_request");
    }
    EXPECT_EQ(server->log().size(), before);  // nothing was sent

    // A slash stays inside its segment: the request reaches no other route.
    EXPECT_EQ(failure(accountMembers(*client, "acc_demo/members/../../me")).status, 404);
    // The whole identifier arrives as the middle one of three segments. Had its slashes split the
    // path, the two ".." would have cancelled "members" and "acc_demo" and left "me" in that
    // place.
    EXPECT_EQ(server->requests().back().segments.size(), 3);
    EXPECT_EQ(server->requests().back().segments[1], "acc_demo/members/../../me");
}

}  // namespace
}  // namespace varnu
