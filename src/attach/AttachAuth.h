#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <optional>

namespace varnu {

// The credentials a live session attaches with.
class AttachAuth {
public:
    virtual ~AttachAuth() = default;
    // Refreshes the access token when it expires within 60 s; never throws.
    virtual QCoro::Task<> refreshIfNeeded() = 0;
    // Refreshes the access token now, whatever its expiry (the server just refused it);
    // never throws.
    virtual QCoro::Task<> forceRefresh() = 0;
    // Nothing when signed out.
    virtual std::optional<QString> currentAccessToken() const = 0;
};

}  // namespace varnu
