/*
 * Runs one coroutine per activation. setActive draws a ticket from the generation and the loop
 * checks it after each wait, so a loop left from an earlier activation ends instead of running
 * beside the new one.
 */
#include "app/AutoRetry.h"

#include <QPointer>

namespace varnu {

AutoRetry::AutoRetry(Clock& clock, Reload reload, QObject* parent)
    : QObject(parent), m_clock(clock), m_reload(std::move(reload)) {}

void AutoRetry::setActive(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    if (!active) {
        m_generation.cancel();
        return;
    }
    detach(loop(m_generation.begin()), "auto-retry");
}

QCoro::Task<> AutoRetry::loop(Generation::Ticket ticket) {
    // The object may be destroyed while the coroutine is suspended.
    QPointer<AutoRetry> self(this);
    for (;;) {
        co_await m_clock.sleep(kInterval);
        if (!self || !m_generation.isCurrent(ticket))
            co_return;
        co_await m_reload();
        if (!self || !m_generation.isCurrent(ticket))
            co_return;
    }
}

}  // namespace varnu
