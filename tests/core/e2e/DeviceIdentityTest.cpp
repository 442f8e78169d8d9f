/*
 * Builds device identities from the private keys in the shared test vectors and checks the public
 * forms derived from them, first by exact value and then by length, padding and alphabet.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "e2e/DeviceIdentity.h"
#include "support/E2EVectors.h"

namespace varnu {
namespace {

TEST(DeviceIdentity, EveryPublicFormMatchesTheIndependentVectors) {
    const QJsonArray ids = test::e2eVectors()["identities"].toArray();
    // Without this an empty list would let the loop pass having checked nothing.
    ASSERT_EQ(ids.size(), 2);
    for (const QJsonValue& v : ids) {
        const QJsonObject o = v.toObject();
        SCOPED_TRACE(o["fingerprint"].toString().toStdString());
        const DeviceIdentity id(test::fromHex(o["privateKey"]));
        EXPECT_EQ(id.publicRaw, test::fromHex(o["publicRaw"]));
        EXPECT_EQ(id.kid, test::fromHex(o["kid"]));
        EXPECT_EQ(id.kidB64, o["kidB64"].toString());
        EXPECT_EQ(id.kidHex, o["kidHex"].toString());
        EXPECT_EQ(id.devicePubB64, o["devicePubB64"].toString());
        EXPECT_EQ(id.publicB64URL, o["publicB64URL"].toString());
        EXPECT_EQ(id.fingerprint, o["fingerprint"].toString());
    }
}

TEST(DeviceIdentity, FormsHaveTheirFixedShapes) {
    // The vectors' keys were picked so "+" and "/" occur in the standard form.
    for (const QJsonValue& v : test::e2eVectors()["identities"].toArray()) {
        const DeviceIdentity id(test::fromHex(v.toObject()["privateKey"]));
        // The key id is 8 bytes, which Base64 writes as 11 characters and one "=". The 32-byte
        // public key likewise takes 43 and one "=", and the URL form drops that padding, hence 43
        // below.
        EXPECT_EQ(id.kidB64.size(), 12);
        EXPECT_TRUE(id.kidB64.endsWith(u'='));
        EXPECT_EQ(id.devicePubB64.size(), 44);
        EXPECT_TRUE(id.devicePubB64.endsWith(u'='));
        EXPECT_EQ(id.publicB64URL.size(), 43);
        EXPECT_FALSE(id.publicB64URL.contains(QRegularExpression("[=+/]")));
        EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(id.fingerprint).hasMatch());
        // The key id is the start of the fingerprint: 16 hex digits are its 8 bytes.
        EXPECT_EQ(id.kidHex, id.fingerprint.left(16));
    }
}

}  // namespace
}  // namespace varnu
