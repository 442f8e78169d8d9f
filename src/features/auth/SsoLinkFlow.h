#pragma once

#include <qcoro/qcorotask.h>
#include <optional>

#include "features/auth/SsoCopy.h"
#include "wire/WireAuth.h"

namespace varnu {

class AuthService;

// Connecting a provider to the signed-in account: the browser trip, then the sentence that
// tells the person how it went. A trip that reports success is believed only once the list
// of linked providers holds the provider. Nothing to say when the person gave up.
class SsoLinkFlow {
public:
    static QCoro::Task<std::optional<SsoSay>> connect(AuthService& service, SsoProvider provider);
};

}  // namespace varnu
