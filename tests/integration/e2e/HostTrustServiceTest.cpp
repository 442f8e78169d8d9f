#include <gtest/gtest.h>

#include "e2e/HostTrustService.h"
#include "e2e/HostTrustStore.h"
#include "integration/e2e/E2EControlPlane.h"

namespace varnu {
namespace {

using Kind = HostTrustService::Resolution::Kind;
using Lookup = HostTrustService::KeyLookup::Kind;
using Outcome = HostTrustService::ConfirmOutcome::Kind;
using Occasion = HostTrustPrompt::Occasion::Kind;

class HostTrustServiceTest : public test::E2EControlPlaneFixture {
protected:
    HostTrustService::Resolution resolve(const QString& host = "h1") {
        return test::awaitTask(service.resolve(host, "build box", *api));
    }
    HostTrustService::ConfirmOutcome confirm(const HostTrustPrompt& prompt) {
        return test::awaitTask(service.confirm(prompt, *api));
    }
    QString fp(const QString& host = "h1") { return hostKeys[host].fingerprint; }

    HostTrustStore pins{store, VarnuKeychain::service(), clock};
    HostTrustService service{pins};
};

TEST_F(HostTrustServiceTest, KeysAreDecodedAndChecked) {
    const auto k = hostKeys["h1"];
    auto lookup = test::awaitTask(service.keys("h1", *api));
    ASSERT_EQ(lookup.kind, Lookup::keys);
    EXPECT_EQ(lookup.key, (HostKeyIdentity{"h1", k.ed25519Public, k.x25519Public, k.fingerprint}));

    struct Case {
        const char* name;
        QJsonObject answer;
        HostTrustService::KeyLookup::Kind kind;
        QString text;
    };
    const QString x = e2eBase64URL(k.x25519Public);
    const QString ed = e2eBase64URL(k.ed25519Public);
    const QString wrong = QString(64, u'0');
    const Case cases[] = {
        {"upper-case fingerprint",
         {{"agentHostId", "other"},
          {"ed25519", ed},
          {"x25519", x},
          {"fingerprint", k.fingerprint.toUpper()}},
         Lookup::keys,
         {}},
        {"padded base64url",
         {{"agentHostId", "h1"}, {"ed25519", ed + "="}, {"x25519", x + "="}},
         Lookup::keys,
         {}},
        {"fingerprint differs",
         {{"agentHostId", "h1"}, {"ed25519", ed}, {"x25519", x}, {"fingerprint", wrong}},
         Lookup::serverInconsistent,
         {}},
        {"no x25519",
         {{"agentHostId", "h1"}, {"ed25519", ed}, {"x25519", QJsonValue::Null}},
         Lookup::hostHasNoKey,
         {}},
        {"x25519 of 31 bytes",
         {{"agentHostId", "h1"}, {"ed25519", ed}, {"x25519", e2eBase64URL(QByteArray(31, 1))}},
         Lookup::hostHasNoKey,
         {}},
        {"ed25519 of 31 bytes",
         {{"agentHostId", "h1"}, {"ed25519", e2eBase64URL(QByteArray(31, 1))}, {"x25519", x}},
         Lookup::unavailable,
         "this host's identity key didn't decode"},
        {"no ed25519 at all", {{"agentHostId", "h1"}, {"x25519", x}}, Lookup::unavailable, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        published["h1"] = c.answer;
        lookup = test::awaitTask(service.keys("h1", *api));
        EXPECT_EQ(lookup.kind, c.kind);
        if (c.kind == Lookup::keys) {
            EXPECT_EQ(lookup.key.agentHostId, "h1");  // the asked id, not the answer's
        }
        if (c.kind == Lookup::serverInconsistent) {
            EXPECT_EQ(lookup.computed, k.fingerprint);
            EXPECT_EQ(lookup.claimed, wrong);
        }
        if (!c.text.isEmpty()) {
            EXPECT_EQ(lookup.text, c.text);
        }
    }
}

TEST_F(HostTrustServiceTest, FailuresToFetchAreUnavailable) {
    server->failNext("GET", "agent/hosts/{id}/pubkey", 500, "internal", "boom");
    auto r = resolve();
    EXPECT_EQ(r.kind, Kind::unavailable);
    EXPECT_EQ(r.text, "internal: boom");
    // A pinned host whose trust record cannot be fetched is still unavailable.
    pins.record("h1", fp(), PinnedHost::Origin::thisMac);
    server->failNext("GET", "me/hosts/{id}/trust", 503, "unavailable");
    EXPECT_EQ(resolve().kind, Kind::unavailable);
    // An identifier that is not one path segment never reaches the network.
    const auto before = server->log().size();
    EXPECT_EQ(resolve("..").kind, Kind::unavailable);
    EXPECT_EQ(server->log().size(), before);
}

TEST_F(HostTrustServiceTest, FirstUseAsksThenConfirmationPins) {
    auto r = resolve();
    ASSERT_EQ(r.kind, Kind::needsConfirmation);
    ASSERT_TRUE(r.prompt);
    EXPECT_EQ(r.prompt->occasion.kind, Occasion::firstUse);
    EXPECT_EQ(r.prompt->hostLabel, "build box");
    EXPECT_EQ(r.prompt->id(), "h1/" + fp());

    const auto outcome = confirm(*r.prompt);
    EXPECT_EQ(outcome, (HostTrustService::ConfirmOutcome{Outcome::pinned, fp(), {}}));
    const auto pin = pins.pin("h1");
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->origin, PinnedHost::Origin::thisMac);
    EXPECT_EQ(pin->fingerprint, fp());

    r = resolve();
    EXPECT_EQ(r.kind, Kind::trusted);
    EXPECT_EQ(r.fingerprint, fp());
    EXPECT_EQ(r.key.ed25519Raw, hostKeys["h1"].ed25519Public);
}

TEST_F(HostTrustServiceTest, PinnedAndTrustedNeedsNoMoreThanTheTwoReads) {
    pins.record("h1", fp(), PinnedHost::Origin::thisMac);
    trust["h1"] = {true, fp().toUpper()};
    const auto before = server->log().size();
    EXPECT_EQ(resolve().kind, Kind::trusted);
    EXPECT_EQ(server->log().mid(before),
              QStringList({"GET agent/hosts/h1/pubkey", "GET me/hosts/h1/trust"}));
}

TEST_F(HostTrustServiceTest, PinnedButNotTrustedReassertsBestEffort) {
    pins.record("h1", fp(), PinnedHost::Origin::thisMac);
    server->failNext("POST", "me/hosts/{id}/trust", 500, "internal");
    EXPECT_EQ(resolve().kind, Kind::trusted);
    EXPECT_EQ(requestLog("POST me/hosts/h1/trust").size(), 1);
}

TEST_F(HostTrustServiceTest, AChangedKeyIsReportedAgainstThePinEvenIfTheAccountTrustsIt) {
    pins.record("h1", QString(64, u'a'), PinnedHost::Origin::thisMac);
    trust["h1"] = {true, fp()};
    const auto r = resolve();
    ASSERT_EQ(r.kind, Kind::keyChanged);
    EXPECT_EQ(r.prompt->occasion.kind, Occasion::keyChanged);
    EXPECT_EQ(r.prompt->occasion.previous, QString(64, u'a'));
}

TEST_F(HostTrustServiceTest, WithoutAPinTheAccountRecordDecides) {
    trust["h1"] = {true, fp().toUpper()};
    auto r = resolve();
    EXPECT_EQ(r.kind, Kind::trusted);
    ASSERT_TRUE(pins.pin("h1"));
    EXPECT_EQ(pins.pin("h1")->origin, PinnedHost::Origin::account);

    trust["h2"] = {true, QString(64, u'B')};
    r = resolve("h2");
    ASSERT_EQ(r.kind, Kind::keyChanged);
    EXPECT_EQ(r.prompt->occasion.previous, QString(64, u'b'));
    EXPECT_FALSE(pins.pin("h2"));

    trust["h2"] = {true, std::nullopt};
    EXPECT_EQ(resolve("h2").kind, Kind::needsConfirmation);
}

TEST_F(HostTrustServiceTest, ServerInconsistencyAndMissingKeysComeFirst) {
    published["h1"] = QJsonObject{{"agentHostId", "h1"},
                                  {"ed25519", e2eBase64URL(hostKeys["h1"].ed25519Public)},
                                  {"x25519", e2eBase64URL(hostKeys["h1"].x25519Public)},
                                  {"fingerprint", QString(64, u'f')}};
    pins.record("h1", fp(), PinnedHost::Origin::thisMac);
    EXPECT_EQ(resolve().kind, Kind::serverInconsistent);
    published["h1"].remove("x25519");
    EXPECT_EQ(resolve().kind, Kind::hostHasNoKey);
}

// The confirmation answers that must not pin the host.
TEST_F(HostTrustServiceTest, ConfirmationsThatAreNotRecordedPinNothing) {
    const HostTrustPrompt prompt = *resolve().prompt;
    struct Case {
        const char* name;
        dev::Response answer;
        HostTrustService::ConfirmOutcome expected;
    };
    const Case cases[] = {
        {"ok false",
         dev::Response::json(QJsonObject{{"ok", false}}),
         {Outcome::failed, {}, "the server didn't record your confirmation"}},
        {"ok absent",
         dev::Response::json(QJsonObject{}),
         {Outcome::failed, {}, "the server didn't record your confirmation"}},
        {"empty body",
         dev::Response::empty(204),
         {Outcome::failed, {}, "the server's answer couldn't be read"}},
        {"not JSON",
         dev::Response::text("done", 200),
         {Outcome::failed, {}, "the server's answer couldn't be read"}},
        {"another fingerprint",
         dev::Response::json(QJsonObject{{"ok", true}, {"fingerprint", QString(64, u'c')}}),
         {Outcome::failed,
          {},
          "the server recorded a different fingerprint than the one you confirmed"}},
        {"409 fingerprint_mismatch",
         dev::Response::error(409, "fingerprint_mismatch"),
         {Outcome::keyChanged, {}, {}}},
        {"409 no key yet",
         dev::Response::error(409, "host_has_no_x25519_key_yet"),
         {Outcome::hostHasNoKey, {}, {}}},
        {"409 other",
         dev::Response::error(409, "conflict", "busy"),
         {Outcome::failed, {}, "conflict: busy"}},
        {"403", dev::Response::error(403, "forbidden"), {Outcome::failed, {}, "forbidden"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        confirmAnswer = c.answer;
        EXPECT_EQ(confirm(prompt), c.expected);
        EXPECT_FALSE(pins.pin("h1"));
    }
    confirmAnswer = dev::Response::json(QJsonObject{{"ok", true}});
    EXPECT_EQ(confirm(prompt).kind, Outcome::pinned);
}

TEST_F(HostTrustServiceTest, PinsBelongToTheSignedInUser) {
    pins.record("h1", fp(), PinnedHost::Origin::thisMac);
    signIn("u2");
    EXPECT_FALSE(pins.pin("h1"));
    EXPECT_EQ(resolve().kind, Kind::needsConfirmation);
    signOut();
    EXPECT_EQ(pins.userKey(), "anonymous");
    signIn("u1");
    EXPECT_TRUE(pins.pin("h1"));
}

}  // namespace
}  // namespace varnu
