#pragma once

#include <memory>

#include "app/AppServices.h"

class QSettings;

namespace varnu {

class DesktopNotifications;
class LaunchAtLogin;
class LauncherBadge;
class SecretStore;
class SystemAppearance;
class SystemReachability;

// The real operating system's side of the services, owned by the application object for
// the life of the process: the settings file, the Secret Service keyring, the network
// report, the desktop's appearance, its notification server, the launcher badge and the
// autostart entry. Making it reads nothing: each starts talking to the desktop when first
// used (the network report when `reachability().load()` is called).
class DesktopSystem {
public:
    DesktopSystem();
    ~DesktopSystem();
    DesktopSystem(const DesktopSystem&) = delete;
    DesktopSystem& operator=(const DesktopSystem&) = delete;

    // What the services are built from; `keyring` runs the keyring's jobs in order.
    AppServices::System system(Clock& clock, WorkerRunner keyring);

    QSettings& settings() const { return *m_settings; }
    SecretStore& secrets() const { return *m_secrets; }
    SystemReachability& reachability() const { return *m_reachability; }

private:
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<SecretStore> m_secrets;
    std::unique_ptr<SystemReachability> m_reachability;
    std::unique_ptr<SystemAppearance> m_appearance;
    std::unique_ptr<DesktopNotifications> m_notifications;
    std::unique_ptr<LauncherBadge> m_badge;
    std::unique_ptr<LaunchAtLogin> m_launchAtLogin;
};

}  // namespace varnu
