#pragma once

#include <QPointer>
#include <functional>

#include "features/session_controls/NotificationSubscriptions.h"
#include "features/session_controls/SessionCommand.h"
#include "features/session_controls/SessionControlsModel.h"

namespace varnu {

// What a command surface acts on: one workspace and its host, the app's controls model,
// and how the surface issues commands.
struct SessionCommandTarget {
    SessionContext context;
    // The app's one controls model; it outlives every surface.
    QPointer<SessionControlsModel> controls;
    // Whether the issuing surface draws dark; picks the terminal theme of a resume.
    bool isDark = false;
    // The person's notification switches; none where the surface has not got them.
    NotificationSubscriptions* notifications = nullptr;
    // Starts renaming the workspace in place; only where the surface can do that.
    std::function<void()> onRename;
    SessionCommandOrigin origin = SessionCommandOrigin::pane;

    // Equal when the contexts are equal, they share the same controls and subscriptions,
    // and their appearance and origin agree. The rename action takes no part.
    bool operator==(const SessionCommandTarget& other) const {
        return context == other.context && controls == other.controls && isDark == other.isDark &&
               notifications == other.notifications && origin == other.origin;
    }
};

}  // namespace varnu
