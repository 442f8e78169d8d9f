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

private:
    bool m_online = true;
};

}  // namespace varnu::test
