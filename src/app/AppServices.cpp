#include "app/AppServices.h"

#include <QCoreApplication>

#include "app/ShellScope.h"
#include "attach/ShellSession.h"
#include "attach/ViewerChannel.h"
#include "attach/WorkspaceSession.h"
#include "design/Theme.h"
#include "e2e/E2EAttachDriver.h"
#include "e2e/E2EDeviceRegistry.h"
#include "e2e/E2EPeerChannels.h"
#include "e2e/HostTrustService.h"
#include "e2e/HostTrustStore.h"
#include "e2e/SealedMemory.h"
#include "features/auth/InvitationInbox.h"
#include "features/auth/LiveAuthService.h"
#include "features/native/AppUpdate.h"
#include "features/session_controls/SessionCommandCalls.h"
#include "features/session_controls/SessionControlsModel.h"
#include "features/sharing/TranscriptSharesModel.h"
#include "features/support/NewsModel.h"
#include "features/support/SupportCalls.h"
#include "features/uploads/UploadCalls.h"
#include "features/uploads/UploadStore.h"
#include "platform/Cancellation.h"
#include "platform/ReduceMotion.h"
#include "platform/SystemSleeps.h"
#include "platform/VarnuKeychain.h"
#include "platform/WebAuthSession.h"
#include "platform/ui/ExternalLinks.h"
#include "state/AppModel.h"
#include "state/NavigationFeed.h"
#include "state/SessionStore.h"
#include "wire/APIClient.h"
#include "wire/GuestAPI.h"

namespace varnu {

AppServices::AppServices(System system, QObject* parent) : QObject(parent) {
    Clock& clock = system.clock;
    const QString service = VarnuKeychain::service();

    // The keyring's side first: the client reports this computer's key fingerprint when it
    // signs out, and reads the stored session either now or when the boot asks for it.
    m_devices = std::make_unique<E2EDeviceRegistry>(system.secrets, service, clock);
    E2EDeviceRegistry* devices = m_devices.get();
    APIClient::DeviceFingerprint fingerprint = [devices] {
        return devices->fingerprintIfAvailable();
    };
    if (system.keyring)
        m_api = std::make_unique<APIClient>(APIClient::LoadLater{system.keyring}, system.secrets,
                                            clock, std::move(fingerprint));
    else
        m_api = std::make_unique<APIClient>(system.secrets, clock, std::move(fingerprint));
    m_guest = std::make_unique<GuestAPI>();
    if (system.reachability) {
        // Requests made while the system reports no network wait for one.
        m_api->waitForConnectivity(system.reachability);
        m_guest->waitForConnectivity(system.reachability, clock);
    }
    // The memory of sealed workspaces is read once, beside the stored session and before it,
    // on the keyring's own thread; a plain workspace never waits for the keyring after that.
    m_sealed = std::make_unique<SealedMemory>(system.secrets, service, system.keyring);
    if (system.keyring)
        detach(m_sealed->load(), "read the sealed workspaces");
    m_pins = std::make_unique<HostTrustStore>(system.secrets, service, clock);
    m_trust = std::make_unique<HostTrustService>(*m_pins);
    m_peers = std::make_unique<E2EPeerChannels>();

    // What the views read while they paint: the reduce-motion switch and the theme.
    m_motion = std::make_unique<ReduceMotion>();
    ReduceMotion::install(m_motion.get());
    if (system.appearance) {
        m_theme = std::make_unique<Theme>(&system.settings, *system.appearance);
        Theme::install(m_theme.get());
    }

    m_attachAuth = std::make_unique<APIClientAttachAuth>(*m_api);
    m_model = std::make_unique<AppModel>(*m_api, devices);
    HostTrustService* trust = m_trust.get();
    HostTrustStore* pins = m_pins.get();
    SealedMemory* sealed = m_sealed.get();
    m_model->idleE2EGate().setServices(
        E2EGateServices::live(*m_api, devices, trust, pins, sealed, clock));

    // Every session admits its workspace through a driver of its own: plain workspaces
    // attach as they are, encrypted ones through their sealed channel.
    APIClientAttachAuth* auth = m_attachAuth.get();
    Clock* sessionClock = &clock;
    APIClient* client = m_api.get();
    E2EPeerChannels* peers = m_peers.get();
    GuestAPI* guest = m_guest.get();
    m_sessions = std::make_unique<SessionStore>(
        [auth, sessionClock, client, devices, trust, pins, sealed, peers, guest] {
            auto driver = std::make_unique<E2EAttachDriver>(
                E2EGateServices::live(*client, devices, trust, pins, sealed, *sessionClock),
                *sessionClock, peers);
            auto session =
                std::make_unique<WorkspaceSession>(*auth, std::move(driver), *sessionClock);
            session->setHealthProbe(SessionStore::healthProbe(*guest));
            return session;
        },
        clock);
    // A workspace's plain shell attaches as the agent's terminal does, through a driver of its
    // own.
    m_sessions->setShellFactory([auth, sessionClock, client, devices, trust, pins, sealed, peers,
                                 guest](const Workspace& workspace) {
        auto driver = std::make_unique<E2EAttachDriver>(
            E2EGateServices::live(*client, devices, trust, pins, sealed, *sessionClock),
            *sessionClock, peers);
        auto session =
            std::make_unique<ShellSession>(*auth, std::move(driver), *sessionClock,
                                           SessionStore::spawnThrough(*client), workspace);
        session->setHealthProbe(SessionStore::healthProbe(*guest));
        return session;
    });
    SessionStore* sessions = m_sessions.get();
    m_teardown.set(StoreTeardown::Step::Sessions, [sessions] { sessions->detachAll(); });
    // A queue lives as long as its workspace's tab, not as its session: a hibernated session
    // leaves it be; signing out and another organisation end it after the sessions.
    m_uploads = std::make_unique<UploadStore>(*m_model, *m_sessions, UploadCalls::live(*m_api),
                                              *m_attachAuth, clock);
    UploadStore* uploads = m_uploads.get();
    m_teardown.set(StoreTeardown::Step::Uploads, [uploads] { uploads->teardownAll(); });
    // A shared conversation is read through the same encrypted channel services as the
    // person's own workspaces, with this computer's key registered to the reader.
    m_shares = std::make_unique<TranscriptSharesModel>(clock);
    m_shares->setCalls(SharesCalls::live(*m_api));
    m_shares->makeWatcher = [auth, sessionClock, client, devices, trust, pins,
                             sealed](ConversationLink& conversation) {
        return std::make_unique<TranscriptWatchSession>(
            *auth, *sessionClock, conversation,
            ViewerChannel::live(
                E2EGateServices::live(*client, devices, trust, pins, sealed, *sessionClock)),
            sealed);
    };
    TranscriptSharesModel* shares = m_shares.get();
    m_teardown.set(StoreTeardown::Step::Shares, [shares] { shares->clear(); });

    AppModel* model = m_model.get();
    m_sessionControls = std::make_unique<SessionControlsModel>(
        std::make_shared<APISessionCommandCalls>(*m_api), clock);
    m_sessionControls->setOnNeedsReload([model] { return model->reload(); });
    m_sessionControls->setPinnedTerminalTheme([model] { return model->pinnedTerminalTheme(); });

    // Signing out empties the stores before the model lets go of the user, so nothing of the
    // old session outlives it.
    connect(m_model.get(), &AppModel::signingOut, this, [this] { tearDownStores(); });

    m_navigation = std::make_unique<NavigationFeed>(*m_model);
    // What a live session knows outranks an older poll: an attached session shows its
    // workspace live in the model's list, and its row takes its place at once.
    connect(m_sessions.get(), &SessionStore::attachedChanged, model,
            [model](const QString& workspaceId, bool attached) {
                if (attached)
                    model->noteAttached(workspaceId);
            });
    m_navigation->followSessions(*m_sessions);
    // A workspace that ends ends its live terminal, whether its tab is in front or not.
    connect(model, &AppModel::workspacesChanged, sessions,
            [model, sessions] { sessions->followWorkspaces(model->workspaces()); });
    m_webAuth =
        std::make_unique<WebAuthSession>([](const QUrl& url) { return ExternalLinks::open(url); });
    m_auth = std::make_unique<LiveAuthService>(AuthCalls::live(*m_api), *m_guest,
                                               [model] { return model->reload(); });
    m_auth->setWebAuth(m_webAuth.get());
    m_auth->setModel(m_model.get());
    m_invitations = std::make_unique<InvitationInbox>();
    m_news = std::make_unique<NewsModel>(SupportSession::of(*m_model), SupportCalls::live(*m_api),
                                         system.settings, clock);
    m_news->follow(*m_model);
    m_context =
        std::make_unique<AppContext>(AppContext{*m_model, system.settings, clock, *m_api,
                                                *m_sessions, *m_navigation, m_teardown, *m_motion});
    m_native = std::make_unique<VarnuNative>(system.settings, clock, system.desktop);
    m_update =
        std::make_unique<AppUpdate>([guest] { return guest->latestBuild(); }, clock,
                                    AppUpdate::compiledBuild(), AppUpdate::compiledShortVersion());
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AppServices::quit);
}

std::unique_ptr<ShellScope> AppServices::makeShellScope() {
    return std::make_unique<ShellScope>(context(), sessionControls(), news(), shares(), uploads());
}

void AppServices::quit() {
    tearDownStores();
    endSystemSleeps();
}

AppServices::~AppServices() {
    // Views of the feed, sessions and commands go before the client they use.
    m_update.reset();
    m_native.reset();
    m_context.reset();
    m_news.reset();
    m_auth.reset();
    m_webAuth.reset();
    m_navigation.reset();
    m_sessionControls.reset();
    m_shares.reset();
    m_uploads.reset();
    m_sessions.reset();
    m_model.reset();
    m_attachAuth.reset();
    if (m_theme && &Theme::current() == m_theme.get())
        Theme::install(nullptr);
    if (&ReduceMotion::current() == m_motion.get())
        ReduceMotion::install(nullptr);
}

}  // namespace varnu
