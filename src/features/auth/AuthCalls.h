#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <functional>

#include "features/auth/AuthService.h"

namespace varnu {

class APIClient;

// The control-plane calls the signed-out screens make as the person, and nothing else:
// signing in and out, single sign-on's exchange and links, the first organisation, the
// profile, invitations and switching organisation. `live` wraps the app's client; tests play
// the control plane. Failures are thrown (APIError, or anything else).
struct AuthCalls {
    std::function<QCoro::Task<>(QString email, QString password)> logIn;
    std::function<QCoro::Task<>()> logOut;
    std::function<QCoro::Task<SsoProvidersResponse>()> ssoProviders;
    std::function<QCoro::Task<SsoLinks>()> ssoLinks;
    std::function<QCoro::Task<>(QString code, QString verifier)> exchangeSso;
    std::function<QCoro::Task<SsoCompleted>(QString request, QString inviteCode, QString verifier)>
        completeSso;
    std::function<QCoro::Task<CreatedAccount>(QString name)> createAccount;
    std::function<QCoro::Task<>(CompleteProfileRequest request)> completeProfile;
    std::function<QCoro::Task<AcceptInvitationResponse>(QString token)> acceptInvitation;
    std::function<QCoro::Task<>(QString accountId)> switchAccount;

    // The calls over the app's client, which must outlive them.
    static AuthCalls live(APIClient& api);
};

}  // namespace varnu
