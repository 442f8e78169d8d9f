#pragma once

#include <QObject>
#include <memory>

#include "attach/APIClientAttachAuth.h"
#include "features/native/VarnuNative.h"
#include "state/AppContext.h"
#include "state/StoreTeardown.h"

class QSettings;

namespace varnu {

class APIClient;
class AppUpdate;
class AppModel;
class Clock;
class E2EDeviceRegistry;
class HostTrustService;
class HostTrustStore;
class LiveAuthService;
class WebAuthSession;
class InvitationInbox;
class NavigationFeed;
class SealedMemory;
class SessionControlsModel;
class SessionStore;

// The composition root: builds every long-lived service of the app once, in dependency
// order, and hands each screen what it needs. Owns the control-plane client, the app
// model, the sign-in service, the live sessions, the session commands, the navigation
// feed and the order in
// which signing out empties the stores. Stores that later features add (uploads, shares,
// hosts) are created here too and register their teardown step in `teardown()`.
//
// Destroyed in reverse: everything that calls the client goes before the client.
class AppServices : public QObject {
    Q_OBJECT
public:
    // `devices`, when given, registers this computer's encryption key at every boot and
    // must outlive the services. `sealed`, when given, is the memory of encrypted
    // workspaces every session consults before it attaches; it must outlive them too.
    // `trust` and `pins` check hosts' keys for encrypted workspaces (and outlive them).
    AppServices(std::unique_ptr<APIClient> api, QSettings& settings, Clock& clock,
                E2EDeviceRegistry* devices = nullptr, SealedMemory* sealed = nullptr,
                HostTrustService* trust = nullptr, HostTrustStore* pins = nullptr,
                VarnuNative::Desktop desktop = {}, QObject* parent = nullptr);
    ~AppServices() override;

    APIClient& api() const { return *m_api; }
    AppModel& model() const { return *m_model; }
    SessionStore& sessions() const { return *m_sessions; }
    SessionControlsModel& sessionControls() const { return *m_sessionControls; }
    NavigationFeed& navigation() const { return *m_navigation; }
    // The desktop coordinator: background refresh, badge, notifications, window requests.
    // `desktop` gives it the desktop's notification server, badge and autostart entry.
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

    // Empties every registered store in order. Signing out runs it before the model
    // forgets the user; an organisation switch runs it through the context.
    void tearDownStores() { m_teardown.run(); }
    // Quitting (run when the application is about to quit): every store is emptied, which
    // closes every live session, then every task still asleep on the system clock ends, so
    // nothing waits on past the application.
    void quit();

private:
    std::unique_ptr<APIClient> m_api;
    APIClientAttachAuth m_attachAuth;
    StoreTeardown m_teardown;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<SessionStore> m_sessions;
    std::unique_ptr<SessionControlsModel> m_sessionControls;
    std::unique_ptr<NavigationFeed> m_navigation;
    std::unique_ptr<WebAuthSession> m_webAuth;
    std::unique_ptr<InvitationInbox> m_invitations;
    std::unique_ptr<LiveAuthService> m_auth;
    std::unique_ptr<AppContext> m_context;
    std::unique_ptr<VarnuNative> m_native;
    std::unique_ptr<AppUpdate> m_update;
};

}  // namespace varnu
