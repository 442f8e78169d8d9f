/*
 * Pins the exact sentences shown for external sign-in, connecting a provider and disconnecting it.
 * The inputs are stop codes, invite reasons or failed requests, along with the provider name and
 * sometimes an address. Some results also carry an action, a title with a page to open. Codes the
 * copy does not recognise end in a general sentence, so the tables include such codes on purpose.
 */
#include <gtest/gtest.h>

#include "features/auth/SsoCopy.h"

namespace varnu {
namespace {

// Appears word for word in the expected texts below, so changing it means changing them too.
const QString P = QStringLiteral("Acme ID");

// The defaults build a stop with neither address nor reason, which selects the wording that does
// not mention them.
SsoStop stop(const char* code, std::optional<QString> email = {},
             std::optional<QString> reason = {}) {
    return {QString::fromLatin1(code), std::move(email), std::move(reason)};
}

// The display text is a marker no real sentence contains. Seeing it in a result proves that the
// failure's own text was passed through.
AuthFailure api(int status, const char* code = "", std::optional<std::int64_t> retry = {}) {
    AuthFailure f;
    f.status = status;
    f.code = QString::fromLatin1(code);
    f.retryAfter = retry;
    f.displayText = QStringLiteral("DISPLAY");
    return f;
}

// The sentences carry typographic apostrophes and quotes except where a straight one is
// written; both kinds are compared exactly.
TEST(SsoCopy, SignInSentencesByStopCode) {
    // A blank address is treated as missing and a padded one is trimmed before it goes into the
    // sentence. For an invite stop, a known reason such as "revoked" opens the text; with no
    // reason it opens with the invitation-only line. "Access_Denied" gets the general sentence
    // because codes are matched by exact case.
    const struct {
        SsoStop stop;
        const char* text;
    } cases[] = {
        {stop("needs_password_link", QStringLiteral("  \n")),
         "There’s already a Varnu account for that email address. Sign in with your password, "
         "then connect Acme ID to it in Settings ▸ Security."},
        {stop("needs_password_link", QStringLiteral(" a@b.c ")),
         "There’s already a Varnu account for a@b.c. Sign in with your password, then connect "
         "Acme ID to it in Settings ▸ Security."},
        {stop("unverified_provider_email"),
         "Acme ID gave us that address but didn’t confirm it belongs to you, so we can’t open "
         "an account from it. Sign up with your email and a password — then sign in here and "
         "connect Acme ID in Settings ▸ Security."},
        {stop("access_denied"),
         "You stopped the sign-in at Acme ID, so nothing changed. Try again whenever you like."},
        {stop("sso_expired"),
         "That sign-in sat too long on its way back and is no longer valid. Try it again."},
        {stop("already_used"),
         "That sign-in had already been used, and each one is good for a single trip. Press "
         "“Sign in with Acme ID” to start a new one."},
        {stop("email_not_verified", QStringLiteral("a@b.c")),
         "Your Varnu account is waiting on one thing: the verification link we emailed to a@b.c "
         "hasn’t been opened yet. Open it, then press “Sign in with Acme ID” again."},
        {stop("email_not_verified"),
         "Your Varnu account is waiting on one thing: the verification link we emailed you "
         "hasn’t been opened yet. Open it, then press “Sign in with Acme ID” again."},
        {stop("account_locked"),
         "This account is locked, so nothing signs in to it — not Acme ID, not a password. Email "
         "support@varnu.dev from the address on the account to have it unlocked."},
        {stop("invite_required", {}, QStringLiteral("revoked")),
         "That invite was revoked. This sign-in came back without the part that lets us finish "
         "it here. Press “Sign in with Acme ID” to start a new one, or create your account with "
         "an email and password."},
        {stop("invite_invalid"),
         "Varnu is invitation only, so a new account needs an invite code. This sign-in came "
         "back without the part that lets us finish it here. Press “Sign in with Acme ID” to "
         "start a new one, or create your account with an email and password."},
        {stop("pkce_mismatch"),
         "Varnu couldn’t confirm that this app is the one that started that sign-in, so it "
         "stopped instead of opening a session. Press “Sign in with Acme ID” to start a fresh "
         "one — if it happens twice, write to support@varnu.dev."},
        {stop("sso_not_configured"),
         "Signing in with Acme ID isn’t switched on for this Varnu server. Use another "
         "provider, or an email and password."},
        {stop("Access_Denied"),
         "We couldn’t finish signing you in with Acme ID. Try again, or use your email and "
         "password."},
        {stop("unreadable_callback"),
         "We couldn’t finish signing you in with Acme ID. Try again, or use your email and "
         "password."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SsoCopy::sentence(c.stop, P), QString::fromUtf8(c.text))
            << c.stop.code.toStdString();
}

TEST(SsoCopy, ExchangeFailuresGoByStatusThenByCode) {
    // Statuses 0, 403, 409, 423 and 429 settle the outcome alone: 409 with "state_mismatch" still
    // reads as already used. For 400 and 500 the failure's code decides, and an empty code is
    // treated as "unknown".
    const struct {
        AuthFailure failure;
        QString code;  // the sentence of this stop code; empty: `text`
        const char* text;
    } cases[] = {
        {api(0, "state_mismatch"), {}, "Can't reach Varnu. Check your connection."},
        {api(403), QStringLiteral("email_not_verified"), ""},
        {api(409, "state_mismatch"), QStringLiteral("already_used"), ""},
        {api(423), QStringLiteral("account_locked"), ""},
        {api(429), QStringLiteral("rate_limited"), ""},
        {api(400, "state_mismatch"), QStringLiteral("state_mismatch"), ""},
        {api(500, ""), QStringLiteral("unknown"), ""},
    };
    for (const auto& c : cases) {
        // Taking the expectation from the sentence function tests only the choice of stop code, so
        // this table need not change when a sentence is reworded.
        const QString expected =
            c.code.isEmpty() ? QString::fromUtf8(c.text) : SsoCopy::sentence({c.code, {}, {}}, P);
        EXPECT_EQ(SsoCopy::exchangeFailure(c.failure, P), expected) << c.failure.status;
    }
    // A literal ending backs up the loop, where both sides come from the same class.
    EXPECT_TRUE(SsoCopy::exchangeFailure(api(423), P)
                    .endsWith(QStringLiteral("from the address on the account to have it "
                                             "unlocked.")));
}

TEST(SsoCopy, InviteFailures) {
    // With a blank address the sentence speaks of "a different email address" and names none.
    EXPECT_EQ(SsoCopy::inviteFailure(QStringLiteral("email_mismatch"), QStringLiteral(" ")),
              QStringLiteral("This invite is tied to a different email address."));
    // Without a reason the address is not used, even when there is one.
    EXPECT_EQ(SsoCopy::inviteFailure(std::nullopt, QStringLiteral("a@b.c")),
              QStringLiteral("That invite code isn't valid."));
    EXPECT_EQ(SsoCopy::inviteFailure(QStringLiteral("expired"), std::nullopt),
              QStringLiteral("That invite has expired."));
    // An unrecognised reason gets the same text as a missing one.
    EXPECT_EQ(SsoCopy::inviteFailure(QStringLiteral("odd"), std::nullopt),
              QStringLiteral("That invite code isn't valid."));
}

TEST(SsoCopy, LinkResultsAndTheirOnePageToOpen) {
    // Success carries no action, as there is nothing left for the user to open.
    EXPECT_EQ(SsoCopy::linkResult(QStringLiteral("ok"), P),
              (SsoSay{QStringLiteral("Acme ID is connected. You can sign in to Varnu with it from "
                                     "now on."),
                      std::nullopt}));
    const SsoSay expired = SsoCopy::linkResult(QStringLiteral("session_expired"), P);
    EXPECT_EQ(expired.text,
              QStringLiteral("Varnu connects Acme ID through your browser, and your browser isn’t "
                             "signed in to Varnu — so there was no account to connect it to. Sign "
                             "in at app.varnu.dev in the browser, then press Connect again."));
    // Stops the test here if there is no action, since the next lines dereference it.
    ASSERT_TRUE(expired.action);
    EXPECT_EQ(expired.action->title, QStringLiteral("Open app.varnu.dev"));
    EXPECT_EQ(expired.action->url, QUrl(QStringLiteral("https://app.varnu.dev/signin")));
    EXPECT_EQ(SsoCopy::linkResult(QStringLiteral("sso_nonce_mismatch"), P).text,
              QStringLiteral("Acme ID answered a different request than the one this window "
                             "started, so Varnu didn’t take it. Press Connect again and finish it "
                             "in the window that opens."));
    EXPECT_EQ(SsoCopy::linkResult(QStringLiteral("no_browser"), P).text,
              QStringLiteral("Varnu couldn’t open a browser window to reach Acme ID. Nothing "
                             "changed. Try again."));
    // Upper-case "OK" is not the success code and must not be reported as a connection.
    EXPECT_EQ(SsoCopy::linkResult(QStringLiteral("OK"), P).text,
              QStringLiteral("Varnu couldn’t finish connecting Acme ID, and can’t say why. "
                             "Nothing about your account changed. Try again — if it happens "
                             "twice, write to support@varnu.dev."));
}

TEST(SsoCopy, UnlinkFailuresUseTheTypographicCantReach) {
    // The apostrophe in "Can’t" is curly here, while the exchange failure for the same status uses
    // a straight one. The two texts are not interchangeable.
    EXPECT_EQ(SsoCopy::unlinkFailure(api(0), P, std::nullopt).text,
              QStringLiteral("Can’t reach Varnu. Check your connection, then try again."));
    EXPECT_EQ(SsoCopy::unlinkFailure(api(429, "", 30), P, std::nullopt).text,
              QStringLiteral("Too many changes in the last minute. Try again in 30s."));
    // Without a retry time the sentence says "in a minute" and gives no number of seconds.
    EXPECT_EQ(SsoCopy::unlinkFailure(api(429), P, std::nullopt).text,
              QStringLiteral("Too many changes in the last minute. Try again in a minute."));
    // Status 409 means the provider is the only way into the account, so the text explains how to
    // set a password first and the action opens that page.
    const SsoSay last = SsoCopy::unlinkFailure(api(409), P, QStringLiteral("a@b.c"));
    EXPECT_EQ(last.text,
              QStringLiteral("That’s your only way into this account, so disconnecting it would "
                             "lock you out for good. Set a password first: open app.varnu.dev in "
                             "a browser where you’re signed out and use “Forgot password” for "
                             "a@b.c. Then come back and disconnect Acme ID."));
    ASSERT_TRUE(last.action);
    EXPECT_EQ(last.action->url, QUrl(QStringLiteral("https://app.varnu.dev/forgot-password")));
    EXPECT_FALSE(SsoCopy::unlinkFailure(api(409), P, std::nullopt).text.contains(u"” for "));
    // A status without a sentence of its own falls back to the failure's display text.
    EXPECT_EQ(SsoCopy::unlinkFailure(api(500), P, std::nullopt).text, QStringLiteral("DISPLAY"));
}

}  // namespace
}  // namespace varnu
