/*
 * Checks how a host's published keys, the account's trust record and the local pin combine into
 * one decision, using scripted server answers. A test scripts the key and trust answers, calls
 * resolve, and where a prompt comes back may pass it to confirm, which posts the fingerprint and
 * pins it if the server agrees. Pins sit in a store shared by the steps of a test, so a pin
 * written by one step changes what the next resolve returns. The request log shows which calls
 * were made or skipped.
 */
#include <gtest/gtest.h>

#include "e2e/HostTrustService.h"
#include "e2e/HostTrustStore.h"
#include "integration/e2e/E2EControlPlane.h"

namespace varnu {
namespace {

using ResolutionKind = HostTrustService::Resolution::Kind;
using Lookup = HostTrustService::KeyLookup::Kind;
using ConfirmKind = HostTrustService::ConfirmOutcome::Kind;
using Occasion = HostTrustPrompt::Occasion::Kind;

// The scripted answers have to be set before resolve or confirm is called, since both helpers wait
// for the finished result.
class HostTrustServiceTest : public test::E2EControlPlaneFixture {
protected:
    HostTrustService::Resolution resolve(const QString& host = "h1") {
        return test::awaitTask(service.resolve(host, "build box", *api));
    }
    HostTrustService::ConfirmOutcome confirm(const HostTrustPrompt& prompt) {
        return test::awaitTask(service.confirm(prompt, *api));
    }
    QString fp(const QString& host = "h1") { return hostKeys[host].fingerprint; }
    // Works while h1 has no pin: the unpinned, untrusted host is what makes resolve return a
    // prompt, and the prompt is dereferenced without a check.
    HostTrustPrompt firstUsePrompt() {
        publish("h1");
        trustRecord(false);
        return *resolve().prompt;
    }

    // Declared ahead of the service, which keeps using it; tests also write to it directly to set
    // up a pinned host.
    HostTrustStore pins{store, VarnuKeychain::service(), clock};
    HostTrustService service{pins};
};

TEST_F(HostTrustServiceTest, KeysAreDecodedAndChecked) {
    const auto k = hostKeys["h1"];
    publish("h1");
    auto lookup = test::awaitTask(service.keys("h1", *api));
    ASSERT_EQ(lookup.kind, Lookup::keys);
    // The whole identity is compared, so the raw keys must come back decoded byte for byte along
    // with the fingerprint.
    EXPECT_EQ(lookup.key, (HostKeyIdentity{"h1", k.ed25519Public, k.x25519Public, k.fingerprint}));
    EXPECT_EQ(requestLog("pubkey"), QStringList{"GET agent/hosts/h1/pubkey"});

    struct Case {
        const char* name;
        QJsonObject answer;
        HostTrustService::KeyLookup::Kind kind;
        QString text;
    };
    const QString x = e2eBase64URL(k.x25519Public);
    const QString ed = e2eBase64URL(k.ed25519Public);
    // Has the length of a real fingerprint, 64 characters, so the case fails on the comparison and
    // not on the form.
    const QString wrong = QString(64, u'0');
    // The two keys fail differently. A missing or short x25519 means that the host has no key yet,
    // while a missing or short ed25519 makes the lookup unavailable. Both keys are 32 bytes long,
    // so 31 is the nearest wrong length. The cases without a fingerprint show that the server may
    // leave it out.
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
        {"standard base64",
         {{"agentHostId", "h1"},
          {"ed25519", e2eBase64(k.ed25519Public)},
          {"x25519", e2eBase64(k.x25519Public)}},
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
        publish("h1", c.answer);
        lookup = test::awaitTask(service.keys("h1", *api));
        EXPECT_EQ(lookup.kind, c.kind);
        if (c.kind == Lookup::keys) {
            EXPECT_EQ(lookup.key.agentHostId, "h1");  // the asked id, not the answer's
        }
        // Both values are reported: the one computed from the keys and the one the server claimed.
        if (c.kind == Lookup::serverInconsistent) {
            EXPECT_EQ(lookup.computed, k.fingerprint);
            EXPECT_EQ(lookup.claimed, wrong);
        }
        // An empty text in the table means that the wording is left open for that case, not that
        // it must be empty.
        if (!c.text.isEmpty()) {
            EXPECT_EQ(lookup.text, c.text);
        }
    }
}

TEST_F(HostTrustServiceTest, FailuresToFetchAreUnavailable) {
    server->failNext("GET", kPubkey, 500, "internal", "boom");
    auto r = resolve();
    EXPECT_EQ(r.kind, ResolutionKind::unavailable);
    // The server's code and message are joined with a colon.
    EXPECT_EQ(r.text, "internal: boom");
    // A pinned host whose trust record cannot be fetched is still unavailable.
    pins.record("h1", fp(), PinnedHost::Origin::thisMac);
    publish("h1");
    server->failNext("GET", kTrust, 503, "unavailable");
    EXPECT_EQ(resolve().kind, ResolutionKind::unavailable);
    // An identifier that is not one path segment never reaches the network.
    const auto before = server->log().size();
    // Refused while the request path is being built: as a segment, ".." would change which address
    // is asked for. The unchanged log size proves that no call was made.
    EXPECT_EQ(resolve("..").kind, ResolutionKind::unavailable);
    EXPECT_EQ(server->log().size(), before);
}

TEST_F(HostTrustServiceTest, FirstUseAsksThenConfirmationPins) {
    publish("h1");
    trustRecord(false);
    auto r = resolve();
    ASSERT_EQ(r.kind, ResolutionKind::needsConfirmation);
    ASSERT_TRUE(r.prompt);
    EXPECT_EQ(r.prompt->occasion.kind, Occasion::firstUse);
    EXPECT_EQ(r.prompt->hostLabel, "build box");
    // The id joins host and fingerprint, so a prompt for another key of the same host has a
    // different id.
    EXPECT_EQ(r.prompt->id(), "h1/" + fp());

    acceptTrust(fp());
    EXPECT_EQ(confirm(*r.prompt),
              (HostTrustService::ConfirmOutcome{ConfirmKind::pinned, fp(), {}}));
    // Exactly one post, carrying the fingerprint that the person saw in the prompt.
    EXPECT_EQ(bodies("POST", "me/hosts/h1/trust"), (QList<QJsonObject>{{{"fingerprint", fp()}}}));
    const auto pin = pins.pin("h1");
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->origin, PinnedHost::Origin::thisMac);
    EXPECT_EQ(pin->fingerprint, fp());

    // The second resolve runs with the pin written above and an account record that agrees, and so
    // no longer asks.
    publish("h1");
    trustRecord(true, fp());
    r = resolve();
    EXPECT_EQ(r.kind, ResolutionKind::trusted);
    EXPECT_EQ(r.fingerprint, fp());
    EXPECT_EQ(r.key.ed25519Raw, hostKeys["h1"].ed25519Public);
}

// The person declined while the confirmation was on its way: the answer pins nothing.
TEST_F(HostTrustServiceTest, AConfirmationNoLongerWantedPinsNothing) {
    publish("h1");
    trustRecord(false);
    const auto r = resolve();
    ASSERT_TRUE(r.prompt);
    acceptTrust(fp());
    // The last argument is asked whether the confirmation is still wanted. It says no here
    // although the server is scripted to accept, so the missing pin is due to it alone.
    const auto outcome = test::awaitTask(service.confirm(*r.prompt, *api, [] { return false; }));
    EXPECT_EQ(outcome.kind, ConfirmKind::failed);
    EXPECT_FALSE(pins.pin("h1"));
}

TEST_F(HostTrustServiceTest, PinnedAndTrustedNeedsNoMoreThanTheTwoReads) {
    pins.record("h1", fp(), PinnedHost::Origin::thisMac);
    publish("h1");
    // The record is in upper case and the pin is not. They still count as equal; otherwise the log
    // below would show more than the two reads.
    trustRecord(true, fp().toUpper());
    const auto before = server->log().size();
    EXPECT_EQ(resolve().kind, ResolutionKind::trusted);
    EXPECT_EQ(server->log().mid(before),
              QStringList({"GET agent/hosts/h1/pubkey", "GET me/hosts/h1/trust"}));
}

TEST_F(HostTrustServiceTest, PinnedButNotTrustedReassertsBestEffort) {
    pins.record("h1", fp(), PinnedHost::Origin::thisMac);
    publish("h1");
    trustRecord(false);
    // The account is told again about a host that is pinned here, but a failure of that post does
    // not take away the local trust. One post in the log also means that it was not retried.
    server->failNext("POST", kTrust, 500, "internal");
    EXPECT_EQ(resolve().kind, ResolutionKind::trusted);
    EXPECT_EQ(requestLog("POST me/hosts/h1/trust").size(), 1);
}

TEST_F(HostTrustServiceTest, AChangedKeyIsReportedAgainstThePinEvenIfTheAccountTrustsIt) {
    // A pin that cannot match the published key. The account record does match it, yet the pin
    // wins and the key counts as changed.
    pins.record("h1", QString(64, u'a'), PinnedHost::Origin::thisMac);
    publish("h1");
    trustRecord(true, fp());
    const auto r = resolve();
    ASSERT_EQ(r.kind, ResolutionKind::keyChanged);
    EXPECT_EQ(r.prompt->occasion.kind, Occasion::keyChanged);
    EXPECT_EQ(r.prompt->occasion.previous, QString(64, u'a'));
}

TEST_F(HostTrustServiceTest, WithoutAPinTheAccountRecordDecides) {
    publish("h1");
    trustRecord(true, fp().toUpper());
    EXPECT_EQ(resolve().kind, ResolutionKind::trusted);
    ASSERT_TRUE(pins.pin("h1"));
    // The pin remembers that it came from the account and was not confirmed on this machine.
    EXPECT_EQ(pins.pin("h1")->origin, PinnedHost::Origin::account);

    publish("h2");
    // The account trusts a different fingerprint than the host publishes. It is reported in lower
    // case, B as b, and the host stays unpinned.
    trustRecord(true, QString(64, u'B'));
    const auto r = resolve("h2");
    ASSERT_EQ(r.kind, ResolutionKind::keyChanged);
    EXPECT_EQ(r.prompt->occasion.previous, QString(64, u'b'));
    EXPECT_FALSE(pins.pin("h2"));

    publish("h2");
    // Trusted, but without saying which fingerprint: that is not enough to pin a key, so the
    // person is asked.
    trustRecord(true);
    EXPECT_EQ(resolve("h2").kind, ResolutionKind::needsConfirmation);
}

TEST_F(HostTrustServiceTest, ServerInconsistencyAndMissingKeysComeFirst) {
    pins.record("h1", fp(), PinnedHost::Origin::thisMac);
    QJsonObject keys = keysOf("h1");
    keys["fingerprint"] = QString(64, u'f');
    publish("h1", keys);
    EXPECT_EQ(resolve().kind, ResolutionKind::serverInconsistent);
    // The wrong fingerprint is still in the answer, so this also fixes the order of the checks: a
    // missing x25519 is reported ahead of the mismatch.
    keys.remove("x25519");
    publish("h1", keys);
    EXPECT_EQ(resolve().kind, ResolutionKind::hostHasNoKey);
    // Both outcomes were settled from the key answer alone; the trust record was not even
    // requested, although the host is pinned.
    EXPECT_TRUE(requestLog("me/hosts").isEmpty());
}

// The confirmation answers that must not pin the host.
TEST_F(HostTrustServiceTest, ConfirmationsThatAreNotRecordedPinNothing) {
    // One prompt serves every case below, since a failed confirmation leaves it usable for another
    // try.
    const HostTrustPrompt prompt = firstUsePrompt();
    struct Case {
        const char* name;
        dev::Response answer;
        HostTrustService::ConfirmOutcome expected;
    };
    // Only an explicit ok of true counts, so a false, absent or unreadable answer fails even with
    // a success status. Among the 409 answers the code decides the outcome: two have a kind of
    // their own, and another one is shown as plain text.
    const Case cases[] = {
        {"ok false",
         dev::Response::json(QJsonObject{{"ok", false}}),
         {ConfirmKind::failed, {}, "the server didn't record your confirmation"}},
        {"ok absent",
         dev::Response::json(QJsonObject{}),
         {ConfirmKind::failed, {}, "the server didn't record your confirmation"}},
        {"empty body",
         dev::Response::empty(204),
         {ConfirmKind::failed, {}, "the server's answer couldn't be read"}},
        {"not JSON",
         dev::Response::text("done", 200),
         {ConfirmKind::failed, {}, "the server's answer couldn't be read"}},
        {"another fingerprint",
         dev::Response::json(QJsonObject{{"ok", true}, {"fingerprint", QString(64, u'c')}}),
         {ConfirmKind::failed,
          {},
          "the server recorded a different fingerprint than the one you confirmed"}},
        {"409 fingerprint_mismatch",
         dev::Response::error(409, "fingerprint_mismatch"),
         {ConfirmKind::keyChanged, {}, {}}},
        {"409 no key yet",
         dev::Response::error(409, "host_has_no_x25519_key_yet"),
         {ConfirmKind::hostHasNoKey, {}, {}}},
        {"409 other",
         dev::Response::error(409, "conflict", "busy"),
         {ConfirmKind::failed, {}, "conflict: busy"}},
        {"403", dev::Response::error(403, "forbidden"), {ConfirmKind::failed, {}, "forbidden"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        respond("POST", kTrust, c.answer);
        EXPECT_EQ(confirm(prompt), c.expected);
        EXPECT_FALSE(pins.pin("h1"));
    }
    // The same prompt now succeeds, so the failures above came from the answers. The reply names
    // no fingerprint, which is accepted; a different one was refused.
    respond("POST", kTrust, dev::Response::json(QJsonObject{{"ok", true}}));
    EXPECT_EQ(confirm(prompt).kind, ConfirmKind::pinned);
}

TEST_F(HostTrustServiceTest, PinsBelongToTheSignedInUser) {
    pins.record("h1", fp(), PinnedHost::Origin::thisMac);
    // The store is the same, but pins are looked up under the signed-in user, so the second user
    // is asked again about a host the first one trusts.
    signIn("u2");
    EXPECT_FALSE(pins.pin("h1"));
    publish("h1");
    trustRecord(false);
    EXPECT_EQ(resolve().kind, ResolutionKind::needsConfirmation);
    signOut();
    EXPECT_EQ(pins.userKey(), "anonymous");
    signIn("u1");
    // The first user's pin was hidden and not deleted by the change of user.
    EXPECT_TRUE(pins.pin("h1"));
}

}  // namespace
}  // namespace varnu
