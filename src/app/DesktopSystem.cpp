/*
 * Creates and owns the real desktop services, then lends them to AppServices as references and
 * plain pointers. Nothing but the keyring runner is handed over for good, so this object and the
 * clock must outlive the services built from them.
 */
#include "app/DesktopSystem.h"

#include <QSettings>

#include "platform/DesktopNotifications.h"
#include "platform/LaunchAtLogin.h"
#include "platform/LauncherBadge.h"
#include "platform/SecretStore.h"
#include "platform/SystemAppearance.h"
#include "wire/SystemReachability.h"

namespace varnu {

DesktopSystem::DesktopSystem()
    : m_settings(std::make_unique<QSettings>()),
      m_secrets(std::make_unique<LibsecretStore>()),
      m_reachability(std::make_unique<SystemReachability>()),
      m_appearance(std::make_unique<PortalAppearance>()),
      m_notifications(std::make_unique<DesktopNotifications>()),
      m_badge(std::make_unique<LauncherBadge>()),
      m_launchAtLogin(std::make_unique<LaunchAtLogin>()) {}

DesktopSystem::~DesktopSystem() = default;

AppServices::System DesktopSystem::system(Clock& clock, WorkerRunner keyring) {
    // Filled by position, so the order must match the fields of System; the inner braces fill its
    // desktop member.
    return AppServices::System{*m_settings,
                               clock,
                               *m_secrets,
                               std::move(keyring),
                               m_reachability.get(),
                               m_appearance.get(),
                               {m_notifications.get(), m_badge.get(), m_launchAtLogin.get()}};
}

}  // namespace varnu
