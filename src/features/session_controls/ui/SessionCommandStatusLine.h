#pragma once

#include "features/session_controls/ui/SessionStatusView.h"

namespace varnu {

// The compact line under a list row: what a command issued from that surface (`origin`) is
// doing for the row's workspace, or how it ended. Hidden while there is nothing to say.
class SessionCommandStatusLine final : public SessionStatusView {
    Q_OBJECT
public:
    SessionCommandStatusLine(SessionControlsModel& controls, QString workspaceId,
                             SessionCommandOrigin origin, QWidget* parent = nullptr);
};

}  // namespace varnu
