#pragma once

#include <QObject>
#include <memory>

#include "attach/APIClientAttachAuth.h"
#include "features/native/VarnuNative.h"
#include "platform/Worker.h"
#include "state/AppContext.h"
#include "state/StoreTeardown.h"

class QSettings;

namespace varnu {

class APIClient;
class AppUpdate;
class AppModel;
class Clock;
class E2EDeviceRegistry;
class E2EPeerChannels;
class GuestAPI;
class HostTrustService;
class HostTrustStore;
class NewsModel;
class InvitationInbox;
class LiveAuthService;
class NavigationFeed;
class Reachability;
class ReduceMotion;
class SealedMemory;
class SecretStore;
class SessionControlsModel;
class SessionStore;
class ShellScope;
class SystemAppearance;
class UploadStore;
class Theme;
class TranscriptSharesModel;
class WebAuthSession;

// The composition root: builds every long-lived service of the app once, in dependency
// order, from what the desktop lends it (`System`), and hands each screen what it needs.
// Owns the control-plane clients, this computer's encryption key and the memory of hosts'
// keys, the app model, the sign-in service, the live sessions, the session commands, the
// navigation feed, the theme, the reduce-motion switch and the order in which signing out
// empties the stores. Stores that later features add are created here too and register
// their teardown step in `teardown()`.
//
// Destroyed in reverse: everything that calls the client goes before the client.
class AppServices : public QObject {
    Q_OBJECT
public:
    // The operating system's side of the services: the application object gives the real
    // ones (see DesktopSystem), a test gives fakes. Each must outlive the services.
    struct System {
        QSettings& settings;  // the one store of user defaults
        Clock& clock;
        SecretStore& secrets;  // the keyring: the stored session, the device key, the pins
        // Where the keyring is read, in order, off this thread: the client then reads the
        // stored session only when the boot asks for it. Empty: it reads it at once.
        WorkerRunner keyring = {};
        // The system's network report: requests made while it says offline wait for a
        // network. None: requests never wait.
        Reachability* reachability = nullptr;
        // The desktop's light or dark: the app's theme follows it (and is installed for the
        // views). None: no theme is installed and the views keep the built-in light one.
        SystemAppearance* appearance = nullptr;
        // The desktop's notification server, launcher badge and autostart entry.
        VarnuNative::Desktop desktop = {};
    };

    explicit AppServices(System system, QObject* parent = nullptr);
    ~AppServices() override;

    APIClient& api() const { return *m_api; }
    // The calls that need nobody signed in (sign-up, password reset, invitations).
    GuestAPI& guest() const { return *m_guest; }
    AppModel& model() const { return *m_model; }
    SessionStore& sessions() const { return *m_sessions; }
    // The upload queues and encrypted relays of the open workspace tabs.
    UploadStore& uploads() const { return *m_uploads; }
    // The conversation shares given and received (teardown step `Shares`).
    TranscriptSharesModel& shares() const { return *m_shares; }
    SessionControlsModel& sessionControls() const { return *m_sessionControls; }
    // The news posts and the broadcasts, with what this computer read and dismissed, per user.
    NewsModel& news() const { return *m_news; }
    NavigationFeed& navigation() const { return *m_navigation; }
    // This computer's encryption key, the workspaces known to be encrypted, the hosts' keys
    // it pinned and the trust decisions over them.
    E2EDeviceRegistry& devices() const { return *m_devices; }
    SealedMemory& sealed() const { return *m_sealed; }
    HostTrustStore& pins() const { return *m_pins; }
    HostTrustService& trust() const { return *m_trust; }
    // The encrypted channels of this process's sessions, which re-announce the device to
    // each other.
    E2EPeerChannels& peers() const { return *m_peers; }
    // The app's reduce-motion switch (installed for the design system's animations).
    ReduceMotion& motion() const { return *m_motion; }
    // The desktop coordinator: background refresh, badge, notifications, window requests.
    VarnuNative& native() const { return *m_native; }
    // Whether a newer build is published; its loop starts once the first window is up.
    AppUpdate& update() const { return *m_update; }
    // The signed-out screens' calls: sign-in through the client, then the model's reload.
    LiveAuthService& auth() const { return *m_auth; }
    // The browser trips of single sign-on; a callback handed over by a later copy of the
    // app goes to its deliver().
    WebAuthSession& webAuth() const { return *m_webAuth; }
    // Whether the invitation sheet is up and which invitation it holds across a sign-in.
    InvitationInbox& invitations() const { return *m_invitations; }
    StoreTeardown& teardown() { return m_teardown; }
    // What features are built with.
    AppContext& context() { return *m_context; }
    // The models of a main window shell (its tabs, hosts and settings), for the shell view to
    // own: they live as long as it.
    std::unique_ptr<ShellScope> makeShellScope();

    // Empties every registered store in order. Signing out runs it before the model
    // forgets the user; an organisation switch runs it through the context.
    void tearDownStores() { m_teardown.run(); }
    // Quitting (run when the application is about to quit): every store is emptied, which
    // closes every live session, then every task still asleep on the system clock ends, so
    // nothing waits on past the application.
    void quit();

private:
    std::unique_ptr<E2EDeviceRegistry> m_devices;
    std::unique_ptr<APIClient> m_api;
    std::unique_ptr<GuestAPI> m_guest;
    std::unique_ptr<SealedMemory> m_sealed;
    std::unique_ptr<HostTrustStore> m_pins;
    std::unique_ptr<HostTrustService> m_trust;
    std::unique_ptr<E2EPeerChannels> m_peers;
    std::unique_ptr<ReduceMotion> m_motion;
    std::unique_ptr<Theme> m_theme;
    std::unique_ptr<APIClientAttachAuth> m_attachAuth;
    StoreTeardown m_teardown;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<SessionStore> m_sessions;
    std::unique_ptr<UploadStore> m_uploads;
    std::unique_ptr<TranscriptSharesModel> m_shares;
    std::unique_ptr<SessionControlsModel> m_sessionControls;
    std::unique_ptr<NavigationFeed> m_navigation;
    std::unique_ptr<WebAuthSession> m_webAuth;
    std::unique_ptr<InvitationInbox> m_invitations;
    std::unique_ptr<LiveAuthService> m_auth;
    std::unique_ptr<NewsModel> m_news;
    std::unique_ptr<AppContext> m_context;
    std::unique_ptr<VarnuNative> m_native;
    std::unique_ptr<AppUpdate> m_update;
};

}  // namespace varnu
