#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace varnu {

// What the signed-out screens read of a failed call. `apiError` is false for failures that
// are not control-plane errors; those show `description`. Built from an APIError (or any
// other exception) where the call is caught, so the wording tables below stay plain data.
struct AuthFailure {
    bool apiError = true;
    std::int64_t status = 0;
    QString code;
    std::optional<std::int64_t> retryAfter;
    QString displayText;
    QString description;
    std::optional<QString> bodyReason;  // the error body's `reason`, when it has one
    std::optional<QString> bodyEmail;   // the error body's `email`, when it has one
    std::optional<QString> bodyAccountName;
    std::optional<QString> bodyStatus;

    bool operator==(const AuthFailure&) const = default;
};

namespace AuthCopy {

QString cantReach();
// "Too many attempts — try again in <n>s." (60 when the answer named no wait).
QString tooManyAttempts(std::optional<std::int64_t> retryAfter);

// Password sign-in: either a failure text, or the "not verified yet" state with no text.
struct SignInFailure {
    std::optional<QString> error;
    bool unverified = false;
    bool operator==(const SignInFailure&) const = default;
};
SignInFailure signIn(const AuthFailure& failure);
QString resendVerification(const AuthFailure& failure);

QString resetRequest(const AuthFailure& failure);
QString resetConfirm(const AuthFailure& failure);
// The note the reset screen leaves for the sign-in screen after a successful change.
QString resetDoneNote();

// Invite-code reasons ("used", "revoked", ...) to one sentence; anything else is "not valid".
QString inviteReason(const std::optional<QString>& reason);
// The live invite check failed (not refused): the hint text; sign-up stays possible.
QString inviteCheckFailure(const AuthFailure& failure);

struct SignUpFailure {
    QString error;
    // Set when the refusal also tells the invite field (the invite is tied to another address).
    std::optional<QString> inviteInvalid;
    bool operator==(const SignUpFailure&) const = default;
};
SignUpFailure signUp(const AuthFailure& failure);

// A first-run save that failed (profile, first organisation): `refused` is the screen's
// own sentence for a 400. Nothing for a 401, which signs the person out instead.
std::optional<QString> firstRunSave(const AuthFailure& failure, const QString& refused);

}  // namespace AuthCopy
}  // namespace varnu
