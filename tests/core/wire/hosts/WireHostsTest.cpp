/*
 * Checks the JSON written and read for host operations, agent users, invitations and device
 * enrolment. Tables of bodies settle which members are required and which types pass; single
 * decodes then look at the resulting values. Request checks compare whole objects or key lists, so
 * a default left out of the body would fail.
 */
#include <gtest/gtest.h>

#include "../WireTestSupport.h"
#include "wire/WireAgentUsers.h"
#include "wire/WireEnrolment.h"
#include "wire/WireHosts.h"

namespace varnu {
namespace {

using test::decoded;

TEST(WireHostsTest, HostOperationBodies) {
    // An absent nickname is written as null so that it clears; the key is never left out.
    EXPECT_EQ(RenameHostRequest{}.toJson(), (QJsonObject{{"nickname", QJsonValue::Null}}));
    EXPECT_EQ(RenameHostRequest{"box"}.toJson(), (QJsonObject{{"nickname", "box"}}));
    // Defaults are written out rather than omitted: false for force here and an empty array for
    // roots below.
    EXPECT_EQ(UpgradeHostRequest{}.toJson(), (QJsonObject{{"force", false}}));
    EXPECT_EQ(SetBrowseRootsRequest{}.toJson(), (QJsonObject{{"roots", QJsonArray{}}}));
}

TEST(WireHostsTest, PingAndBrowseRoots) {
    // The round trip time is required and whole, so 12.5 fails, whereas agentTs takes the fraction
    // 1.5 and clockSkewMs may be negative.
    test::expectDecodeTable<HostPingResponse>({
        {R"({"ok":true,"rttMs":12})", true},
        {R"({"ok":true})", false},
        {R"({"ok":true,"rttMs":12.5})", false},
        {R"({"ok":true,"rttMs":12,"agentTs":1.5,"clockSkewMs":-3})", true},
    });
    const auto p = decoded<HostPingResponse>(R"({"ok":true,"rttMs":12})");
    EXPECT_FALSE(p.agentTs || p.clockSkewMs);
    // A missing or null list reads as empty here, unlike the users list in the next test, where
    // both fail. A wrong element, such as the 1 after "/a", still rejects the answer.
    EXPECT_TRUE(decoded<BrowseRootsResponse>("{}").roots.empty());
    EXPECT_TRUE(decoded<BrowseRootsResponse>(R"({"roots":null})").roots.empty());
    EXPECT_FALSE(test::decodes<BrowseRootsResponse>(R"({"roots":["/a",1]})"));
}

TEST(WireHostsTest, AgentUserRowsAreStrictAndKeepStatusText) {
    // Kept as a bare object so it can be wrapped in a list for the table and also decoded alone
    // further down.
    const char* row = R"({"id":"row1","userId":"u1","email":"e","unixUsername":"demo",
                          "unixUid":1000,"status":"suspended"})";
    // The row built with constData points into a temporary that lives until this whole call ends.
    // Moving the table into a variable first would leave that pointer dangling.
    test::expectDecodeTable<AgentUsersResponse>({
        {R"({"users":[]})", true},
        {R"({})", false},
        {R"({"users":null})", false},
        {(QByteArray(R"({"users":[)") + row + "]}").constData(), true},
        {R"({"users":[{"id":"r","userId":"u","email":"e","unixUsername":"d","unixUid":"1000",
             "status":"active"}]})",
         false},
        {R"({"users":[{"id":"r","userId":"u","email":"e","unixUsername":"d","unixUid":1,
             "status":"active","createdAt":"2025-03-01"}]})",
         false},
    });
    const auto r = decoded<AgentUserRow>(row);
    // The status stays plain text, so the word is kept as sent.
    EXPECT_EQ(r.status, "suspended");
    EXPECT_FALSE(r.displayName || r.createdAt);
    test::expectDecodeTable<AgentUserCandidatesResponse>({
        {R"({"candidates":[{"userId":"u","email":"e"}]})", true},
        {R"({"candidates":[{"userId":"u"}]})", false},
    });
    EXPECT_FALSE(decoded<AddAgentUserResponse>(R"({"id":"r","unixUid":5,"warning":null})").warning);
    EXPECT_FALSE(test::decodes<AddAgentUserResponse>(R"({"id":"r"})"));
    // An empty Unix user name is written as an empty string, not dropped.
    EXPECT_EQ((AddAgentUserRequest{"u", ""}.toJson()),
              (QJsonObject{{"userId", "u"}, {"unixUsername", ""}}));
    EXPECT_EQ(SetAgentUserStatusRequest{"active"}.toJson(), (QJsonObject{{"status", "active"}}));
}

TEST(WireHostsTest, InvitationsNeedEveryKeyAndKeepExpiryAsText) {
    // The expiry is deliberately not a date: it is stored as text, so "whenever" decodes.
    const char* inv = R"({"id":"i","email":"e","unixUsername":"d","unixUid":1,"expired":true,
                          "expiresAt":"whenever","invitedBy":"Ada"})";
    // Text does not stand in for a boolean, so "true" in quotes fails, and an expiry of 5 fails
    // because it is not text.
    test::expectDecodeTable<AgentInvitationsResponse>({
        {(QByteArray(R"({"invitations":[)") + inv + "]}").constData(), true},
        {R"({})", false},
        {R"({"invitations":[{"id":"i","email":"e","unixUsername":"d","unixUid":1,
             "expired":"true","expiresAt":"x","invitedBy":"A"}]})",
         false},
        {R"({"invitations":[{"id":"i","email":"e","unixUsername":"d","unixUid":1,
             "expired":false,"expiresAt":5,"invitedBy":"A"}]})",
         false},
    });
    EXPECT_EQ(decoded<AgentInvitation>(inv).expiresAt, "whenever");
    // hostName and hostname are separate members that differ in one letter's case. Both are
    // required, as the two failing rows each leave one out.
    test::expectDecodeTable<IncomingInvitationsResponse>({
        {R"({"invitations":[{"token":"t","hostName":"Box","hostname":"box","unixUsername":"d",
             "invitedBy":"A","expiresAt":"x"}]})",
         true},
        {R"({"invitations":[{"token":"t","hostName":"Box","unixUsername":"d","invitedBy":"A",
             "expiresAt":"x"}]})",
         false},
        {R"({"invitations":[{"token":"t","hostname":"box","unixUsername":"d","invitedBy":"A",
             "expiresAt":"x"}]})",
         false},
    });
    EXPECT_FALSE(test::decodes<SendAgentInvitationResponse>(
        R"({"id":"i","email":"e","unixUsername":"d","emailSent":true})"));
    EXPECT_EQ(test::keysOf(SendAgentInvitationRequest{"e", ""}),
              (QStringList{"email", "unixUsername"}));
}

TEST(WireHostsTest, DeviceCodeKindsAndOutcomes) {
    // Left without its closing brace so that further members can be appended; each suffix is empty
    // or starts with a comma.
    const QByteArray base = R"({"hostname":"box","expiresAt":"2025-03-01T12:00:00Z")";
    struct Case {
        const char* kind;
        DeviceCodeKind expected;
    };
    // A missing, null or unrecognised kind reads as unknown rather than failing, and matching is
    // case-sensitive, so "JOIN" is unrecognised. The leniency covers words only: the number 3
    // below is rejected.
    for (const Case& c :
         {Case{"", DeviceCodeKind::unknown}, Case{R"(,"kind":null)", DeviceCodeKind::unknown},
          Case{R"(,"kind":"join")", DeviceCodeKind::join},
          Case{R"(,"kind":"JOIN")", DeviceCodeKind::unknown},
          Case{R"(,"kind":"unknown")", DeviceCodeKind::unknown},
          Case{R"(,"kind":"enroll")", DeviceCodeKind::enroll}}) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(decoded<DeviceCodePeekResponse>(base + c.kind + "}").kind, c.expected);
    }
    EXPECT_FALSE(test::decodes<DeviceCodePeekResponse>(base + R"(,"kind":3})"));
    EXPECT_FALSE(
        test::decodes<DeviceCodePeekResponse>(R"({"hostname":"box","expiresAt":"2025-03-01"})"));
    EXPECT_FALSE(test::decodes<DeviceCodePeekResponse>(base + R"(,"joinHost":{"id":"h"}})"));
    // A join host needs its hostname but not a nickname, and an empty viewer object is still a
    // present viewer, with both of its members unset.
    const auto peek = decoded<DeviceCodePeekResponse>(
        base + R"(,"joinHost":{"id":"h","hostname":"m"},"viewer":{}})");
    EXPECT_FALSE(peek.joinHost->nickname.has_value());
    EXPECT_FALSE(peek.viewer->email || peek.viewer->account);
    // Here "unknown" is a recognised word, while "Join" gives no value. The fallback to unknown
    // seen above is therefore not made by this function.
    EXPECT_EQ(parseWireEnum<DeviceCodeKind>(u"unknown"), DeviceCodeKind::unknown);
    EXPECT_FALSE(parseWireEnum<DeviceCodeKind>(u"Join").has_value());

    // The expiry must be a real date here; null is rejected just like a missing member.
    test::expectDecodeTable<AgentTokenResponse>({
        {R"({"token":"t","expiresAt":"2025-03-01T12:00:00Z","command":"c"})", true},
        {R"({"token":"t","expiresAt":null,"command":"c"})", false},
        {R"({"token":"t","command":"c"})", false},
    });
    const auto approved = decoded<ApproveDeviceResponse>(R"({"ok":true})");
    // Tests for presence of the optional members, which an answer with just ok leaves unset.
    EXPECT_FALSE(approved.joined || approved.pendingApproval || approved.unixUsername);
    EXPECT_FALSE(test::decodes<ApproveDeviceResponse>(R"({"ok":true,"joined":"true"})"));
    EXPECT_EQ(ApproveDeviceRequest{"ABCD"}.toJson(), (QJsonObject{{"userCode", "ABCD"}}));
}

}  // namespace
}  // namespace varnu
