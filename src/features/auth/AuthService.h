#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <exception>
#include <optional>

#include "features/auth/AuthCopy.h"

namespace varnu {

// A failed call as the signed-out screens see it. The service turns every failure of the
// control-plane client into this, so the screens' wording depends on nothing else.
class AuthRejected : public std::exception {
public:
    explicit AuthRejected(AuthFailure failure) : failure(std::move(failure)) {}
    const char* what() const noexcept override { return "auth call failed"; }
    AuthFailure failure;
};

// The answer of the live invite-code check.
struct InviteCheckAnswer {
    bool valid = false;
    std::optional<QString> reason;
    std::optional<QString> email;
    bool operator==(const InviteCheckAnswer&) const = default;
};

// The calls the signed-out screens make. Production forwards to the control-plane client,
// the guest client and the app model; tests script the answers. Every call throws
// AuthRejected on failure. The service outlives the screens that use it.
class AuthService {
public:
    virtual ~AuthService() = default;

    // Password sign-in; on success the client holds the new session.
    virtual QCoro::Task<> logIn(QString email, QString password) = 0;
    // Loads the signed-in user; never throws (the app model reads its own outcome).
    virtual QCoro::Task<> reload() = 0;

    virtual QCoro::Task<> resendVerification(QString email) = 0;
    virtual QCoro::Task<> requestPasswordReset(QString email) = 0;
    virtual QCoro::Task<> confirmPasswordReset(QString token, QString newPassword) = 0;

    virtual QCoro::Task<InviteCheckAnswer> checkBetaInvite(QString code) = 0;
    virtual QCoro::Task<> signUp(QString email, QString password,
                                 std::optional<QString> displayName,
                                 std::optional<QString> inviteCode) = 0;
};

// What a caught exception says to the person: AuthRejected as it is, anything else by
// its own description.
AuthFailure authFailureFrom(std::exception_ptr error);

}  // namespace varnu
