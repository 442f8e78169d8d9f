/*
 * Checks the decoding of device key lists, the revoked state derived from a date, and the
 * registration body. A fault in one key rejects the list as a whole.
 */
#include <gtest/gtest.h>

#include "../WireTestSupport.h"
#include "wire/WireDevices.h"

namespace varnu {
namespace {

using test::decoded;

TEST(WireDevicesTest, KeysDecodeStrictlyAndOneBadKeyFailsTheList) {
    test::expectDecodeTable<DevicePubkeysResponse>({
        {R"({"devices":[]})", true},
        {R"({})", false},
        {R"({"devices":null})", false},
        {R"({"devices":[{"id":"d1","label":"laptop","platform":"macos","fingerprint":"ab"}]})",
         true},
        {R"({"devices":[{"id":"d1","label":"laptop","platform":"macos"}]})", false},
        {R"({"devices":[{"id":"d1","label":"l","platform":"macos","fingerprint":7}]})", false},
        // A date without a time fails the whole list, not only that key.
        {R"({"devices":[{"id":"d1","label":"l","platform":"p","fingerprint":"f"},
                        {"id":"d2","label":"l","platform":"p","fingerprint":"f",
                         "lastUsedAt":"2025-03-01"}]})",
         false},
    });
}

TEST(WireDevicesTest, RevokedExactlyWhenARevocationDateIsPresent) {
    // Leaves the object open and adds the closing brace last, so extra must be empty or start with
    // a comma.
    auto key = [](const char* extra) {
        return decoded<DevicePubkey>(
            QByteArray(R"({"id":"d","label":"l","platform":"p","fingerprint":"f")") + extra + "}");
    };
    EXPECT_FALSE(key("").isRevoked());
    // An explicit null counts as no date, the same as leaving the member out.
    EXPECT_FALSE(key(R"(,"revokedAt":null)").isRevoked());
    const DevicePubkey revoked = key(R"(,"revokedAt":"2025-03-01T12:34:56Z")");
    EXPECT_TRUE(revoked.isRevoked());
    EXPECT_EQ(revoked.revokedAt->toUTC(),
              QDateTime::fromString("2025-03-01T12:34:56Z", Qt::ISODate));
    // Fractions and a zone offset are accepted, not just whole seconds in UTC.
    EXPECT_TRUE(key(R"(,"createdAt":"2025-03-01T12:34:56.789+02:00")").createdAt.has_value());
}

TEST(WireDevicesTest, RegistrationWritesAllThreeKeysEvenWhenEmpty) {
    RegisterDevicePubkeyRequest r;
    // keysOf sorts the keys, so the expected list must be alphabetical. A default request still
    // writes its empty label, and its platform is already macos.
    EXPECT_EQ(test::keysOf(r), (QStringList{"label", "platform", "x25519PublicKey"}));
    EXPECT_EQ(r.toJson().value("platform").toString(), "macos");
    EXPECT_EQ(r.toJson().value("label").toString(), "");
}

}  // namespace
}  // namespace varnu
