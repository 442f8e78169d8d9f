#pragma once

#include "platform/Reachability.h"

namespace varnu {

// The system's own report of a network (Qt's network information, on Linux the
// NetworkManager backend). Online unless the backend loaded and says "disconnected".
class SystemReachability final : public Reachability {
    Q_OBJECT
public:
    explicit SystemReachability(QObject* parent = nullptr);
    bool isOnline() const override;

private:
    bool m_loaded = false;
};

}  // namespace varnu
