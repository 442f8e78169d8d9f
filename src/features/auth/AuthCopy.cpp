/*
 * Turns a failed call, already reduced to an AuthFailure, into the sentence a signed-out or
 * first-run screen shows. The functions keep no state, and each screen has its own table because
 * the same status or code needs different wording there. Most tables test `apiError` first and
 * fall back on `description`, since the other fields mean something only for a control-plane
 * error. Some tables then choose by `status` and others by `code`, with status 0 standing for a
 * server that could not be reached.
 */
#include "features/auth/AuthCopy.h"

namespace varnu::AuthCopy {

QString cantReach() {
    return QStringLiteral("Can't reach Varnu. Check your connection.");
}

// Only an absent wait becomes 60; a given one is printed as it is, so 12 reads "try again in 12s."
// and 0 reads "0s".
QString tooManyAttempts(std::optional<std::int64_t> retryAfter) {
    return QStringLiteral("Too many attempts — try again in %1s.")
        .arg(QString::number(retryAfter.value_or(60)));
}

SignInFailure signIn(const AuthFailure& f) {
    if (!f.apiError)
        return {f.description, false};
    switch (f.status) {
        case 0:
            return {cantReach(), false};
        case 401:
            return {QStringLiteral("Wrong email or password."), false};
        case 403:
            // The one case with no text: the caller must read `unverified`, because an empty
            // `error` here does not mean that sign-in worked. Any other 403 shows the text that
            // came with the failure.
            if (f.code == QLatin1String("email_not_verified"))
                return {std::nullopt, true};
            return {f.displayText, false};
        case 423:
            return {QStringLiteral("This account is locked. Try again later, or contact support."),
                    false};
        case 429:
            return {tooManyAttempts(f.retryAfter), false};
        default:
            return {f.displayText, false};
    }
}

QString resendVerification(const AuthFailure& f) {
    if (!f.apiError)
        return f.description;
    if (f.status == 0)
        return cantReach();
    if (f.status == 429)
        return tooManyAttempts(f.retryAfter);
    return f.displayText;
}

QString resetRequest(const AuthFailure& f) {
    if (!f.apiError)
        return f.description;
    // The rate limit is recognised by its code here, not by status 429 as in resendVerification. A
    // 429 with another code ends at `displayText`.
    if (f.code == QLatin1String("rate_limited"))
        return tooManyAttempts(f.retryAfter);
    if (f.code == QLatin1String("invalid_body"))
        return QStringLiteral("That doesn't look like an email address.");
    if (f.status == 0)
        return cantReach();
    return f.displayText;
}

QString resetDoneNote() {
    return QStringLiteral("Password updated — sign in with your new one.");
}

QString resetConfirm(const AuthFailure& f) {
    if (!f.apiError)
        return f.description;
    if (f.code == QLatin1String("invalid_or_expired_token"))
        return QStringLiteral("This reset link is no longer valid. Request a new one.");
    if (f.code == QLatin1String("rate_limited"))
        return tooManyAttempts(f.retryAfter);
    if (f.code == QLatin1String("invalid_body"))
        return QStringLiteral("Check the link and the password, then try again.");
    if (f.status == 0)
        return cantReach();
    // Unknown codes get a fixed sentence that points to a new link, where resetRequest would show
    // `displayText`.
    return QStringLiteral("Reset failed. Try requesting a new link.");
}

QString inviteReason(const std::optional<QString>& reason) {
    // An absent reason becomes an empty string, matches none of the known reasons and so gets the
    // general sentence at the end.
    const QString r = reason.value_or(QString());
    if (r == QLatin1String("used"))
        return QStringLiteral("That invite has already been used.");
    if (r == QLatin1String("revoked"))
        return QStringLiteral("That invite was revoked.");
    if (r == QLatin1String("expired"))
        return QStringLiteral("That invite has expired.");
    if (r == QLatin1String("email_mismatch"))
        return QStringLiteral("This invite is tied to a different email address.");
    return QStringLiteral("That invite code isn't valid.");
}

QString inviteCheckFailure(const AuthFailure& f) {
    // Everything except a rate limit, including failures that are not API errors, shares the hint
    // below. `description` is never shown here, because a check that could not run says nothing
    // about the code itself.
    if (f.apiError && f.status == 429)
        return QStringLiteral("Too many checks — try again in %1s.")
            .arg(QString::number(f.retryAfter.value_or(60)));
    return QStringLiteral("Couldn't check that code right now. You can still try to sign up.");
}

SignUpFailure signUp(const AuthFailure& f) {
    if (!f.apiError)
        return {f.description, std::nullopt};
    if (f.code == QLatin1String("rate_limited"))
        return {tooManyAttempts(f.retryAfter), std::nullopt};
    if (f.code == QLatin1String("invite_required"))
        return {QStringLiteral("Varnu is invitation only. Enter your invite code to continue."),
                std::nullopt};
    if (f.code == QLatin1String("invite_invalid")) {
        const QString text = inviteReason(f.bodyReason);
        // This refusal concerns both the form and the invite field, so the same sentence goes to
        // both. With the reason "used", only `error` is filled and `inviteInvalid` stays empty. An
        // absent reason compares unequal, so no separate test is needed.
        if (f.bodyReason == QStringLiteral("email_mismatch"))
            return {text, text};
        return {text, std::nullopt};
    }
    if (f.code == QLatin1String("invalid_body"))
        return {QStringLiteral("Check the email and password and try again."), std::nullopt};
    if (f.status == 0)
        return {cantReach(), std::nullopt};
    return {QStringLiteral("Sign-up failed. Try a different email, or contact support."),
            std::nullopt};
}

// An empty result means there is no sentence to show, not that the save worked. `refused` is used
// for a 400 only, so each first-run screen can word its own rejection.
std::optional<QString> firstRunSave(const AuthFailure& failure, const QString& refused) {
    if (!failure.apiError)
        return failure.description;
    switch (failure.status) {
        case 0:
            return QStringLiteral("Can't reach Varnu. Check your connection and try again.");
        case 400:
            return refused;
        case 401:
            return std::nullopt;
        case 429:
            return tooManyAttempts(failure.retryAfter);
        default:
            return failure.displayText;
    }
}

}  // namespace varnu::AuthCopy
