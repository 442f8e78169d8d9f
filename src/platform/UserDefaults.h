#pragma once

#include <QString>
#include <QStringList>

#include "platform/UserDefault.h"

namespace varnu::UserDefaults {

// Every user default the app stores, each declared once. The keys are what stored data
// already uses: never rename one.

// The appearance mode: "light", "dark" or "system".
inline const UserDefault<QString> themeMode{"varnu.theme.v3", QStringLiteral("system")};
// Whether the sidebar is folded away.
inline const UserDefault<bool> sidebarCollapsed{"varnu.sidebar.collapsed", false};
// The ids of the open tabs, in order, and of the active one.
inline const UserDefault<QStringList> openTabs{"varnu.tabs.open", {}};
inline const UserDefault<QString> activeTab{"varnu.tabs.active", {}};
// The keyring services (one per profile) whose items under older names have been cleaned up,
// with every read answered: later starts skip the clean-up's keyring reads.
inline const UserDefault<QStringList> keychainPrunedServices{"varnu.keychain.olderNamesPruned", {}};

// Where the main window was and how (maximised, full screen), as the toolkit saves a
// window's geometry; it opens there again on the next start.
inline const UserDefault<QByteArray> mainWindowGeometry{"varnu.window.main.geometry", {}};

// Whether the menu-bar extra (the tray icon) is shown.
inline const UserDefault<bool> menuBarVisible{"varnu.native.menuBar.visible", true};
// The desktop asks no permission for notifications, so the person's answer is kept here:
// absent until asked, then whether they are allowed.
inline const UserDefault<bool> notificationsAllowed{"varnu.native.notifications.allowed", false};
// Whether the one-time offer to turn notifications on was made, and whether they are muted.
inline const UserDefault<bool> notificationsOffered{"varnu.native.notifications.offered", false};
inline const UserDefault<bool> notificationsMuted{"varnu.native.notifications.muted", false};

// The panes each workspace page had open (its id, then "diff", "files", "shell",
// "conversation"), the page used most recently last; a page opens with them again.
inline const UserDefault<QStringList> workspacePanes{"varnu.workspace.panes", {}};
// The e-mail address of the last password sign-in, filled in on the sign-in screen (never
// the password).
inline const UserDefault<QString> signInEmail{"varnu.signIn.email", {}};

// The settings tab shown, as its bare name ("profile", "team"...); absent or any other
// value shows the profile.
inline const UserDefault<QString> settingsTab{"varnu.settings.tab", QStringLiteral("profile")};

// The ids of the news posts read, and of the broadcasts dismissed, on this computer, one
// entry per user: the prefix followed by the user's id, or "anonymous" while nobody is
// signed in. Never sent anywhere.
inline const UserDefaultFamily<QStringList> newsRead{"varnu.news.read.v1.", {}};
inline const UserDefaultFamily<QStringList> newsDismissed{"varnu.news.dismissed.v1.", {}};

}  // namespace varnu::UserDefaults
