#pragma once

#include <QString>
#include <optional>

namespace varnu {

// What a live session does once its attach socket closed, decided from the close alone:
// no sockets, no clock. Backoff doubles from half a second up to ten, for six tries.
class ReconnectPolicy {
public:
    static constexpr int kMaxTries = 6;
    static constexpr int kFirstDelayMs = 500;
    static constexpr int kMaxDelayMs = 10000;

    struct Close {
        int numeric = 0;                       // the close code, 0 when none
        std::optional<QString> reason;         // the close reason, if any
        std::optional<QString> lastErrorCode;  // the first error frame of the connection
        std::optional<QString> lastErrorMessage;
        int attempt = 0;              // reconnects already made since the last attach
        bool reauthConsumed = false;  // a refused token was already refreshed once
        bool holding = false;         // the session waits on something else (ended, trust)
    };

    struct Decision {
        enum class Kind {
            stay,            // nothing changes
            closed,          // over: `label`
            stuck,           // over until someone acts: `label`, `code`
            reauthenticate,  // refresh the token, then connect again at once
            reconnect,       // wait `delayMs`, then try again as try number `attempt`
            giveUp,          // all tries spent
        };
        Kind kind = Kind::stay;
        QString label;
        int code = 0;
        int attempt = 0;
        int delayMs = 0;
        bool controlPlaneRestarting = false;  // the tries start over: the service restarts
        bool operator==(const Decision&) const = default;
    };

    static Decision decide(const Close& close);
    // The next try after `attempt` tries, or giveUp once they are spent.
    static Decision next(int attempt);
    static int delayMs(int attempt);
};

}  // namespace varnu
