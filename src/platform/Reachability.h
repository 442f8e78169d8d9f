#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <chrono>
#include <functional>

namespace varnu {

class Clock;

// Whether the system reports a network at all. Requests made while it reports none wait
// for one rather than failing at once. When the system cannot tell, it counts as online:
// a missing report never holds a request back.
//
// A report may need loading before it can be asked (see SystemReachability): until it is
// ready, a request waits for it rather than load it inside the caller.
class Reachability : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isOnline() const = 0;
    virtual bool isReady() const { return true; }
    // Has a report that is not ready yet made ready from the event loop; ready() follows.
    virtual void prepare() {}

Q_SIGNALS:
    void onlineChanged(bool online);
    void ready();
};

// How often a waiting request looks again.
inline constexpr std::chrono::milliseconds kReachabilityPoll{250};

// Resumes once `reachability` reports a network, after `limit` on `clock`, or as soon as
// `wanted` answers false; answers whether it is online then. The reachability object may be
// destroyed while this waits: that counts as online (nothing reports otherwise any more).
QCoro::Task<bool> waitUntilOnline(Reachability* reachability, Clock& clock,
                                  std::chrono::milliseconds limit, std::function<bool()> wanted);

}  // namespace varnu
