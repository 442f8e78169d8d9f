#pragma once

#include <QString>

namespace varnu {

// The signed-in person's per-workspace notification switches, as the command menus need
// them. The app's subscriptions model implements this; a surface without one passes none,
// and its menus then show the switch as not loaded yet.
class NotificationSubscriptions {
public:
    virtual ~NotificationSubscriptions() = default;

    // Whether notifications are on for the workspace. A change applies here at once, before
    // the control plane has answered.
    virtual bool isSubscribed(const QString& workspaceId) const = 0;
    // Whether a change for the workspace is still on its way to the control plane.
    virtual bool isChanging(const QString& workspaceId) const = 0;
    // Turns the workspace's notifications on or off; returns at once.
    virtual void set(const QString& workspaceId, bool on) = 0;
};

}  // namespace varnu
