#pragma once

#include <QString>
#include <optional>

#include "features/auth/SsoInviteHandoff.h"
#include "wire/WireAuth.h"

namespace varnu {

// The screen the signed-out window shows.
struct AuthRoute {
    enum class Kind { signIn, signUp, passwordReset, ssoInvite };
    Kind kind = Kind::signIn;
    std::optional<QString> token;             // passwordReset: a reset token to start with
    std::optional<SsoInviteHandoff> handoff;  // ssoInvite
    std::optional<SsoProvider> provider;      // ssoInvite

    static AuthRoute signIn() { return {}; }
    static AuthRoute signUp() { return {Kind::signUp, {}, {}, {}}; }
    static AuthRoute passwordReset(std::optional<QString> token = std::nullopt) {
        return {Kind::passwordReset, std::move(token), {}, {}};
    }
    static AuthRoute ssoInvite(SsoInviteHandoff handoff, SsoProvider provider) {
        return {Kind::ssoInvite, {}, std::move(handoff), std::move(provider)};
    }
    bool operator==(const AuthRoute&) const = default;
};

// Opens the signed-out window on another screen than sign-in, with fixed sample data, when
// the process starts with VARNU_PREVIEW set to one of its values.
struct AuthPreview {
    static constexpr const char* kVariable = "VARNU_PREVIEW";
    // The route for a value of the variable (exact, case-sensitive), nullopt for any other.
    static std::optional<AuthRoute> routeFor(const std::optional<QString>& value);
    // Read from the environment once per process, the first time it is asked for.
    static const std::optional<AuthRoute>& route();
};

}  // namespace varnu
