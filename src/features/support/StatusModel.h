#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QObject>
#include <chrono>
#include <optional>

#include "design/BillingLoad.h"
#include "features/support/SupportCalls.h"
#include "wire/WireStatus.h"

namespace varnu {

class Clock;

// The state of one status window: the control plane's latest public status answer, when it
// arrived, whether the latest refresh failed, and whether one runs. It asks without a
// session, so it answers while signed out and while the session is failing. A failed refresh
// never drops a good answer.
class StatusModel : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kInterval{60};

    StatusModel(StatusFetch fetch, Clock& clock, QObject* parent = nullptr);
    ~StatusModel() override;

    const BillingLoad<PublicStatusResponse>& load() const { return m_load; }
    const std::optional<QDateTime>& lastCheckedAt() const { return m_lastCheckedAt; }
    const std::optional<QString>& refreshFailure() const { return m_refreshFailure; }
    bool refreshing() const { return m_refreshing; }

    // Refreshes at once, then 60 s after the end of each refresh, until the model goes.
    QCoro::Task<> poll();
    // One fetch under a 20 s deadline; does nothing while one runs.
    QCoro::Task<> refresh();

Q_SIGNALS:
    void changed();

private:
    StatusFetch m_fetch;
    Clock& m_clock;
    BillingLoad<PublicStatusResponse> m_load = BillingLoad<PublicStatusResponse>::idle();
    std::optional<QDateTime> m_lastCheckedAt;
    std::optional<QString> m_refreshFailure;
    bool m_refreshing = false;
};

}  // namespace varnu
