#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>

#include "platform/Cancellation.h"

namespace varnu {

class Clock;

// Pings an attach socket every period while running: the first ping at once, numbered from
// one after every start. Main thread only.
class AttachHeartbeat final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPeriod{15000};
    using Ping = std::function<void(int seq)>;

    AttachHeartbeat(Clock& clock, Ping ping, QObject* parent = nullptr);

    void start();
    void stop();
    // One ping now, outside the beat (the numbering carries on).
    void pingNow();
    bool running() const { return m_running; }

private:
    static QCoro::Task<> run(QPointer<AttachHeartbeat> self, Generation::Ticket ticket);

    Clock& m_clock;
    Ping m_ping;
    Generation m_generation;
    int m_seq = 0;
    bool m_running = false;
};

}  // namespace varnu
