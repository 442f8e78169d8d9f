#pragma once

#include <QString>
#include <optional>

#include "wire/APIError.h"

namespace varnu {

// The one failure of every hosts action: what the action frame hands back in place of an
// answer. `text` is the sentence a person reads; `serverDetail` the control plane's own
// explanation when it adds something to that sentence.
struct HostsFailure {
    enum class Kind { api, other, notReady, timedOut };

    Kind kind = Kind::other;
    std::optional<APIError> error;  // api only
    QString description;            // other only

    static HostsFailure api(APIError error) { return {Kind::api, std::move(error), {}}; }
    static HostsFailure other(QString description) {
        return {Kind::other, std::nullopt, std::move(description)};
    }
    static HostsFailure notReady() { return {Kind::notReady, std::nullopt, {}}; }
    static HostsFailure timedOut() { return {Kind::timedOut, std::nullopt, {}}; }

    // An HTTP 401: the session layer deals with it, so actions stay silent.
    bool isUnauthorised() const { return kind == Kind::api && error->status == 401; }
    // The control plane's error code, empty unless an HTTP failure carried one.
    QString code() const { return kind == Kind::api ? error->code : QString(); }

    QString text() const;
    std::optional<QString> serverDetail() const;

    // A failed coding-agent scan: the agent-specific codes in words, else `text`.
    QString cliText() const;
    // A failed close of an orphan session: the server's hint, an offline agent or a session
    // already gone in words, else `text`.
    QString orphanCloseText() const;
};

}  // namespace varnu
