#pragma once

#include <QString>
#include <optional>

#include "features/auth/SsoInviteHandoff.h"

namespace varnu {

// A single sign-on that ended without a session: a server error code from the callback, or
// one of the client's own ("no_browser", "unreadable_callback", "invite_required").
struct SsoStop {
    QString code;
    std::optional<QString> email;
    std::optional<QString> reason;
    bool operator==(const SsoStop&) const = default;
};

// The answer of a sign-in trip.
struct SsoAttempt {
    enum class Kind { code, stop, needsInvite, cancelled };
    Kind kind = Kind::cancelled;
    QString code;              // code only
    QString verifier;          // code only: the verifier of the trip
    SsoStop stop;              // stop only
    SsoInviteHandoff handoff;  // needsInvite only
    bool operator==(const SsoAttempt&) const = default;

    static SsoAttempt withCode(QString code, QString verifier);
    static SsoAttempt stopped(SsoStop stop);
    static SsoAttempt invite(SsoInviteHandoff handoff);
    static SsoAttempt cancelledTrip() { return {}; }
};

// The answer of a link trip: a result code, or the person gave up.
struct SsoLinkAttempt {
    bool cancelled = false;
    QString result;
    bool operator==(const SsoLinkAttempt&) const = default;
};

// Readers of the URL the browser was sent back to. Only the query is read (the first item
// of a name counts, trimmed; blank counts as absent); scheme, host and path never matter.
class SsoCallback {
public:
    static SsoAttempt readSignIn(const QString& url, const QString& verifier);
    static QString readLink(const QString& url);
};

}  // namespace varnu
