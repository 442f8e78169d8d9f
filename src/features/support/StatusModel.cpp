/*
 * Fetches the public status repeatedly and keeps the latest good answer through later failures.
 * poll() awaits refresh() and then sleeps, and each refresh signals changed() when it starts and
 * when it ends. Both coroutines check after a wait that the model still exists before touching its
 * members.
 */
#include "features/support/StatusModel.h"

#include <QPointer>

#include "design/BillingDeadline.h"
#include "design/BillingFailure.h"
#include "platform/Cancellation.h"
#include "platform/Clock.h"

namespace varnu {

StatusModel::StatusModel(StatusFetch fetch, Clock& clock, QObject* parent)
    : QObject(parent), m_fetch(std::move(fetch)), m_clock(clock) {}

StatusModel::~StatusModel() = default;

QCoro::Task<> StatusModel::poll() {
    QPointer<StatusModel> self(this);
    Clock& clock = m_clock;
    while (self) {
        QCoro::Task<> once = refresh();
        co_await std::move(once);
        if (!self)
            co_return;
        // Counted through a suspend: after a long sleep the next check comes on waking.
        QCoro::Task<> wait = clock.sleepContinuous(kInterval);
        co_await std::move(wait);
    }
}

QCoro::Task<> StatusModel::refresh() {
    // A poll round that meets a running refresh returns here at once and then waits the full
    // interval.
    if (m_refreshing)
        co_return;
    m_refreshing = true;
    // A loaded answer stays in place during a refresh; only a model without one shows loading.
    if (!m_load.isLoaded())
        m_load = BillingLoad<PublicStatusResponse>::loading();
    Q_EMIT changed();
    QPointer<StatusModel> self(this);
    // The local copy keeps the callable alive while its coroutine runs, even if the model is
    // destroyed.
    StatusFetch fetch = m_fetch;
    std::optional<PublicStatusResponse> answer;
    std::optional<QString> failure;
    try {
        QCoro::Task<PublicStatusResponse> call =
            BillingDeadline::run<PublicStatusResponse>(m_clock, BillingDeadline::kRead, fetch());
        answer = co_await std::move(call);
    } catch (...) {
        failure = BillingFailure::describe(std::current_exception());
    }
    if (!self)
        co_return;
    if (answer) {
        m_load = BillingLoad<PublicStatusResponse>::loaded(std::move(*answer));
        m_lastCheckedAt = m_clock.now();
        // A success clears the message of an earlier failed refresh.
        m_refreshFailure.reset();
    } else if (failure) {
        if (m_load.isLoaded())
            m_refreshFailure = failure;
        else
            m_load = BillingLoad<PublicStatusResponse>::failed(*failure);
    }
    // A cancelled refresh changes nothing but the flag.
    m_refreshing = false;
    Q_EMIT changed();
}

}  // namespace varnu
