/*
 * Checks that confirmed host fingerprints are kept apart per user, and that an unreadable table
 * and a refused read are handled differently: the first is replaced, the second left untouched.
 * The stored session decides which user's pins record(), pin() and allPins() work on, so tests
 * switch users by rewriting that item under the same HostTrustStore. Results are checked both
 * through the store's own answers and in the raw JSON, with a manual clock supplying the times and
 * a diagnostics sink collecting the messages.
 */
#include <gtest/gtest.h>

#include <QByteArrayList>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include "e2e/HostTrustStore.h"
#include "platform/Diagnostics.h"
#include "platform/VarnuKeychain.h"
#include "support/ManualClock.h"
#include "support/RecordingSecretStore.h"
#include "wire/TokenStore.h"

namespace varnu {
namespace {

using Origin = PinnedHost::Origin;

class HostTrustStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink captures this fixture but is set globally, so TearDown() has to remove it
        // before the fixture is destroyed.
        Diagnostics::setSink([this](const QByteArray& l) { lines << l; });
    }
    void TearDown() override { Diagnostics::setSink({}); }

    // Overwrites any earlier session, so a second call switches the user.
    void signIn(const QString& user) {
        StoredSession s;
        s.userId = user;
        s.accessToken = "a";
        s.refreshToken = "r";
        s.accessExpiresAt = s.refreshExpiresAt =
            QDateTime(QDate(2030, 1, 1), QTime(), QTimeZone::utc());
        store.memory.items[{service, "session"}] = s.toKeyringJson();
    }
    // Reads the item directly from memory, past any refusal set on the store. A missing item and
    // one that doesn't parse both give an empty object.
    QJsonObject stored() const {
        auto it = store.memory.items.find({service, "e2e-host-trust"});
        if (it == store.memory.items.end())
            return {};
        return QJsonDocument::fromJson(it->second).object();
    }

    const QString service = VarnuKeychain::service();
    test::RecordingSecretStore store;
    test::ManualClock clock;
    // Declared after store, service and clock because members are initialised in declaration order
    // and this one is built from all three.
    HostTrustStore pins{store, service, clock};
    QByteArrayList lines;
};

TEST_F(HostTrustStoreTest, WithoutASessionPinsAreAnonymous) {
    pins.record("h1", "aa", Origin::thisMac);
    EXPECT_EQ(pins.userKey(), "anonymous");
    EXPECT_TRUE(stored()["anonymous"].toObject().contains("h1"));
    // A session item that can't be parsed counts as no session, and the change is noticed without
    // rebuilding the store.
    store.memory.items[{service, "session"}] = "not a session";
    EXPECT_EQ(pins.userKey(), "anonymous");
}

TEST_F(HostTrustStoreTest, EachUserSeesOnlyTheirOwnPins) {
    signIn("u1");
    pins.record("h1", "f1", Origin::thisMac);
    signIn("u2");
    pins.record("h1", "f2", Origin::account);
    EXPECT_EQ(pins.pin("h1")->fingerprint, "f2");
    EXPECT_EQ(pins.allPins().size(), 1u);
    signIn("u1");
    EXPECT_EQ(pins.pin("h1")->fingerprint, "f1");
    // QJsonObject returns its keys sorted, so this doesn't depend on who recorded first.
    EXPECT_EQ(stored().keys(), QStringList({"u1", "u2"}));
}

TEST_F(HostTrustStoreTest, RecordReplacesFingerprintTimeAndOrigin) {
    pins.record("h1", "f1", Origin::account);
    // Moves the time on so that a record that kept the old confirmation time would fail the
    // comparison.
    clock.advance(std::chrono::seconds(90));
    pins.record("h1", "f2", Origin::thisMac);
    EXPECT_EQ(pins.pin("h1"), (PinnedHost{"f2", clock.now(), Origin::thisMac}));
}

TEST_F(HostTrustStoreTest, TimesAreSecondsSince2001AsNumbers) {
    // One minute and 500 ms after the start of 2001 must be stored as 60.5; the half second shows
    // that fractions survive the round trip.
    clock.setNow(QDateTime(QDate(2001, 1, 1), QTime(0, 1, 0, 500), QTimeZone::utc()));
    pins.record("h1", "f1", Origin::thisMac);
    const QJsonValue at = stored()["anonymous"].toObject()["h1"].toObject()["confirmedAt"];
    ASSERT_TRUE(at.isDouble());
    EXPECT_DOUBLE_EQ(at.toDouble(), 60.5);
    EXPECT_EQ(stored()["anonymous"].toObject()["h1"].toObject()["origin"].toString(), "thisMac");
    EXPECT_EQ(pins.pin("h1")->confirmedAt, clock.now());
}

TEST_F(HostTrustStoreTest, AnUnreadableTableCountsAsEmptyAndIsReplacedWhole) {
    // Only h2 has an unknown origin, yet h1 is lost with it: one bad entry makes the whole table
    // unreadable.
    store.memory.items[{service, "e2e-host-trust"}] =
        R"({"anonymous":{"h1":{"fingerprint":"f","confirmedAt":1,"origin":"thisMac"},)"
        R"("h2":{"fingerprint":"g","confirmedAt":1,"origin":"laptop"}}})";
    EXPECT_FALSE(pins.pin("h1"));
    // Must stop the test when it fails, since last() requires a non-empty list.
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), QString("[varnu/portachiavi] e2e-host-trust: impronte illeggibili — "
                                    "riparto da zero\n")
                                .toUtf8());
    pins.record("h3", "k", Origin::thisMac);
    EXPECT_EQ(stored()["anonymous"].toObject().keys(), QStringList({"h3"}));
}

TEST_F(HostTrustStoreTest, ARefusedReadWritesNothing) {
    pins.record("h1", "f1", Origin::thisMac);
    const QJsonObject before = stored();
    store.refuseReadOf << "e2e-host-trust";
    // Forgets the first record's write, so writes() below covers only what happens after the
    // refusal.
    store.calls.clear();
    EXPECT_FALSE(pins.pin("h1"));
    EXPECT_TRUE(pins.allPins().empty());
    pins.record("h2", "f2", Origin::thisMac);
    EXPECT_TRUE(store.writes().isEmpty());
    EXPECT_EQ(lines.last(), QString("[varnu/portachiavi] e2e-host-trust: il portachiavi ha negato "
                                    "la lettura — la verifica di h2 NON viene salvata (riscriverei "
                                    "il cassetto da vuoto)\n")
                                .toUtf8());
    // Lifted for pin() below, which then finds h1 again: a refusal isn't remembered as an empty
    // table.
    store.refuseReadOf.clear();
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(pins.pin("h1")->fingerprint, "f1");
}

}  // namespace
}  // namespace varnu
