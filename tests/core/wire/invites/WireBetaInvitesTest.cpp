/*
 * Pins the JSON contract of the beta invitation messages: which keys a response must carry to
 * decode at all, which may be missing, and which keys a request writes. Each test builds its own
 * literals, so they share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "../WireTestSupport.h"
#include "wire/WireBetaInvites.h"

namespace varnu {
namespace {

using test::decoded;

TEST(WireBetaInvitesTest, ListNeedsAQuotaAndWholeCounters) {
    // The stats object is optional as a whole but not in part: without pending it fails the entire
    // list. A redeemedBy that holds just a displayName fails it too.
    test::expectDecodeTable<MyBetaInvitesResponse>({
        {R"({"quota":3,"invites":[]})", true},
        {R"({"invites":[]})", false},
        {R"({"quota":null,"invites":[]})", false},
        {R"({"quota":1.5,"invites":[]})", false},
        {R"({"quota":3,"invites":[],"stats":{"issued":1,"redeemed":0}})", false},
        {R"({"quota":3,"invites":[],"stats":{"issued":1,"redeemed":0,"pending":1}})", true},
        {R"({"quota":3,"invites":[{"id":"b","code":"C","redeemedBy":{"displayName":"x"}}]})",
         false},
    });
    const auto list =
        decoded<MyBetaInvitesResponse>(R"({"quota":3,"invites":[{"id":"b","code":"C"}]})");
    EXPECT_FALSE(list.stats.has_value());
    const BetaInvite& bare = list.invites.at(0);
    // Comparing the whole struct covers the eight members left empty in one step.
    EXPECT_EQ(bare, (BetaInvite{"b", "C", {}, {}, {}, {}, {}, {}, {}, {}}));
}

TEST(WireBetaInvitesTest, MintWritesOnlyWhatIsPresent) {
    EXPECT_EQ(MintBetaInviteRequest{}.toJson(), QJsonObject{});
    EXPECT_EQ(test::keysOf(MintBetaInviteRequest{"a@x", std::nullopt}), QStringList{"email"});
    EXPECT_FALSE(test::decodes<MintBetaInviteResponse>(R"({"id":"b","code":"C"})"));
}

TEST(WireBetaInvitesTest, CheckWithOnlyValidFalse) {
    const auto c = decoded<BetaInviteCheckResponse>(R"({"valid":false})");
    EXPECT_FALSE(c.valid);
    EXPECT_FALSE(c.reason || c.email);
    EXPECT_FALSE(test::decodes<BetaInviteCheckResponse>("{}"));
}

}  // namespace
}  // namespace varnu
