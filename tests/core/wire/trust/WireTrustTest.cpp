/*
 * Checks the messages about a host's public keys and the user's trust in that host. A key answer
 * must name the host and its ed25519 key, while the trust and confirmation answers may be empty
 * and then read as not trusted and not stored.
 */
#include <gtest/gtest.h>

#include "../WireTestSupport.h"
#include "wire/WireTrust.h"

namespace varnu {
namespace {

using test::decoded;

TEST(WireTrustTest, PubkeyNeedsTheIdentityKeyButNotTheAgreementKey) {
    // x25519 may be missing, but once present it must be text: the number 5 fails the answer
    // instead of being dropped.
    test::expectDecodeTable<HostPubkeyResponse>({
        {R"({"agentHostId":"h1","ed25519":"AAAA"})", true},
        {R"({"agentHostId":"h1"})", false},
        {R"({"ed25519":"AAAA"})", false},
        {R"({"agentHostId":"h1","ed25519":null})", false},
        {R"({"agentHostId":"h1","ed25519":"AAAA","x25519":5})", false},
    });
    const auto bare = decoded<HostPubkeyResponse>(R"({"agentHostId":"h1","ed25519":"AAAA"})");
    EXPECT_FALSE(bare.x25519.has_value());
    EXPECT_FALSE(bare.fingerprint.has_value());
}

TEST(WireTrustTest, TrustAndConfirmationDefaultToNotTrustedAndNotStored) {
    // Missing and null both leave trusted at false, so only an explicit true grants trust. A word
    // such as "yes" fails the decode.
    EXPECT_EQ(decoded<HostTrustResponse>("{}"), HostTrustResponse{});
    EXPECT_FALSE(decoded<HostTrustResponse>(R"({"trusted":null})").trusted);
    const auto t = decoded<HostTrustResponse>(
        R"({"trusted":true,"fingerprint":"ab","confirmedAt":"2025-03-01T12:34:56.5Z"})");
    EXPECT_TRUE(t.trusted);
    EXPECT_EQ(t.fingerprint, "ab");
    test::expectDecodeTable<HostTrustResponse>({
        {R"({"confirmedAt":"yesterday"})", false},
        {R"({"trusted":"yes"})", false},
    });
    // Here a missing ok means false, so a reply that says nothing is not read as a stored
    // confirmation.
    EXPECT_FALSE(decoded<TrustHostResponse>("{}").ok);
    EXPECT_TRUE(decoded<TrustHostResponse>(R"({"ok":true})").ok);
}

TEST(WireTrustTest, ConfirmationWritesExactlyTheFingerprint) {
    EXPECT_EQ(test::keysOf(TrustHostRequest{"ab"}), QStringList{"fingerprint"});
}

}  // namespace
}  // namespace varnu
