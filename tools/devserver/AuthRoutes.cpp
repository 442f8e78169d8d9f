// Sign-in, refresh, sign-out and single sign-on of the development control plane.
#include <QJsonObject>

#include "devserver/DemoState.h"
#include "devserver/Routes.h"
#include "devserver/SignInArea.h"

namespace varnu::dev {

namespace {

// Why a user may not sign in, as the control plane answers it.
std::optional<Response> refusalFor(const DemoUser& user) {
    // The lock is tested before the address, so a user who is both locked and unverified is told
    // 423, not 403.
    if (user.locked)
        return Response::error(423, "account_locked", "This account is locked.");
    // This refusal also carries the address, which the plain error answer has no place for, so its
    // JSON is put together by hand.
    if (!user.emailVerified) {
        QJsonObject body{{"error", "email_not_verified"},
                         {"detail", "Verify your e-mail address first."},
                         {"email", user.email}};
        return Response::json(body, 403);
    }
    return std::nullopt;
}

}  // namespace

// The handlers hold `server` by reference and look the state up on each request, so the server has
// to outlive its routes.
void registerAuthRoutes(DevServer& server) {
    server.route("POST", "auth/login", [&server](const Request& req) {
        const auto body = bodyAs<LoginRequest>(req);
        if (!body)
            return invalidBody();
        DemoState& state = demo(server);
        DemoUser* user = state.userByEmail(body->email);
        // An unknown address and a wrong password get the same 401, so the answer does not tell
        // which addresses have an account.
        if (!user || user->password != body->password)
            return Response::error(401, "invalid_credentials",
                                   "That e-mail and password don't match.");
        // Only a caller who knew the password gets here, so nobody else learns that the account is
        // locked or unverified.
        if (auto refused = refusalFor(*user))
            return *refused;
        return jsonOf(state.signIn(user->id));
    });

    server.route("POST", "auth/refresh", [&server](const Request& req) {
        const auto body = bodyAs<RefreshRequest>(req);
        if (!body)
            return invalidBody();
        // Both tokens are replaced on success, so the client must store the new pair: the refresh
        // token it just sent finds no session the next time.
        const auto fresh = demo(server).refresh(body->refreshToken);
        if (!fresh)
            return Response::error(401, "invalid_refresh", "The session has ended.");
        return jsonOf(*fresh);
    });

    server.route("POST", "auth/logout", [&server](const Request& req) {
        // Signing out succeeds even with an unreadable body or a token no session has, so a client
        // may repeat it.
        if (const auto body = bodyAs<LogoutRequest>(req))
            demo(server).endSession(body->refreshToken);
        return Response::empty(204);
    });

    server.route("GET", "auth/sso/providers", [&server](const Request&) {
        return jsonOf(SsoProvidersResponse{demo(server).ssoProviders, true});
    });

    server.route("POST", "auth/sso/exchange", [&server](const Request& req) {
        const auto body = bodyAs<SsoExchangeRequest>(req);
        if (!body)
            return invalidBody();
        DemoState& state = demo(server);
        const auto it = state.ssoCodes.find(body->code);
        if (it == state.ssoCodes.end())
            return Response::error(400, "invalid_code", "The sign-in code is unknown or used.");
        // The grant is copied because the erase ends the life of what `it` points to. The code is
        // spent before the verifier is checked, so a failed check uses it up as well.
        const DemoState::SsoGrant grant = it->second;
        state.ssoCodes.erase(it);
        if (!grant.codeChallenge.isEmpty() &&
            !DemoState::verifierMatches(body->codeVerifier, grant.codeChallenge))
            return Response::error(400, "invalid_code", "The code verifier does not match.");
        return jsonOf(state.signIn(grant.userId));
    });

    server.route("POST", "auth/sso/complete", [&server](const Request& req) {
        const auto body = bodyAs<SsoCompleteRequest>(req);
        if (!body)
            return invalidBody();
        DemoState& state = demo(server);
        const auto pending = state.ssoPending.find(body->requestId);
        if (pending == state.ssoPending.end())
            return Response::error(404, "not_found", "The sign-in request is unknown.");
        // The refusals from here to the verifier check leave the pending request in place, so the
        // person can correct the invite code and send the same request id again.
        const auto invite = state.betaInvites.find(body->inviteCode);
        if (invite == state.betaInvites.end() || !invite->second.valid) {
            QJsonObject refusal{{"error", "invite_invalid"},
                                {"detail", "That invite code doesn't work."}};
            // A code that is known but no longer valid may say why; an unknown code gets the same
            // error without a reason.
            if (invite != state.betaInvites.end() && invite->second.reason)
                refusal.insert("reason", *invite->second.reason);
            return Response::json(refusal, 400);
        }
        if (!pending->second.codeChallenge.isEmpty() &&
            !DemoState::verifierMatches(body->codeVerifier, pending->second.codeChallenge))
            return Response::error(400, "invalid_code", "The code verifier does not match.");
        // Copied before the erase, since the address and the verified flag are still needed below.
        // From here on the request id cannot be used again.
        const DemoState::SsoPending who = pending->second;
        state.ssoPending.erase(pending);
        DemoUser* user = state.userByEmail(who.email);
        if (!user) {
            DemoUser created;
            created.id = DemoState::newToken("u_");
            created.email = who.email;
            created.emailVerified = who.verified;
            created.profileComplete = false;
            state.users.push_back(created);
            // The pointer is taken from the list after the insert: `created` is a local copy, and
            // changes to it would not reach the stored user.
            user = &state.users.back();
        }
        // No session is opened for an unverified address. The answer names where the mail went,
        // and the client has no tokens until a later sign-in.
        if (!user->emailVerified) {
            SignInArea::mailVerification(server, user->email);
            return jsonOf(
                SsoCompletePending{QStringLiteral("email_verification_sent"), user->email});
        }
        return jsonOf(state.signIn(user->id));
    });
}

}  // namespace varnu::dev
