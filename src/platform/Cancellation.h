#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <exception>

#include "platform/Diagnostics.h"

namespace varnu {

// The cancellation pattern of this code base: an owner holds a Generation, starts work
// with `begin()`, and after every co_await checks `isCurrent(ticket)` (and its QPointer)
// before touching state. Bumping the generation cancels silently: late answers are dropped.
class Generation {
public:
    using Ticket = std::uint64_t;
    Ticket begin() { return ++m_value; }
    void cancel() { ++m_value; }
    bool isCurrent(Ticket ticket) const { return ticket == m_value; }
    Ticket current() const { return m_value; }

private:
    Ticket m_value = 0;
};

// Thrown (and caught silently) when an owner cancels an operation mid-flight.
class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

// Starts a task nobody awaits. Exceptions never reach the event loop: they are caught
// here and written to the log under `what` (Cancelled is silent).
void detach(QCoro::Task<> task, const char* what);

}  // namespace varnu
