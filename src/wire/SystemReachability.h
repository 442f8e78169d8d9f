#pragma once

#include "platform/Reachability.h"

namespace varnu {

// The system's own report of a network (Qt's network information, on Linux the
// NetworkManager backend). Online unless the backend loaded and says "disconnected".
//
// Loading the backend loads plugins and opens a system bus connection, which start-up need
// not wait for: it loads when load() is called (once the window is up), from the event loop
// once a request is waiting for it (prepare()), or when isOnline() is first asked, whichever
// comes first; every answer comes from the backend.
class SystemReachability final : public Reachability {
    Q_OBJECT
public:
    explicit SystemReachability(QObject* parent = nullptr);
    bool isOnline() const override;
    bool isReady() const override { return m_tried; }
    void prepare() override;
    void load();

private:
    bool m_tried = false;
    bool m_loaded = false;
    bool m_preparing = false;
};

}  // namespace varnu
