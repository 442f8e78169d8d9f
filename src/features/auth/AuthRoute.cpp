/*
 * Maps a preview value to a ready-made route, so a signed-out screen can be opened without going
 * through the steps before it. An unset or unknown value gives no route.
 */
#include "features/auth/AuthRoute.h"

#include <QtGlobal>

namespace varnu {

std::optional<AuthRoute> AuthPreview::routeFor(const std::optional<QString>& value) {
    if (!value)
        return std::nullopt;
    const SsoProvider google{QStringLiteral("google"), QStringLiteral("Google")};
    SsoInviteHandoff handoff{QStringLiteral("req-preview"), QStringLiteral("v-preview"),
                             std::nullopt, std::nullopt};
    if (*value == QLatin1String("sign-up"))
        return AuthRoute::signUp();
    if (*value == QLatin1String("password-reset"))
        return AuthRoute::passwordReset();
    if (*value == QLatin1String("sso-invite"))
        return AuthRoute::ssoInvite(handoff, google);
    if (*value == QLatin1String("sso-invite-refused")) {
        // The fields must be set before the call, because ssoInvite takes the handoff by value.
        // The plain "sso-invite" case passes the same sample without this email and reason.
        handoff.email = QStringLiteral("preview@example.com");
        handoff.reason = QStringLiteral("expired");
        return AuthRoute::ssoInvite(handoff, google);
    }
    return std::nullopt;
}

const std::optional<AuthRoute>& AuthPreview::route() {
    // The lambda runs once, on the first call, so later changes to the environment have no effect
    // in this process.
    static const std::optional<AuthRoute> route = [] {
        if (!qEnvironmentVariableIsSet(kVariable))
            return routeFor(std::nullopt);
        return routeFor(qEnvironmentVariable(kVariable));
    }();
    return route;
}

}  // namespace varnu
