#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <exception>
#include <optional>

#include "features/auth/AuthCopy.h"
#include "features/auth/SsoCallback.h"
#include "state/AppPhase.h"
#include "wire/WireAuth.h"
#include "wire/WireMe.h"
#include "wire/WireSsoLinks.h"
#include "wire/WireTeam.h"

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

// How a parked single sign-on ended once its invite code was taken.
struct SsoCompleted {
    bool verificationSent = false;  // false: signed in
    std::optional<QString> email;   // where the verification e-mail went, when named
    bool operator==(const SsoCompleted&) const = default;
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

    // Single sign-on. The providers the control plane offers (none when it has no single
    // sign-on at all).
    virtual QCoro::Task<std::vector<SsoProvider>> ssoProviders() = 0;
    // The browser trip for a sign-in; never throws. cancelSso ends a waiting trip.
    virtual QCoro::Task<SsoAttempt> ssoAuthorize(QString providerId) = 0;
    virtual void cancelSso() = 0;
    // The browser trip that links a provider to the signed-in account; never throws.
    virtual QCoro::Task<SsoLinkAttempt> ssoLinkTrip(QString providerId) = 0;
    // The providers linked to the signed-in account.
    virtual QCoro::Task<SsoLinks> ssoLinks() = 0;
    // Trades the callback's code for a session, which the client then holds.
    virtual QCoro::Task<> exchangeSso(QString code, QString verifier) = 0;
    // Finishes a sign-in the control plane parked until an invite code is given.
    virtual QCoro::Task<SsoCompleted> completeSso(QString request, QString inviteCode,
                                                  QString verifier) = 0;

    // The first-run gates, signed in: each saves, then reloads and reads what the reload
    // left (its failure text, absent or empty when clean, and the user).
    virtual QCoro::Task<> createAccount(QString name) = 0;
    virtual QCoro::Task<> completeProfile(CompleteProfileRequest request) = 0;
    virtual std::optional<QString> loadError() const = 0;
    virtual std::optional<MeResponse> me() const = 0;
    // Ends the session; never throws. The app returns to the signed-out window by itself.
    virtual QCoro::Task<> logOut() = 0;
    virtual AppPhase::Kind phase() const = 0;

    // Invitations: the preview needs no session; accepting answers the joined organisation's
    // id when the control plane names it.
    virtual QCoro::Task<InvitationPreview> invitationPreview(QString token) = 0;
    virtual QCoro::Task<std::optional<QString>> acceptInvitation(QString token) = 0;
    virtual QCoro::Task<> switchAccount(QString accountId) = 0;
};

// What a caught exception says to the person: AuthRejected as it is, anything else by
// its own description.
AuthFailure authFailureFrom(std::exception_ptr error);

}  // namespace varnu
