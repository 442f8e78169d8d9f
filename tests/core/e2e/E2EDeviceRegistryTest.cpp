/*
 * Checks how the device registry loads, creates and keeps its private key, using an in-memory
 * secret store that records calls and can be told to refuse. A missing key is minted and saved,
 * one of the wrong size is removed and replaced, and a store that refuses is an error that leaves
 * the stored key alone. Only a successful result is cached, so the same registry can recover once
 * the store answers.
 */
#include <gtest/gtest.h>

#include <QByteArrayList>

#include "e2e/E2EDeviceRegistry.h"
#include "platform/Diagnostics.h"
#include "support/E2EVectors.h"
#include "support/ManualClock.h"
#include "support/RecordingSecretStore.h"

namespace varnu {
namespace {

const QString kService = QStringLiteral("app.varnu.desktop.v2");
// The registry is given the service but not this name, so it must match the account the registry
// uses itself, or items planted by the tests would not be found.
const QString kAccount = QStringLiteral("e2e-device-x25519");

class E2EDeviceRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Diagnostics::setSink([this](const QByteArray& line) { lines << line; });
    }
    // The sink captures the fixture, so it is removed before the fixture is destroyed.
    void TearDown() override { Diagnostics::setSink({}); }

    // Empty both when there is no item and when the item holds no bytes.
    QByteArray stored() const {
        auto it = store.memory.items.find({kService, kAccount});
        return it == store.memory.items.end() ? QByteArray() : it->second;
    }

    test::RecordingSecretStore store;
    test::ManualClock clock;
    QByteArrayList lines;
};

TEST_F(E2EDeviceRegistryTest, MintsAndSavesAKeyOnceThenKeepsIt) {
    E2EDeviceRegistry registry(store, kService, clock);
    const DeviceIdentity first = registry.identity();
    EXPECT_EQ(stored(), first.privateKey);
    EXPECT_EQ(stored().size(), 32);
    EXPECT_EQ(registry.registration().kind, E2EDeviceRegistry::Registration::Kind::never);

    // Cached in this process; a new process reads the same key back.
    EXPECT_EQ(registry.identity().fingerprint, first.fingerprint);
    E2EDeviceRegistry later(store, kService, clock);
    EXPECT_EQ(later.identity().fingerprint, first.fingerprint);
    // Two registries and several reads cost one save, tried as an update first and then as an add,
    // since no item existed.
    EXPECT_EQ(store.writes(), QStringList({"update " + kAccount, "add " + kAccount}));
}

TEST_F(E2EDeviceRegistryTest, LoadsAStoredKeyUnchanged) {
    const QJsonObject v = test::e2eVectors()["identities"].toArray()[0].toObject();
    store.memory.items[{kService, kAccount}] = test::fromHex(v["privateKey"]);
    E2EDeviceRegistry registry(store, kService, clock);
    EXPECT_EQ(registry.identity().fingerprint, v["fingerprint"].toString());
    EXPECT_EQ(registry.fingerprintIfAvailable(), v["fingerprint"].toString());
    EXPECT_TRUE(store.writes().isEmpty());
}

TEST_F(E2EDeviceRegistryTest, AnUnusableStoredKeyIsLoggedDeletedAndReplaced) {
    // A key must be exactly 32 bytes: none at all, one too few and one too many are refused. The
    // fixture lasts through the loop, so calls and lines are cleared and a new registry is built
    // each time; the previous one has its key cached.
    for (int size : {0, 31, 33}) {
        SCOPED_TRACE(size);
        store.memory.items[{kService, kAccount}] = QByteArray(size, 7);
        store.calls.clear();
        lines.clear();
        E2EDeviceRegistry registry(store, kService, clock);
        const DeviceIdentity id = registry.identity();
        EXPECT_EQ(stored(), id.privateKey);
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines[0], QString::fromUtf8("[varnu/e2e] stored device key was unusable — "
                                              "minting a new identity\n")
                                .toUtf8());
        // The bad item is removed before the new key is written.
        EXPECT_EQ(store.writes().first(), "remove " + kAccount);
    }
}

TEST_F(E2EDeviceRegistryTest, ARefusedReadNeverMintsOrWrites) {
    // The stored key is of a valid size, so only the refusal stands in the way.
    store.memory.items[{kService, kAccount}] = QByteArray(32, 5);
    store.refuseReadOf << kAccount;
    E2EDeviceRegistry registry(store, kService, clock);
    try {
        registry.identity();
        // `FAIL` returns from the test without throwing, so the handler below cannot hide it.
        FAIL() << "identity() should throw";
    } catch (const DeviceKeyStore::StoreError& e) {
        EXPECT_EQ(e.kind(), DeviceKeyStore::StoreError::Kind::negataDalPortachiavi);
        EXPECT_EQ(e.status(), SecretStore::kUnavailable);
    }
    // The same refusal becomes an empty result here, not an exception.
    EXPECT_EQ(registry.fingerprintIfAvailable(), std::nullopt);
    EXPECT_TRUE(store.writes().isEmpty());
    EXPECT_EQ(stored(), QByteArray(32, 5));
    // At least two, because the second attempt above may log as well; only the first two lines are
    // pinned.
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0],
              "[varnu/portachiavi] e2e-device-x25519: accesso NEGATO, -25291 (the "
              "keyring is locked)\n");
    EXPECT_EQ(lines[1], QString::fromUtf8("[varnu/e2e] device key present but the keychain "
                                          "refused it — NOT minting a new one (-25291 (the "
                                          "keyring is locked))\n")
                            .toUtf8());

    // Nothing was cached: once the keyring answers, the stored key is used.
    store.refuseReadOf.clear();
    EXPECT_EQ(registry.identity().privateKey, QByteArray(32, 5));
}

TEST_F(E2EDeviceRegistryTest, ARefusedSaveThrowsAndCachesNothing) {
    store.refuseWriteOf << kAccount;
    E2EDeviceRegistry registry(store, kService, clock);
    try {
        registry.identity();
        FAIL() << "identity() should throw";
    } catch (const DeviceKeyStore::StoreError& e) {
        // A failed save has a different kind from a refused read.
        EXPECT_EQ(e.kind(), DeviceKeyStore::StoreError::Kind::keychain);
    }
    store.refuseWriteOf.clear();
    // The same registry tries again, and the key it returns is the one now stored, not one that
    // was never saved.
    const DeviceIdentity id = registry.identity();
    EXPECT_EQ(stored(), id.privateKey);
}

}  // namespace
}  // namespace varnu
