// The encryption core against the development control plane's own routes and its
// simulated agent: demo sign-in, device registration, host keys and trust, and a sealed
// channel with the host's published keys.
#include <gtest/gtest.h>

#include "devserver/DemoState.h"
#include "devserver/HostKeys.h"
#include "e2e/E2EDeviceRegistry.h"
#include "e2e/E2ESession.h"
#include "e2e/HostTrustService.h"
#include "e2e/HostTrustStore.h"
#include "integration/e2e/E2EControlPlane.h"
#include "wire/WireDevices.h"

namespace varnu {
namespace {

using ResolutionKind = HostTrustService::Resolution::Kind;

// Uses the devserver's own routes, with no scripted answers, so client and server must agree on
// every format along the way. The host and workspace ids come from the server's demo data.
class E2EDevServerRoundTrip : public test::DevServerFixture {
protected:
    void SetUp() override {
        test::DevServerFixture::SetUp();
        Endpoints::setApiBaseForTesting(base());
        // The client starts on an empty store and gets its session from the real login that
        // follows, so the API base must already point at the server.
        api = std::make_unique<APIClient>(store, clock);
        test::awaitTask(signIn());
    }
    // logIn yields no value, while awaitTask has to return one, so this wrapper supplies a bool
    // that nobody reads.
    QCoro::Task<bool> signIn() {
        QCoro::Task<> login = api->logIn(dev::DemoState::kDemoEmail, dev::DemoState::kDemoPassword);
        co_await std::move(login);
        co_return true;
    }

    MemorySecretStore store;
    // Starts at the present instead of at the manual clock's default, and no test here advances
    // it.
    test::ManualClock clock{QDateTime::currentDateTimeUtc()};
    std::unique_ptr<APIClient> api;
    E2EDeviceRegistry registry{store, VarnuKeychain::service(), clock};
    // Declaration order matters: the pins are built on the store and clock, and the trust service
    // on the pins, so that a confirmation made through the service can be read back from them.
    HostTrustStore pins{store, VarnuKeychain::service(), clock};
    HostTrustService trust{pins};
};

TEST_F(E2EDevServerRoundTrip, RegistersTheDeviceKey) {
    const auto r = test::awaitTask(registry.ensureRegistered(*api));
    ASSERT_EQ(r.kind, E2EDeviceRegistry::Registration::Kind::registered) << r.text.toStdString();
    // Reads the list back with a separate request, so the check is on what the server stored and
    // not on the client's own record.
    const auto listed =
        test::awaitTask(api->get<DevicePubkeysResponse>(Endpoints::url("me/devices/pubkey")));
    ASSERT_EQ(listed.devices.size(), 1u);
    EXPECT_EQ(listed.devices[0].fingerprint, registry.identity().fingerprint);
}

TEST_F(E2EDevServerRoundTrip, TrustsTheDemoHostAndOpensASealedChannelWithItsKeys) {
    const QString host = dev::DemoState::kDemoHostId;
    // Trust takes three steps. The first resolve finds no pin and returns a prompt, confirm pins
    // the prompt's key, and the second resolve then reports the host as trusted. That last result
    // supplies the fingerprint and key for the session below, so it can't be skipped.
    auto r = test::awaitTask(trust.resolve(host, "devbox", *api));
    ASSERT_EQ(r.kind, ResolutionKind::needsConfirmation) << r.text.toStdString();
    const auto confirmed = test::awaitTask(trust.confirm(*r.prompt, *api));
    ASSERT_EQ(confirmed.kind, HostTrustService::ConfirmOutcome::Kind::pinned)
        << confirmed.text.toStdString();
    r = test::awaitTask(trust.resolve(host, "devbox", *api));
    ASSERT_EQ(r.kind, ResolutionKind::trusted);

    // The simulated agent of that host signs with the published identity key.
    dev::SimulatedAgentCrypto agent(dev::DemoState::kDemoWorkspaceId, dev::hostKeys(*server, host));
    // The session uses the device's identity without registering it first; the simulated agent
    // completes the handshake all the same.
    E2ESession session(dev::DemoState::kDemoWorkspaceId, registry.identity(), r.fingerprint, r.key,
                       clock);
    session.socketOpened();
    // Neither side has a socket, so the test carries the frames by hand. takeOutbound hands over
    // what the session has queued, and one round of hello and answer must be enough to make it
    // ready.
    for (const QString& hello : session.takeOutbound())
        for (const QString& answer : agent.handleClientFrame(hello))
            session.receive(answer);
    ASSERT_TRUE(session.isReady());
    session.sendInput("ls\r");
    // Input is only queued by sendInput and reaches the agent here. The agent's answers are
    // ignored, and its list must hold exactly the plain bytes that were typed.
    for (const QString& frame : session.takeOutbound())
        agent.handleClientFrame(frame);
    EXPECT_EQ(agent.inputs, QList<QByteArray>{"ls\r"});
    // Checks the opposite direction: output sealed by the agent opens to the same bytes.
    EXPECT_EQ(session.receive(agent.sealOutput("file\r\n")), E2EInbound::output("file\r\n"));
}

TEST_F(E2EDevServerRoundTrip, AHostWithoutAKeyAndAWrongConfirmation) {
    EXPECT_EQ(test::awaitTask(trust.resolve("h_laptop", "laptop", *api)).kind,
              ResolutionKind::hostHasNoKey);
    auto r = test::awaitTask(trust.resolve(dev::DemoState::kDemoHostId, "devbox", *api));
    ASSERT_TRUE(r.prompt);
    HostTrustPrompt wrong = *r.prompt;
    // Only the fingerprint is altered, to 64 zero characters, while the rest of the prompt stays
    // as issued. Confirming it must report a changed key and leave the host without a pin, so a
    // failed confirmation can't count as trust later.
    wrong.key.fingerprint = QString(64, u'0');
    EXPECT_EQ(test::awaitTask(trust.confirm(wrong, *api)).kind,
              HostTrustService::ConfirmOutcome::Kind::keyChanged);
    EXPECT_FALSE(pins.pin(dev::DemoState::kDemoHostId));
}

}  // namespace
}  // namespace varnu
