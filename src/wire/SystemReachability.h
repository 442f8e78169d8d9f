#pragma once

#include "platform/Reachability.h"

namespace varnu {

// The system's own report of a network (Qt's network information, on Linux the
// NetworkManager backend). Online unless the backend loaded and says "disconnected".
//
// Loading the backend loads plugins and opens a system bus connection, which start-up need
// not wait for: it loads when load() is called (once the window is up) or when it is first
// asked, whichever comes first, so every answer comes from the backend.
class SystemReachability final : public Reachability {
    Q_OBJECT
public:
    explicit SystemReachability(QObject* parent = nullptr);
    bool isOnline() const override;
    void load();
    bool isLoaded() const { return m_tried; }

private:
    bool m_tried = false;
    bool m_loaded = false;
};

}  // namespace varnu
