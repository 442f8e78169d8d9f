#pragma once

#include "features/session_controls/ui/SessionStatusView.h"

namespace varnu {

// The full-width bar of a workspace page: what a command issued from the page is doing
// for its workspace, or how it ended. Hidden while there is nothing to say.
class SessionNoticeBar final : public SessionStatusView {
    Q_OBJECT
public:
    SessionNoticeBar(SessionControlsModel& controls, QString workspaceId,
                     QWidget* parent = nullptr);
};

}  // namespace varnu
