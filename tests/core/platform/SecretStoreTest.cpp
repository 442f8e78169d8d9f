/*
 * Runs one sequence of reads and writes against any secret store: the in-memory one, and the
 * Secret Service when the environment announces a private keyring. Items are addressed by service
 * and account. A refused read has a kind of its own, so a caller can tell a locked store from a
 * missing item.
 */
#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QUuid>
#include <memory>

#include "platform/SecretStore.h"

namespace varnu {
namespace {

using SecretKind = SecretRead::Kind;

// The same contract holds for every store; the real Secret Service runs only where a
// session bus with an unlocked keyring is present (scripts/test starts one).
void exerciseRoundTrip(SecretStore& store) {
    // A fresh service name per run, so items left in a real keyring by an aborted run cannot break
    // the check for absence.
    const QString service = "app.varnu.desktop.test." + QUuid::createUuid().toString(QUuid::Id128);
    // The explicit length keeps the bytes after the embedded null, and \xff is not valid UTF-8, so
    // a store that treats secrets as text would fail.
    const QByteArray secret("s3cr\0t\xff bytes", 13);

    EXPECT_EQ(store.read(service, "session").kind, SecretKind::absent);
    // The three writes differ: update needs an existing item, add refuses one, and save works in
    // both cases.
    EXPECT_TRUE(store.update(service, "session", "x").status == SecretStore::kNotFound);

    ASSERT_TRUE(store.add(service, "session", secret).ok);
    EXPECT_EQ(store.add(service, "session", "again").status, SecretStore::kDuplicate);
    SecretRead read = store.read(service, "session");
    ASSERT_EQ(read.kind, SecretKind::item);
    EXPECT_EQ(read.data, secret);

    // Accounts under one service are separate items.
    ASSERT_TRUE(store.save(service, "e2e-device-x25519", "key").ok);
    EXPECT_EQ(store.read(service, "session").data, secret);

    ASSERT_TRUE(store.save(service, "session", "replaced").ok);
    EXPECT_EQ(store.read(service, "session").data, QByteArray("replaced"));

    EXPECT_TRUE(store.remove(service, "session").ok);
    EXPECT_TRUE(store.remove(service, "session").ok);  // absent: still fine
    EXPECT_EQ(store.read(service, "session").kind, SecretKind::absent);
    EXPECT_EQ(store.read(service, "e2e-device-x25519").data, QByteArray("key"));
    // A real keyring would keep this item after the test.
    store.remove(service, "e2e-device-x25519");
}

TEST(SecretStore, MemoryStoreRoundTrip) {
    MemorySecretStore store;
    exerciseRoundTrip(store);
}

TEST(SecretStore, RefusalIsReportedNeverPretendedAway) {
    MemorySecretStore store;
    // The item does exist, so the refusal below cannot be mistaken for absence.
    store.items[{"svc", "session"}] = "token";
    store.refuseAll = std::make_pair(SecretStore::kUnavailable, QString("locked"));
    SecretRead read = store.read("svc", "session");
    EXPECT_EQ(read.kind, SecretKind::refused);
    EXPECT_TRUE(read.data.isEmpty());
    EXPECT_EQ(read.message, "locked");
    EXPECT_FALSE(store.save("svc", "session", "other").ok);
}

TEST(SecretStore, RealSecretServiceRoundTrip) {
    if (qEnvironmentVariableIsEmpty("VARNU_TEST_KEYRING"))
        GTEST_SKIP() << "no private keyring session (run through scripts/test)";
    LibsecretStore store;
    exerciseRoundTrip(store);
}

}  // namespace
}  // namespace varnu
