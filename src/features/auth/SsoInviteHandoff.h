#pragma once

#include <QString>
#include <optional>

namespace varnu {

// A single sign-on that the control plane parked until an invite code is given: what the
// invite step needs to finish it.
struct SsoInviteHandoff {
    QString request;   // the pending sign-in request
    QString verifier;  // the PKCE verifier of that attempt
    std::optional<QString> email;
    std::optional<QString> reason;
    bool operator==(const SsoInviteHandoff&) const = default;
};

}  // namespace varnu
