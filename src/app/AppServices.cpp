#include "app/AppServices.h"

#include <QCoreApplication>

#include "attach/WorkspaceSession.h"
#include "e2e/E2EAttachDriver.h"
#include "features/auth/InvitationInbox.h"
#include "features/auth/LiveAuthService.h"
#include "features/session_controls/SessionControlsModel.h"
#include "platform/SystemSleeps.h"
#include "platform/WebAuthSession.h"
#include "platform/ui/ExternalLinks.h"
#include "state/AppModel.h"
#include "state/NavigationFeed.h"
#include "state/SessionStore.h"
#include "wire/APIClient.h"
#include "wire/GuestAPI.h"

namespace varnu {

AppServices::AppServices(std::unique_ptr<APIClient> api, QSettings& settings, Clock& clock,
                         E2EDeviceRegistry* devices, SealedMemory* sealed, HostTrustService* trust,
                         HostTrustStore* pins, VarnuNative::Desktop desktop, QObject* parent)
    : QObject(parent), m_api(std::move(api)), m_attachAuth(*m_api) {
    m_model = std::make_unique<AppModel>(*m_api, devices);
    m_model->idleE2EGate().setServices(
        E2EGateServices::live(*m_api, devices, trust, pins, sealed, clock));

    // Every session admits its workspace through a driver of its own: plain workspaces
    // attach as they are, encrypted ones through their sealed channel.
    APIClientAttachAuth* auth = &m_attachAuth;
    Clock* sessionClock = &clock;
    APIClient* client = m_api.get();
    m_sessions = std::make_unique<SessionStore>(
        [auth, sessionClock, client, devices, trust, pins, sealed] {
            auto driver = std::make_unique<E2EAttachDriver>(
                E2EGateServices::live(*client, devices, trust, pins, sealed, *sessionClock),
                *sessionClock);
            auto session =
                std::make_unique<WorkspaceSession>(*auth, std::move(driver), *sessionClock);
            session->setHealthProbe(SessionStore::healthProbe(GuestAPI::shared()));
            return session;
        },
        clock);
    SessionStore* sessions = m_sessions.get();
    m_teardown.set(StoreTeardown::Step::Sessions, [sessions] { sessions->detachAll(); });

    AppModel* model = m_model.get();
    m_sessionControls = std::make_unique<SessionControlsModel>(*m_api, clock);
    m_sessionControls->setOnNeedsReload([model] { return model->reload(); });
    m_sessionControls->setPinnedTerminalTheme([model] { return model->pinnedTerminalTheme(); });

    // Signing out empties the stores before the model lets go of the user, so nothing of the
    // old session outlives it.
    connect(m_model.get(), &AppModel::signingOut, this, [this] { tearDownStores(); });

    m_navigation = std::make_unique<NavigationFeed>(*m_model);
    m_webAuth =
        std::make_unique<WebAuthSession>([](const QUrl& url) { return ExternalLinks::open(url); });
    m_auth = std::make_unique<LiveAuthService>(*m_api, GuestAPI::shared(),
                                               [model] { return model->reload(); });
    m_auth->setWebAuth(m_webAuth.get());
    m_auth->setModel(m_model.get());
    m_invitations = std::make_unique<InvitationInbox>();
    m_context = std::make_unique<AppContext>(
        AppContext{*m_model, settings, clock, *m_api, *m_sessions, *m_navigation, m_teardown});
    m_native = std::make_unique<VarnuNative>(settings, clock, desktop);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AppServices::quit);
}

void AppServices::quit() {
    tearDownStores();
    endSystemSleeps();
}

AppServices::~AppServices() {
    // Views of the feed, sessions and commands go before the client they use.
    m_native.reset();
    m_context.reset();
    m_auth.reset();
    m_webAuth.reset();
    m_navigation.reset();
    m_sessionControls.reset();
    m_sessions.reset();
    m_model.reset();
}

}  // namespace varnu
