// The calls that need nobody signed in.
#include <QJsonObject>

#include "devserver/DemoState.h"
#include "devserver/Routes.h"
#include "devserver/SignInArea.h"

namespace varnu::dev {

void registerGuestRoutes(DevServer& server) {
    server.route("POST", "auth/signup", [&server](const Request& req) {
        const auto body = bodyAs<SignupRequest>(req);
        if (!body || !SignInArea::looksLikeEmail(body->email) || body->password.size() < 8)
            return invalidBody();
        DemoState& state = demo(server);
        // The code is looked up only when one was sent, as reading an absent optional is
        // undefined. end() stands for both "none sent" and "unknown", and the tests below tell
        // them apart, in that order.
        const auto invite =
            body->inviteCode ? state.betaInvites.find(*body->inviteCode) : state.betaInvites.end();
        if (!body->inviteCode)
            return Response::error(400, "invite_required", "An invite code is needed to sign up.");
        if (invite == state.betaInvites.end() || !invite->second.valid)
            return Response::error(400, "invite_invalid", "That invite code doesn't work.");
        // Comes after the invite tests, so a caller without a valid code does not learn whether
        // the address has an account.
        if (state.userByEmail(body->email))
            return Response::error(409, "email_taken", "That e-mail already has an account.");
        DemoUser user;
        user.id = DemoState::newToken("u_");
        user.email = body->email;
        user.password = body->password;
        user.displayName = body->displayName;
        user.emailVerified = false;
        user.profileComplete = false;
        // Copied rather than moved, because user.email is read again on the next line.
        state.users.push_back(user);
        SignInArea::mailVerification(server, user.email);
        return Response::json(QJsonObject{{"ok", true}}, 201);
    });

    server.route("POST", "auth/resend-verification", [&server](const Request& req) {
        const auto body = bodyAs<ResendVerificationRequest>(req);
        if (!body)
            return invalidBody();
        // The address is not looked up here, and the answer is the same for any address.
        SignInArea::mailVerification(server, body->email);
        return Response::json(QJsonObject{{"ok", true}});
    });

    server.route("POST", "auth/password-reset/request", [&server](const Request& req) {
        const auto body = bodyAs<PasswordResetRequest>(req);
        if (!body || !SignInArea::looksLikeEmail(body->email))
            return invalidBody();
        DemoState& state = demo(server);
        // The same answer whether or not the address has an account.
        if (state.userByEmail(body->email)) {
            const QString token = DemoState::newToken("reset-");
            // Keyed by token, since the confirm call brings only the token and finds the address
            // through it.
            state.passwordResetTokens[token] = body->email;
            state.sentEmails.push_back("reset:" + body->email);
            SignInArea::mailReset(server, body->email, token);
        }
        return Response::empty(204);
    });

    server.route("POST", "auth/password-reset/confirm", [&server](const Request& req) {
        const QJsonObject body = req.object();
        const QJsonValue token = body.value("token"), password = body.value("newPassword");
        // Tests the types by hand, so that a missing field or a number gets the same 400 instead
        // of turning into an empty string.
        if (!token.isString() || !password.isString())
            return invalidBody();
        DemoState& state = demo(server);
        const auto it = state.passwordResetTokens.find(token.toString());
        if (it == state.passwordResetTokens.end())
            return Response::error(400, "invalid_or_expired_token",
                                   "The reset link is no longer valid.");
        // Checked before the token is erased, so a password that is too short leaves the link
        // usable for another try.
        if (password.toString().size() < 8)
            return Response::error(400, "invalid_body", "Use at least 8 characters.");
        // The account may be gone by now; the token is then still used up and the answer is still
        // ok. The address is read through the iterator, so this has to come before the erase.
        if (DemoUser* user = state.userByEmail(it->second))
            user->password = password.toString();
        state.passwordResetTokens.erase(it);
        return Response::json(QJsonObject{{"ok", true}});
    });

    server.route("GET", "invitations/{token}", [&server](const Request& req) {
        DemoState& state = demo(server);
        const auto it = state.invitations.find(req.param("token"));
        if (it == state.invitations.end())
            return Response::error(404, "not_found", "No such invitation.");
        return Response::json(QJsonObject{{"invitation", it->second.toJson()}});
    });

    server.route("GET", "beta-invites/{code}", [&server](const Request& req) {
        DemoState& state = demo(server);
        const auto it = state.betaInvites.find(req.param("code"));
        // An unknown code is answered with the same kind of record as a known one, carrying
        // "not_found", whereas an unknown invitation above gets a 404.
        if (it == state.betaInvites.end())
            return jsonOf(
                BetaInviteCheckResponse{false, QStringLiteral("not_found"), std::nullopt});
        return jsonOf(it->second);
    });

    // Read at each call, so a status changed in the demo state shows at the next request.
    server.route("GET", "public/status",
                 [&server](const Request&) { return jsonOf(demo(server).publicStatus); });
}

}  // namespace varnu::dev
