/*
 * Maps the codes and HTTP statuses of single sign-on, invite, linking and unlinking failures to
 * the text a person reads. sentence and linkResult are chains of exact code comparisons with a
 * general text at the end, so an unknown code still gets an answer. exchangeFailure first
 * translates certain statuses into codes and then borrows the text from sentence. The linking and
 * unlinking functions return SsoSay, which can add a web page to open. The functions keep no state
 * between calls.
 */
#include "features/auth/SsoCopy.h"

#include <initializer_list>

namespace varnu::SsoCopy {

namespace {

const QString kSupport = QStringLiteral("support@varnu.dev");

// The comparison is case-sensitive and covers the whole string, so "Cancelled" does not match
// "cancelled". The candidates are read as Latin-1, which suits the plain ASCII codes passed here.
bool isOneOf(const QString& code, std::initializer_list<const char*> codes) {
    for (const char* c : codes)
        if (code == QLatin1StringView(c))
            return true;
    return false;
}

// Treats a blank address as a missing one, so that callers fall back to their neutral wording
// instead of leaving a gap in the sentence.
std::optional<QString> trimmedEmail(const std::optional<QString>& email) {
    if (!email)
        return std::nullopt;
    const QString t = email->trimmed();
    return t.isEmpty() ? std::nullopt : std::optional(t);
}

// Gives a full sentence without a trailing space; a caller that continues the text has to add one.
// A reason outside the four listed, such as "not_found", gets the general last line.
QString inviteReason(const QString& reason) {
    if (reason == u"used")
        return QStringLiteral("That invite has already been used.");
    if (reason == u"revoked")
        return QStringLiteral("That invite was revoked.");
    if (reason == u"expired")
        return QStringLiteral("That invite has expired.");
    if (reason == u"email_mismatch")
        return QStringLiteral("This invite is tied to a different email address.");
    return QStringLiteral("That invite code isn't valid.");
}

// Takes the path without its leading slash: "signin" becomes "/signin" on the web origin. QUrl
// needs that slash, because a URL with a host and a relative path is invalid.
QUrl pageOf(const QString& path) {
    QUrl url = webOrigin();
    url.setPath(QLatin1Char('/') + path);
    return url;
}

}  // namespace

QUrl webOrigin() {
    return QUrl(QStringLiteral("https://app.varnu.dev"));
}

// The bare host without the scheme, meant for running text and button titles. It is derived from
// webOrigin, so the name shown and the page opened can't drift apart.
QString webHost() {
    return webOrigin().host();
}

// Picks the text for a sign-in that ended without a session. The stop's email is optional
// throughout, so each sentence that mentions an address brings its own fallback words that fit its
// grammar.
QString sentence(const SsoStop& stop, const QString& p) {
    const QString& code = stop.code;
    const std::optional<QString> e = trimmedEmail(stop.email);
    // Ends inside an open quotation, right after the provider's label. Each use has to supply the
    // closing quote and the rest of the sentence, as in "” to start a new one.".
    const QString again = QStringLiteral("Press “Sign in with ") + p;
    if (code == u"needs_password_link")
        return QStringLiteral("There’s already a Varnu account for ") +
               e.value_or(QStringLiteral("that email address")) +
               QStringLiteral(". Sign in with your password, then connect ") + p +
               QStringLiteral(" to it in Settings ▸ Security.");
    if (code == u"unverified_provider_email")
        return p + QStringLiteral(" gave us ") + e.value_or(QStringLiteral("that address")) +
               QStringLiteral(
                   " but didn’t confirm it belongs to you, so we can’t open an "
                   "account from it. Sign up with your email and a password — then "
                   "sign in here and connect ") +
               p + QStringLiteral(" in Settings ▸ Security.");
    if (code == u"no_email")
        return p +
               QStringLiteral(
                   " didn’t share a verified email address, and Varnu needs one to "
                   "identify your account. Verify an address with ") +
               p + QStringLiteral(" and try again, or use an email and password.");
    // Both codes stand for a trip the person ended, so they share one text that reports no error
    // and no change.
    if (isOneOf(code, {"cancelled", "access_denied"}))
        return QStringLiteral("You stopped the sign-in at ") + p +
               QStringLiteral(", so nothing changed. Try again whenever you like.");
    if (isOneOf(code, {"expired", "sso_expired"}))
        return QStringLiteral(
            "That sign-in sat too long on its way back and is no longer "
            "valid. Try it again.");
    if (code == u"state_mismatch")
        return QStringLiteral(
            "We couldn’t match that sign-in to this browser. Start it again "
            "from the window you’re using now.");
    if (code == u"rate_limited")
        return QStringLiteral(
            "Too many sign-in attempts from here in the last minute. Wait a "
            "moment and try again.");
    if (code == u"sso_nonce_mismatch")
        return p + QStringLiteral(
                       " answered a different sign-in than the one you started here, so "
                       "we didn’t take it. Start again in this window and finish it "
                       "here, without opening a second one.");
    if (code == u"already_used")
        return QStringLiteral(
                   "That sign-in had already been used, and each one is good for a "
                   "single trip. ") +
               again + QStringLiteral("” to start a new one.");
    // The address changes the grammar as well as the content: with one the text runs "the link we
    // emailed to" and the address, without one "the link we emailed you". That is why value_or
    // isn't enough here.
    if (code == u"email_not_verified")
        return QStringLiteral(
                   "Your Varnu account is waiting on one thing: the verification "
                   "link we emailed ") +
               (e ? QStringLiteral("to ") + *e : QStringLiteral("you")) +
               QStringLiteral(" hasn’t been opened yet. Open it, then press “Sign in with ") + p +
               QStringLiteral("” again.");
    // The address tells the person which mailbox to write from. Without one, as when
    // exchangeFailure calls this, the text says "the address on the account".
    if (code == u"account_locked")
        return QStringLiteral("This account is locked, so nothing signs in to it — not ") + p +
               QStringLiteral(", not a password. Email ") + kSupport + QStringLiteral(" from ") +
               e.value_or(QStringLiteral("the address on the account")) +
               QStringLiteral(" to have it unlocked.");
    if (code == u"sso_upstream_unavailable")
        return QStringLiteral("We couldn’t reach ") + p +
               QStringLiteral(
                   " to finish the sign-in, so nothing about your account changed. "
                   "Try again in a moment.");
    if (code == u"sso_exchange_rejected")
        return p +
               QStringLiteral(
                   " approved you and then refused to hand over your details, so "
                   "there’s nothing here to sign you in with. Try again, or use "
                   "another provider — if it keeps happening, write to ") +
               kSupport + QStringLiteral(".");
    if (code == u"sso_token_invalid")
        return QStringLiteral("The answer ") + p +
               QStringLiteral(
                   " sent back didn’t pass our checks, so we stopped rather than "
                   "trust it. Start the sign-in again — if it fails a second time, "
                   "write to ") +
               kSupport + QStringLiteral(".");
    if (code == u"sso_identity_incomplete")
        return p + QStringLiteral(
                       " didn’t send anything that identifies the account you signed in "
                       "with, so there’s nobody here to sign in as. Use another "
                       "provider, or an email and password.");
    if (code == u"sso_not_configured")
        return QStringLiteral("Signing in with ") + p +
               QStringLiteral(
                   " isn’t switched on for this Varnu server. Use another provider, "
                   "or an email and password.");
    // Reached for an invite stop, which readSignIn produces when the callback asks for an invite
    // but has no request value to continue with. The text therefore offers a new sign-in or a
    // password account, not a field for the code.
    if (isOneOf(code, {"invite_required", "invite_invalid"})) {
        // A known reason replaces the general opening: "expired" gives "That invite has expired."
        // and a space, followed by the shared remainder. Both openings must end in a space, since
        // the remainder starts without one.
        const QString leadIn = stop.reason
                                   ? inviteReason(*stop.reason) + QLatin1Char(' ')
                                   : QStringLiteral(
                                         "Varnu is invitation only, so a new account needs an "
                                         "invite code. ");
        return leadIn +
               QStringLiteral(
                   "This sign-in came back without the part that lets us finish it "
                   "here. ") +
               again +
               QStringLiteral(
                   "” to start a new one, or create your account with an email and "
                   "password.");
    }
    // The four codes differ in technical detail only, and the person's next step is the same for
    // each, so they share a text.
    if (isOneOf(code,
                {"pkce_required", "pkce_mismatch", "pkce_malformed", "pkce_method_unsupported"}))
        return QStringLiteral(
                   "Varnu couldn’t confirm that this app is the one that started "
                   "that sign-in, so it stopped instead of opening a session. ") +
               again + QStringLiteral("” to start a fresh one — if it happens twice, write to ") +
               kSupport + QStringLiteral(".");
    if (code == u"no_browser")
        return QStringLiteral("Varnu couldn’t open a browser window to sign you in with ") + p +
               QStringLiteral(". Try again, or use your email and password.");
    // The fallback for codes not matched above, among them "unreadable_callback" from SsoCallback.
    // It leaves the raw code out of the text.
    return QStringLiteral("We couldn’t finish signing you in with ") + p +
           QStringLiteral(". Try again, or use your email and password.");
}

// Words a failed exchange of the sign-in code for a session. Where a status has a fixed meaning
// here it overrides the code that came with the failure, so a 409 reads as "already_used" whatever
// failure.code says.
QString exchangeFailure(const AuthFailure& failure, const QString& provider) {
    // A failure that isn't an API error has no status or code to interpret, so its own description
    // is shown.
    if (!failure.apiError)
        return failure.description;
    QString code = failure.code;
    switch (failure.status) {
        // Status 0 is worded as an unreachable server. It returns directly, because sentence has
        // no code for that case.
        case 0:
            return QStringLiteral("Can't reach Varnu. Check your connection.");
        case 403:
            code = QStringLiteral("email_not_verified");
            break;
        case 409:
            code = QStringLiteral("already_used");
            break;
        case 423:
            code = QStringLiteral("account_locked");
            break;
        case 429:
            code = QStringLiteral("rate_limited");
            break;
        // Other statuses keep failure.code, so a 400 with "sso_token_invalid" still gets its
        // specific sentence and an unfamiliar code gets the general one.
        default:
            break;
    }
    // Email and reason are left empty, so the result uses the fallback wording: a 403 speaks of
    // the link "we emailed you".
    return sentence(SsoStop{code, {}, {}}, provider);
}

QString inviteFailure(const std::optional<QString>& reason, const std::optional<QString>& email) {
    const std::optional<QString> e = trimmedEmail(email);
    // The fuller advice names the address that needs a code, so it requires a non-blank one. A
    // mismatch without it falls through to the shorter mismatch text of inviteReason.
    if (reason == QStringLiteral("email_mismatch") && e)
        return QStringLiteral(
                   "That invite was issued to a different address. Sign in again "
                   "with the one it was sent to, or ask whoever invited you for a "
                   "code for ") +
               *e + QStringLiteral(".");
    // Has to come before the last line, which dereferences reason. A missing reason reads the same
    // as an unknown one.
    if (!reason)
        return QStringLiteral("That invite code isn't valid.");
    return inviteReason(*reason);
}

// Words the result code of a link trip, success included. Several codes match those in sentence
// but need their own text, because here the person is connecting a provider to an account and must
// learn whether that happened.
SsoSay linkResult(const QString& code, const QString& p) {
    // Wraps a text that has no page to open. The "session_expired" branch is the one that builds
    // its SsoSay directly, because it carries an action.
    auto say = [](QString text) { return SsoSay{std::move(text), std::nullopt}; };
    if (code == u"ok")
        return say(p + QStringLiteral(" is connected. You can sign in to Varnu with it from now "
                                      "on."));
    if (code == u"already_linked_elsewhere")
        return say(QStringLiteral("That ") + p +
                   QStringLiteral(" account is already connected to a different Varnu account, "
                                  "and one ") +
                   p +
                   QStringLiteral(" login can only open one of them. Disconnect it there first, "
                                  "or connect a different ") +
                   p + QStringLiteral(" account."));
    if (code == u"provider_in_use")
        return say(QStringLiteral("You already have a ") + p +
                   QStringLiteral(" account connected. Varnu keeps one per provider, so "
                                  "disconnect the one in the list before connecting another."));
    if (code == u"account_locked")
        return say(QStringLiteral("This account is locked, so nothing can be connected to it "
                                  "while it stays that way. Email ") +
                   kSupport + QStringLiteral(" to have it unlocked."));
    // The browser has its own session, separate from the one in this app, and the link trip
    // depends on it. The text names the host and the action opens the sign-in page there, after
    // which Connect can be pressed again.
    if (code == u"session_expired")
        return SsoSay{
            QStringLiteral("Varnu connects ") + p +
                QStringLiteral(" through your browser, and your browser isn’t signed "
                               "in to Varnu — so there was no account to connect it "
                               "to. Sign in at ") +
                webHost() + QStringLiteral(" in the browser, then press Connect again."),
            SsoAction{QStringLiteral("Open ") + webHost(), pageOf(QStringLiteral("signin"))}};
    if (code == u"sso_upstream_unavailable")
        return say(QStringLiteral("Varnu couldn’t reach ") + p +
                   QStringLiteral(" to finish, so nothing about your account changed. Try "
                                  "again in a moment."));
    // sentence words these three codes separately. For linking they come down to one outcome, an
    // unusable answer and nothing connected, so they are merged.
    if (isOneOf(code, {"sso_exchange_rejected", "sso_token_invalid", "sso_identity_incomplete"}))
        return say(p +
                   QStringLiteral(" approved you and then sent back something Varnu couldn’t "
                                  "use, so nothing was connected. Try again — if it happens "
                                  "twice, write to ") +
                   kSupport + QStringLiteral("."));
    if (code == u"sso_not_configured")
        return say(QStringLiteral("Connecting ") + p +
                   QStringLiteral(" isn’t switched on for this Varnu server any more. Nothing "
                                  "changed."));
    if (isOneOf(code, {"cancelled", "access_denied"}))
        return say(QStringLiteral("You stopped at ") + p +
                   QStringLiteral(", so nothing was connected."));
    if (isOneOf(code, {"expired", "sso_expired"}))
        return say(QStringLiteral("That trip to ") + p +
                   QStringLiteral(" sat too long on the way back and is no longer valid. Press "
                                  "Connect again."));
    // Also merged here, while sentence tells them apart: in both cases the remedy is to press
    // Connect again and finish in the window that opens.
    if (isOneOf(code, {"state_mismatch", "sso_nonce_mismatch"}))
        return say(p + QStringLiteral(" answered a different request than the one this window "
                                      "started, so Varnu didn’t take it. Press Connect again and "
                                      "finish it in the window that opens."));
    if (code == u"rate_limited")
        return say(
            QStringLiteral("Too many attempts in the last minute. Wait a moment and press "
                           "Connect again."));
    if (isOneOf(code,
                {"pkce_required", "pkce_mismatch", "pkce_malformed", "pkce_method_unsupported"}))
        return say(QStringLiteral("Varnu couldn’t confirm that this app started that request, "
                                  "so it stopped instead of connecting anything. Press Connect "
                                  "to start a fresh one — if it happens twice, write to ") +
                   kSupport + QStringLiteral("."));
    if (code == u"no_browser")
        return say(QStringLiteral("Varnu couldn’t open a browser window to reach ") + p +
                   QStringLiteral(". Nothing changed. Try again."));
    // Catches codes without a branch above, including "unreadable_callback" from readLink. It
    // admits that the cause is unknown instead of guessing one.
    return say(QStringLiteral("Varnu couldn’t finish connecting ") + p +
               QStringLiteral(", and can’t say why. Nothing about your account changed. Try "
                              "again — if it happens twice, write to ") +
               kSupport + QStringLiteral("."));
}

// Words a refused disconnect. Unlike the functions above it goes by status alone and doesn't look
// at failure.code, so a new server code under a known status keeps the text of that status.
SsoSay unlinkFailure(const AuthFailure& failure, const QString& p,
                     const std::optional<QString>& email) {
    if (!failure.apiError)
        return {failure.description, std::nullopt};
    switch (failure.status) {
        case 0:
            return {QStringLiteral("Can’t reach Varnu. Check your connection, then try again."),
                    std::nullopt};
        // Points to Refresh because the list on screen may no longer match what the account is
        // connected to.
        case 404:
            return {QStringLiteral("Varnu doesn’t recognise ") + p +
                        QStringLiteral(" as a sign-in provider. Press Refresh to see what this "
                                       "account is actually connected to."),
                    std::nullopt};
        // The account would be left without a way in, so the text leads to setting a password
        // first and the action opens the matching page. The address is added when given, and
        // otherwise the phrase is dropped without a gap.
        case 409:
            return {QStringLiteral("That’s your only way into this account, so disconnecting it "
                                   "would lock you out for good. Set a password first: open ") +
                        webHost() +
                        QStringLiteral(" in a browser where you’re signed out and use “Forgot "
                                       "password”") +
                        (email ? QStringLiteral(" for ") + *email : QString()) +
                        QStringLiteral(". Then come back and disconnect ") + p +
                        QStringLiteral("."),
                    SsoAction{QStringLiteral("Open ") + webHost(),
                              pageOf(QStringLiteral("forgot-password"))}};
        case 429:
            return {QStringLiteral("Too many changes in the last minute.") +
                        (failure.retryAfter
                             ? QStringLiteral(" Try again in ") +
                                   QString::number(*failure.retryAfter) + QStringLiteral("s.")
                             : QStringLiteral(" Try again in a minute.")),
                    std::nullopt};
        default:
            // A status without a text of its own shows the failure's displayText, whereas failures
            // outside the API use description.
            return {failure.displayText, std::nullopt};
    }
}

}  // namespace varnu::SsoCopy
