/*
 * Follows single sign-on from the provider press to its end, against a fake service that counts
 * calls, keeps their arguments and plays back scripted outcomes. SignInModel is taken through
 * waiting, cancelling, a delivered callback and failed trips, and passes a request that needs an
 * invite on through a signal. SsoInviteModel starts from that hand-off, so the request and
 * verifier it was given come back in the call that completes the sign-up. The last test links a
 * provider to an account and compares what the trip reported with the account's own list. Outcomes
 * must be scripted before the call that uses them, because the results are checked as soon as it
 * returns.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "features/auth/SignInModel.h"
#include "features/auth/SsoInviteModel.h"
#include "features/auth/SsoLinkFlow.h"
#include "support/FakeAuthService.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"

namespace varnu {
namespace {

using test::FakeAuthService;

// The label is what the sentences show to the user; the id is what a linked row has to carry to
// count as this provider.
const SsoProvider kAcme{QStringLiteral("acme"), QStringLiteral("Acme ID")};

class SsoSignInTest : public ::testing::Test {
protected:
    // Members are built from top to bottom: the service is handed the clock and the model is
    // handed the service, so this order has to stay.
    test::ManualClock clock;
    FakeAuthService service{clock};
    SignInModel model{service};
};

// The browser may be gone for good: the screen waits with a way to stop waiting, and a
// second provider press while it waits starts nothing.
TEST_F(SsoSignInTest, WaitsForTheBrowserUntilTheCallbackOrCancel) {
    model.signInWith(kAcme);
    EXPECT_TRUE(model.busy());
    EXPECT_EQ(model.waitingFor(), kAcme);
    model.signInWith(kAcme);
    // The press made while busy is dropped, so there is still one authorize call and one trip to
    // wait for.
    EXPECT_EQ(service.count(QStringLiteral("ssoAuthorize")), 1);

    model.cancelSso();
    EXPECT_FALSE(model.busy());
    EXPECT_EQ(model.waitingFor(), std::nullopt);
    EXPECT_EQ(model.error(), std::nullopt);  // cancelling says nothing
    // No code came back, so there was nothing to exchange.
    EXPECT_EQ(service.count(QStringLiteral("exchangeSso")), 0);

    // Cancelling has to leave the model ready for a fresh trip, so the same provider is pressed
    // again on the same model.
    model.signInWith(kAcme);
    // The rest depends on the callback being taken: without an exchange, last() below would have
    // no call to show.
    ASSERT_TRUE(service.browser.deliver(QStringLiteral("varnu://sso/callback?code=abc")));
    // The code comes out of the callback's query, so "?code=abc" gives "abc", and it goes out
    // first with the verifier behind it.
    EXPECT_EQ(
        service.last(QStringLiteral("exchangeSso"))->args,
        (QStringList{QStringLiteral("abc"), QString::fromLatin1(FakeAuthService::kVerifier)}));
    // A successful exchange is followed by exactly one reload, and the model is idle by then.
    EXPECT_EQ(service.reloads, 1);
    EXPECT_FALSE(model.busy());
    EXPECT_EQ(model.error(), std::nullopt);
}

TEST_F(SsoSignInTest, EachEndOfATripBecomesOneSentenceOrTheInviteStep) {
    // The spy counts only what is emitted after it is attached, so it has to exist before the
    // first press.
    QSignalSpy invites(&model, &SignInModel::needsInvite);
    // exchangeFails is set only in rows whose attempt carries a code, since the others end before
    // an exchange. An unset error means that the trip ends without a word.
    struct Case {
        SsoAttempt attempt;
        std::optional<AuthFailure> exchangeFails;
        std::optional<QString> error;
    };
    // The 409 row carries the code "whatever", so its sentence has to come from the status. Status
    // 0 stands for a request that got no answer, and gives the connection sentence.
    const Case cases[] = {
        {SsoAttempt::stopped({"no_browser", {}, {}}),
         {},
         QStringLiteral("Varnu couldn’t open a browser window to sign you in with Acme ID. Try "
                        "again, or use your email and password.")},
        {SsoAttempt::withCode("c", "v"), FakeAuthService::api(409, "whatever"),
         QStringLiteral("That sign-in had already been used, and each one is good for a single "
                        "trip. Press “Sign in with Acme ID” to start a new one.")},
        {SsoAttempt::withCode("c", "v"), FakeAuthService::api(0, "transport"),
         QStringLiteral("Can't reach Varnu. Check your connection.")},
        {SsoAttempt::cancelledTrip(), {}, std::nullopt},
    };
    // One model runs through the rows in order. The cancelled trip comes last and expects no
    // error, which also shows that the sentence left by the row before it is cleared.
    for (const Case& c : cases) {
        service.attempts.append(c.attempt);
        if (c.exchangeFails)
            service.failNext(QStringLiteral("exchangeSso"), *c.exchangeFails);
        model.signInWith(kAcme);
        EXPECT_EQ(model.error(), c.error);
        EXPECT_FALSE(model.busy());
    }
    EXPECT_EQ(service.reloads, 0);
    EXPECT_EQ(invites.count(), 0);

    // The fields are the request id, the verifier, the address if known and the reason an earlier
    // invite was refused, if there was one.
    const SsoInviteHandoff handoff{"req", "ver", QStringLiteral("a@b.c"), std::nullopt};
    service.attempts.append(SsoAttempt::invite(handoff));
    model.signInWith(kAcme);
    // Indexing the spy below is valid only if a signal arrived, so the test stops here otherwise.
    ASSERT_EQ(invites.count(), 1);
    EXPECT_EQ(invites[0][0].value<SsoInviteHandoff>(), handoff);
    // The model is idle although nobody is signed in yet: the rest of the trip belongs to the
    // invite step.
    EXPECT_FALSE(model.busy());
}

class SsoInviteTest : public ::testing::Test {
protected:
    // No model is kept here, because an SsoInviteModel receives its hand-off when it is built and
    // the tests need different ones.
    test::ManualClock clock;
    FakeAuthService service{clock};
};

TEST_F(SsoInviteTest, SendsTheTrimmedCodeWithTheParkedRequestAndItsVerifier) {
    // The fourth field, the reason, is turned into a sentence at construction, so the screen opens
    // with an error before anything is typed.
    SsoInviteModel invite(service, {"req-1", "ver-1", std::nullopt, QStringLiteral("revoked")},
                          kAcme);
    EXPECT_EQ(invite.error(), QStringLiteral("That invite was revoked."));
    // Spaces and a newline trim down to nothing. The edit still clears the error, but submitting
    // sends no request.
    invite.setCode(QStringLiteral("  \n"));
    EXPECT_EQ(invite.error(), std::nullopt);  // typing clears the reason
    invite.submit();
    EXPECT_EQ(service.count(QStringLiteral("completeSso")), 0);

    // Only the ends are trimmed: " VarNu-Ab 12 " goes out as "VarNu-Ab 12", with its inner space
    // and its letter case kept.
    invite.setCode(QStringLiteral(" VarNu-Ab 12 "));
    invite.submit();
    EXPECT_EQ(service.last(QStringLiteral("completeSso"))->args,
              (QStringList{"req-1", "VarNu-Ab 12", "ver-1"}));
    // A finished sign-up reloads and leaves verificationSentTo unset; one that waits for
    // verification does the opposite, as the next test shows.
    EXPECT_EQ(service.reloads, 1);
    EXPECT_EQ(invite.verificationSentTo(), std::nullopt);
}

TEST_F(SsoInviteTest, AVerificationNoticeNamesTheBestAddressKnown) {
    // The address in the answer wins over the one handed over. With neither known, the expected
    // value is an empty string and not nullopt, so the notice is still due, just without an
    // address.
    const struct {
        std::optional<QString> answered, handedOver;
        QString shown;
    } cases[] = {{QStringLiteral("x@y.z"), QStringLiteral("h@y.z"), QStringLiteral("x@y.z")},
                 {std::nullopt, QStringLiteral("h@y.z"), QStringLiteral("h@y.z")},
                 {std::nullopt, std::nullopt, QString()}};
    for (const auto& c : cases) {
        service.completions.append(SsoCompleted{true, c.answered});
        SsoInviteModel invite(service, {"r", "v", c.handedOver, std::nullopt}, kAcme);
        invite.setCode(QStringLiteral("code"));
        invite.submit();
        EXPECT_EQ(invite.verificationSentTo(), c.shown);
    }
    // Waiting for verification is not a sign-in yet, so none of the rows may reload.
    EXPECT_EQ(service.reloads, 0);
}

TEST(SsoInviteFailure, RefusalsByStatusThenCode) {
    const SsoInviteHandoff handoff{"r", "v", QStringLiteral("hand@over.to"), std::nullopt};
    // Builds an API failure with the optional parts of an error body: a reason, an address and the
    // seconds to wait.
    auto api = [](int status, const char* code, std::optional<QString> reason = {},
                  std::optional<QString> email = {}, std::optional<std::int64_t> retry = {}) {
        AuthFailure f = FakeAuthService::api(status, QString::fromLatin1(code), retry);
        f.bodyReason = std::move(reason);
        f.bodyEmail = std::move(email);
        return f;
    };
    // A failure that did not come from the API has no status to go by, so its own description is
    // shown unchanged.
    AuthFailure other;
    other.apiError = false;
    other.description = QStringLiteral("disk on fire");
    const struct {
        AuthFailure failure;
        QString text;
    } cases[] = {
        {api(0, "invite_invalid"), "Can't reach Varnu. Check your connection."},
        {api(400, "invite_invalid"), "That invite code isn't valid."},
        {api(400, "invite_invalid", QStringLiteral("email_mismatch")),
         "That invite was issued to a different address. Sign in again with the one it was "
         "sent to, or ask whoever invited you for a code for hand@over.to."},
        {api(400, "invite_invalid", QStringLiteral("email_mismatch"), QStringLiteral("b@o.dy")),
         "That invite was issued to a different address. Sign in again with the one it was "
         "sent to, or ask whoever invited you for a code for b@o.dy."},
        {api(400, "invite_invalid", QStringLiteral("used")), "That invite has already been used."},
        {api(400, "invite_required"), "Enter your invite code to continue."},
        {api(429, "rate_limited"), "Too many attempts — try again in 60s."},
        {api(429, "rate_limited", {}, {}, 7), "Too many attempts — try again in 7s."},
        {api(404, "not_found"),
         "This sign-in has expired — they’re only good for a few minutes. Start again with "
         "Acme ID."},
        {api(410, "expired"),
         "This sign-in has expired — they’re only good for a few minutes. Start again with "
         "Acme ID."},
        {api(409, "already_used"),
         "This sign-in was already completed, so your account exists. Go back to sign in."},
        {api(423, "account_locked"),
         "This account is locked, so nothing signs in to it — not Acme ID, not a password. "
         "Email support@varnu.dev from hand@over.to to have it unlocked."},
        {api(401, "unauthenticated"),
         "We couldn’t create your account just now. Try again, or start over from the sign-in "
         "page."},
        {other, "disk on fire"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SsoInviteModel::failureText(c.failure, handoff, kAcme.label), c.text)
            << c.failure.code.toStdString();
}

// A link trip that says "ok" is told as connected only when the account lists the provider.
TEST(SsoLinkFlow, ConnectedOnlyWhenTheLinkedListSaysSo) {
    test::ManualClock clock;
    FakeAuthService service{clock};
    // Taken from SsoCopy rather than spelled out, so these rows check which message is chosen and
    // not how it is worded.
    const QString connected = SsoCopy::linkResult(QStringLiteral("ok"), kAcme.label).text;
    // The flag that opens an attempt marks a trip that ends silently. An "ok" with only another
    // provider listed gets the "unreadable_callback" text, and an "ok" whose list can't be read
    // gets a sentence of its own.
    const struct {
        SsoLinkAttempt attempt;
        std::vector<SsoLinkRow> listed;
        bool listFails;
        std::optional<QString> said;
    } cases[] = {
        {{false, QStringLiteral("ok")}, {{QStringLiteral("acme"), QDateTime()}}, false, connected},
        {{false, QStringLiteral("ok")},
         {{QStringLiteral("github"), QDateTime()}},
         false,
         SsoCopy::linkResult(QStringLiteral("unreadable_callback"), kAcme.label).text},
        {{false, QStringLiteral("ok")},
         {},
         true,
         QStringLiteral("Varnu couldn’t check whether Acme ID is now connected. Press Refresh to "
                        "see what this account is connected to.")},
        {{false, QStringLiteral("provider_in_use")},
         {},
         false,
         SsoCopy::linkResult(QStringLiteral("provider_in_use"), kAcme.label).text},
        {{true, {}}, {}, false, std::nullopt},
    };
    for (const auto& c : cases) {
        service.linkAttempts.append(c.attempt);
        // Assigned in each round, empty lists included, so that no row sees the links of the one
        // before.
        service.links.links = c.listed;
        if (c.listFails)
            service.failNext(QStringLiteral("ssoLinks"), FakeAuthService::api(0));
        // connect() returns a task, which runTask drives to its result. An empty result means
        // there is nothing to tell.
        const auto say = test::runTask(SsoLinkFlow::connect(service, kAcme));
        EXPECT_EQ(say ? std::optional(say->text) : std::nullopt, c.said)
            << c.attempt.result.toStdString();
    }
    // Only the three "ok" rows ask for the list; a refused or cancelled trip is settled without
    // it.
    EXPECT_EQ(service.count(QStringLiteral("ssoLinks")), 3);
}

}  // namespace
}  // namespace varnu
