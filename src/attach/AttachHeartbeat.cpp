/*
 * Runs the ping loop as a detached coroutine that holds its start's generation ticket and ends at
 * the first wake-up after that ticket goes stale.
 */
#include "attach/AttachHeartbeat.h"

#include "platform/Clock.h"

namespace varnu {

AttachHeartbeat::AttachHeartbeat(Clock& clock, Ping ping, QObject* parent)
    : QObject(parent), m_clock(clock), m_ping(std::move(ping)) {}

void AttachHeartbeat::start() {
    stop();
    m_seq = 0;
    m_running = true;
    detach(run(this, m_generation.begin()), "attach heartbeat");
}

void AttachHeartbeat::stop() {
    m_generation.cancel();
    m_running = false;
}

void AttachHeartbeat::pingNow() {
    m_ping(++m_seq);
}

QCoro::Task<> AttachHeartbeat::run(QPointer<AttachHeartbeat> self, Generation::Ticket ticket) {
    for (;;) {
        // During the sleep the object may have been destroyed or restarted; an old loop must not
        // ping beside the new one.
        if (!self || !self->m_generation.isCurrent(ticket))
            co_return;
        self->pingNow();
        Clock* clock = &self->m_clock;
        auto sleeping = clock->sleep(kPeriod);
        co_await sleeping;
    }
}

}  // namespace varnu
