/*
 * Answers the shares model in tests: calls() hands out callbacks bound to this object, and each
 * logs its text, sleeps one second on the manual clock, then throws the scripted error or gives
 * its result. A test fills `mine`, `readers` and `failNext`, advances the clock and reads `sent`.
 * The result is built after the sleep, so data changed during that second is what the caller
 * receives.
 */
#pragma once

#include <QHash>
#include <QStringList>
#include <chrono>
#include <exception>
#include <memory>
#include <vector>

#include "features/sharing/SharesCalls.h"
#include "support/ManualClock.h"
#include "wire/APIError.h"

namespace varnu::test {

// A control plane for the shares model that answers every call a second later on a manual
// clock. `sent` lists the calls ("mine", "readers w1", "accept s1", "end s1",
// "grant w1 a@b.c from_now"); a call named in `failNext` fails once with its error.
class FakeSharesCalls {
public:
    explicit FakeSharesCalls(ManualClock& clock) : m_clock(clock) {}

    QStringList sent;
    QHash<QString, std::exception_ptr> failNext;
    std::vector<TranscriptShare> mine;
    QHash<QString, std::vector<TranscriptShare>> readers;

    // The key must be the exact text that goes into `sent`, arguments included. A second error for
    // the same call replaces the first.
    void fail(const QString& call, const APIError& error) {
        failNext[call] = std::make_exception_ptr(error);
    }
    void failWith(const QString& call, std::exception_ptr error) { failNext[call] = error; }

    // The callbacks capture this object, so they must not be called once it is gone. A call
    // already waiting is covered by m_alive.
    SharesCalls calls() {
        SharesCalls c;
        c.mine = [this] {
            return answer<std::vector<TranscriptShare>>("mine", [this] { return mine; });
        };
        c.readers = [this](QString id) {
            return answer<std::vector<TranscriptShare>>("readers " + id,
                                                        [this, id] { return readers.value(id); });
        };
        c.accept = [this](QString id) { return nothing("accept " + id); };
        c.end = [this](QString id) { return nothing("end " + id); };
        c.grant = [this](QString id, GrantTranscriptShareRequest r) {
            return nothing("grant " + id + " " + r.email + " " + r.scope);
        };
        return c;
    }

private:
    template <typename T, typename F>
    QCoro::Task<T> answer(QString call, F make) {
        // A QCoro task runs at once up to its first wait, so the call is in `sent` before the
        // clock moves.
        sent << call;
        // Held in the coroutine's own frame, so it can be checked after the wait without touching
        // a destroyed object.
        const std::weak_ptr<bool> alive = m_alive;
        QCoro::Task<> waiting = m_clock.sleep(std::chrono::seconds(1));
        co_await std::move(waiting);
        if (alive.expired())  // the clock ended the wait after the fake went
            throw APIError(0, "cancelled");
        // take() removes the entry and gives a null pointer when there is none, so a repeat of the
        // call succeeds.
        if (const std::exception_ptr e = failNext.take(call))
            std::rethrow_exception(e);
        co_return make();
    }
    QCoro::Task<> nothing(QString call) {
        sent << call;
        const std::weak_ptr<bool> alive = m_alive;
        QCoro::Task<> waiting = m_clock.sleep(std::chrono::seconds(1));
        co_await std::move(waiting);
        if (alive.expired())
            throw APIError(0, "cancelled");
        if (const std::exception_ptr e = failNext.take(call))
            std::rethrow_exception(e);
    }

    ManualClock& m_clock;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The sharer is fixed as Ada, which is why the expected sentences name her.
inline TranscriptShare shareOf(QString id, QString workspaceId, QString status,
                               std::optional<QString> blocked = std::nullopt) {
    TranscriptShare s;
    s.id = std::move(id);
    s.workspaceId = std::move(workspaceId);
    s.status = std::move(status);
    s.blockedReason = std::move(blocked);
    s.grantedBy = TranscriptSharePerson{"u_ada", "ada@varnu.dev", QStringLiteral("Ada")};
    return s;
}

}  // namespace varnu::test
