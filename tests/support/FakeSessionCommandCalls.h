#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

#include "features/session_controls/SessionCommandCalls.h"
#include "support/ManualClock.h"
#include "wire/APIError.h"

namespace varnu::test {

// A control plane for the session commands that answers each call `latency` later on a
// manual clock, with `failure` when one is set. `sent` lists the calls as
// "<call> <workspace id>", resume and restart with the terminal theme, deletes with " force" and "
// keepFiles" when set.
class FakeSessionCommandCalls final : public SessionCommandCalls {
public:
    explicit FakeSessionCommandCalls(ManualClock& clock,
                                     std::chrono::milliseconds latency = std::chrono::seconds(1))
        : m_clock(clock), m_latency(latency) {}

    QStringList sent;
    std::optional<APIError> failure;

    QCoro::Task<> resume(QString id, RespawnRequest body) override {
        return answer(QStringLiteral("resume ") + id + QStringLiteral(" ") +
                      body.terminalTheme.value_or(QString()));
    }
    QCoro::Task<std::optional<Workspace>> restart(QString id, RespawnRequest body) override {
        return restartAnswer(QStringLiteral("restart ") + id + QStringLiteral(" ") +
                             body.terminalTheme.value_or(QString()));
    }
    QCoro::Task<> terminate(QString id) override {
        return answer(QStringLiteral("terminate ") + id);
    }
    QCoro::Task<> remove(QString id, DeleteWorkspaceOptions options) override {
        QString line = QStringLiteral("delete ") + id;
        if (options.force)
            line += QStringLiteral(" force");
        if (options.keepFiles)
            line += QStringLiteral(" keepFiles");
        return answer(line);
    }
    QCoro::Task<> acknowledgeAttention(QString id) override {
        return answer(QStringLiteral("ack ") + id);
    }

private:
    QCoro::Task<> answer(QString line) {
        sent << line;
        const std::optional<APIError> fail = failure;
        QCoro::Task<> wait = m_clock.sleep(m_latency);
        co_await std::move(wait);
        if (fail)
            throw *fail;
    }
    QCoro::Task<std::optional<Workspace>> restartAnswer(QString line) {
        QCoro::Task<> first = answer(std::move(line));
        co_await std::move(first);
        co_return std::nullopt;
    }

    ManualClock& m_clock;
    std::chrono::milliseconds m_latency;
};

}  // namespace varnu::test
