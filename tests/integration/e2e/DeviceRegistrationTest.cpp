/*
 * Drives the device registry through its states against scripted control-plane answers: first
 * registration, repeats after an interval, refusal, no connection, an unreadable key and a change
 * of account. Each test queues an answer, calls ensure() and then compares the returned
 * registration with the requests the server saw. Time moves only when a test advances the manual
 * clock, so registration times can be compared exactly.
 */
#include <gtest/gtest.h>

#include <QByteArrayList>

#include "e2e/E2EDeviceRegistry.h"
#include "integration/e2e/E2EControlPlane.h"
#include "platform/Diagnostics.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""s;
using Registration = E2EDeviceRegistry::Registration;
using RegistrationKind = Registration::Kind;

// Fixes the machine name, so the label in the request body is the same on every computer that runs
// the tests.
class NamedRegistry : public E2EDeviceRegistry {
public:
    using E2EDeviceRegistry::E2EDeviceRegistry;
    QString name = "workstation";

protected:
    QString machineName() const override { return name; }
};

class DeviceRegistrationTest : public test::E2EControlPlaneFixture {
protected:
    void SetUp() override {
        test::E2EControlPlaneFixture::SetUp();
        Diagnostics::setSink([this](const QByteArray& l) { lines << l; });
        // The signal carries no state, so the slot reads the registry's current one. The list
        // therefore holds each state in the order it was announced.
        QObject::connect(&registry, &E2EDeviceRegistry::registrationChanged,
                         [this] { seen << registry.registration().kind; });
    }
    void TearDown() override {
        // The sink is global and captures this fixture, so it must be cleared before the fixture
        // goes; a later diagnostic would otherwise write into a destroyed list.
        Diagnostics::setSink({});
        test::E2EControlPlaneFixture::TearDown();
    }
    // With no reassert interval, a registration that has succeeded is not sent again for the same
    // user.
    Registration ensure(std::optional<std::chrono::milliseconds> reassert = std::nullopt) {
        return test::awaitTask(registry.ensureRegistered(*api, std::nullopt, reassert));
    }

    int sent() const { return int(requestLog("POST me/devices/pubkey").size()); }

    NamedRegistry registry{store, VarnuKeychain::service(), clock};
    QList<RegistrationKind> seen;
    QByteArrayList lines;
};

TEST_F(DeviceRegistrationTest, FirstRunMintsRegistersAndRecordsTheTime) {
    acceptDevice();
    const Registration r = ensure();
    const DeviceIdentity id = registry.identity();
    EXPECT_EQ(r, Registration::registeredAs(id.fingerprint, clock.now()));
    // Exactly two changes are expected, so an extra or repeated signal fails the test as well.
    EXPECT_EQ(seen,
              (QList<RegistrationKind>{RegistrationKind::inFlight, RegistrationKind::registered}));
    const QList<QJsonObject> registered = bodies("POST", "me/devices/pubkey");
    ASSERT_EQ(registered.size(), 1);
    EXPECT_EQ(registered[0], (QJsonObject{{"label", "workstation"},
                                          {"platform", "macos"},
                                          {"x25519PublicKey", id.publicB64URL}}));
}

TEST_F(DeviceRegistrationTest, ReassertionFollowsTheInterval) {
    acceptDevice();
    ensure();
    clock.advance(30s);
    // The registration is 30 s old, under the 60 s interval, so the call returns without a request
    // and needs no scripted answer.
    ensure(60s);
    EXPECT_EQ(sent(), 1);
    ensure();  // no interval: never again in this process
    EXPECT_EQ(sent(), 1);
    clock.advance(30s);
    // A scripted answer serves one request, so the second registration needs its own. The age is
    // now exactly 60 s, which shows that the interval counts as passed when age and interval are
    // equal.
    acceptDevice();
    const Registration again = ensure(60s);
    EXPECT_EQ(sent(), 2);
    EXPECT_EQ(again.at, clock.now());
}

TEST_F(DeviceRegistrationTest, AFailedReassertionKeepsTheEarlierRegistration) {
    acceptDevice();
    const Registration first = ensure();
    clock.advance(61s);
    server->failNext("POST", kDevices, 500, "internal");
    // At 61 s the key is sent again and fails, yet the result equals the first one, including its
    // old time. The failure shows only in the diagnostic line.
    EXPECT_EQ(ensure(60s), first);
    EXPECT_EQ(lines.last(), "[varnu/e2e] device key registration failed: internal\n");
}

TEST_F(DeviceRegistrationTest, FirstFailuresAreRefusedOrUnreachable) {
    server->failNext("POST", kDevices, 403, "forbidden", "no");
    EXPECT_EQ(ensure(), Registration::refusedWith("forbidden: no"));
    // A dead server: no HTTP answer at all.
    server.reset();
    // The earlier refusal doesn't stick: this call gives no interval and still tries again, and
    // the result changes from refused to unreachable.
    const Registration r = ensure();
    EXPECT_EQ(r.kind, RegistrationKind::unreachable);
}

TEST_F(DeviceRegistrationTest, AKeyThatCannotBeReadIsNeverReplaced) {
    // Puts a 32-byte key in place before the store starts refusing. A refused read must not be
    // taken for a missing key, since minting a new one would overwrite this one; the bytes must be
    // unchanged and nothing may be sent.
    store.items[{VarnuKeychain::service(), "e2e-device-x25519"}] = QByteArray(32, 4);
    store.refuseAll = std::make_pair(-25293, QString("denied"));
    // The client was made before the store refused, so it still has its session.
    EXPECT_EQ(ensure(),
              Registration::unreachableWith("this computer couldn't create an encryption key"));
    store.refuseAll.reset();
    const auto key = std::make_pair(VarnuKeychain::service(), QString("e2e-device-x25519"));
    EXPECT_EQ(store.items[key], QByteArray(32, 4));
    EXPECT_EQ(sent(), 0);
}

// The registration belongs to the account it was made with.
TEST_F(DeviceRegistrationTest, AnotherUserOrSigningOutStartsAgain) {
    acceptDevice();
    ensure();
    signIn("u2");
    acceptDevice();
    // No interval is given, so only the change of user can cause the second request.
    EXPECT_EQ(ensure().kind, RegistrationKind::registered);
    EXPECT_EQ(sent(), 2);
    registry.setSignedInUser(std::nullopt);
    EXPECT_EQ(registry.registration().kind, RegistrationKind::never);
}

TEST(DeviceRegistrationLabel, MachineNames) {
    EXPECT_EQ(E2EDeviceRegistry::machineLabelFrom("  \n"), "computer");
    EXPECT_EQ(E2EDeviceRegistry::machineLabelFrom(" box \n"), "box");
    // The name is trimmed first, an empty result falls back to "computer", and a long one is cut:
    // 200 characters become 120.
    EXPECT_EQ(E2EDeviceRegistry::machineLabelFrom(QString(200, u'x')), QString(120, u'x'));
}

}  // namespace
}  // namespace varnu
