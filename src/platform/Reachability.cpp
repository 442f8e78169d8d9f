/*
 * Holds a coroutine back while the network is reported down, by polling rather than by listening
 * for onlineChanged.
 */
#include "platform/Reachability.h"

#include <QPointer>
#include <algorithm>

#include "platform/Clock.h"

namespace varnu {

QCoro::Task<bool> waitUntilOnline(Reachability* reachability, Clock& clock,
                                  std::chrono::milliseconds limit, std::function<bool()> wanted) {
    QPointer<Reachability> watched(reachability);
    const std::chrono::milliseconds until = clock.monotonic() + limit;
    while (watched && !watched->isOnline()) {
        if (!wanted())
            co_return false;
        const std::chrono::milliseconds left = until - clock.monotonic();
        if (left <= std::chrono::milliseconds::zero())
            co_return false;
        // The last pause is cut to what is left: a 600 ms limit gives pauses of about 250, 250 and
        // 100 ms.
        QCoro::Task<> pause = clock.sleep(std::min(left, kReachabilityPoll));
        co_await std::move(pause);
    }
    co_return true;
}

}  // namespace varnu
