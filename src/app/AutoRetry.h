#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <chrono>
#include <functional>

#include "platform/Cancellation.h"
#include "platform/Clock.h"

namespace varnu {

// The root view's retry loop: while active, runs `reload` every kInterval, each time
// kInterval after the previous reload returned. Turning it off (or destroying it) ends the
// loop; a reload already under way finishes but no further one starts.
class AutoRetry : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kInterval{3000};
    using Reload = std::function<QCoro::Task<>()>;

    AutoRetry(Clock& clock, Reload reload, QObject* parent = nullptr);

    // Starting again while active keeps the running loop (its key did not change).
    void setActive(bool active);
    bool isActive() const { return m_active; }

private:
    QCoro::Task<> loop(Generation::Ticket ticket);

    Clock& m_clock;
    Reload m_reload;
    Generation m_generation;
    bool m_active = false;
};

}  // namespace varnu
