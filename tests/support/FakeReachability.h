#pragma once

#include "platform/Reachability.h"

namespace varnu::test {

// A network report the test sets by hand.
class FakeReachability final : public Reachability {
public:
    bool isOnline() const override { return m_online; }
    void setOnline(bool online) {
        m_online = online;
        Q_EMIT onlineChanged(online);
    }
    // A report that is not ready until the test says so; prepare() only counts.
    bool isReady() const override { return m_ready; }
    void prepare() override { ++prepared; }
    void setReady(bool ready) {
        m_ready = ready;
        if (ready)
            Q_EMIT this->ready();
    }
    int prepared = 0;

private:
    bool m_online = true;
    bool m_ready = true;
};

}  // namespace varnu::test
