#pragma once

#include <QString>
#include <optional>

namespace varnu {

// Where the app stands with the session.
struct AppPhase {
    enum class Kind {
        SignedOut,  // no usable session: the sign-in screens
        Launching,  // at creation, until the stored session has been looked at
        Ready,      // the control plane answered the last load (or refused it, not for the network)
        Reconnecting,  // the control plane cannot be reached; the data shown is the last loaded
    };
    Kind kind = Kind::Launching;
    std::optional<QString> message;  // SignedOut only: a note for the sign-in screen

    static AppPhase signedOut(std::optional<QString> message = std::nullopt) {
        return {Kind::SignedOut, std::move(message)};
    }
    static AppPhase launching() { return {Kind::Launching, std::nullopt}; }
    static AppPhase ready() { return {Kind::Ready, std::nullopt}; }
    static AppPhase reconnecting() { return {Kind::Reconnecting, std::nullopt}; }

    bool is(Kind k) const { return kind == k; }
    bool operator==(const AppPhase&) const = default;
};

}  // namespace varnu
