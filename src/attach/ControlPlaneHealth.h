#pragma once

#include <QUrl>
#include <functional>

namespace varnu {

// Asks the control plane's health endpoint, without credentials, whether the service itself
// is down. Used while a live socket keeps failing, to tell "the service is updating" from
// "the agent is not answering".
class ControlPlaneHealth {
public:
    ControlPlaneHealth() = delete;

    static constexpr int kTimeoutMs = 4000;

    // `done(down)` runs exactly once on the calling (main) thread: true when the health
    // endpoint could not be reached or did not answer 2xx. A probe cannot be cancelled and
    // holds nothing of the caller.
    static void probe(std::function<void(bool down)> done);
    static void probe(const QUrl& url, std::function<void(bool down)> done,
                      int timeoutMs = kTimeoutMs);
};

}  // namespace varnu
