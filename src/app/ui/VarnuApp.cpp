#include "app/ui/VarnuApp.h"

#include <QApplication>
#include <QIcon>
#include <QProcess>
#include <QSettings>
#include <QThreadPool>
#include <utility>

#include "app/AppServices.h"
#include "app/DesktopSystem.h"
#include "app/ui/AfterFirstPaint.h"
#include "app/ui/NativeTray.h"
#include "app/ui/WindowChrome.h"
#include "design/VarnuFont.h"
#include "design/ui/FocusRing.h"
#include "design/ui/PlainToolTips.h"
#include "design/ui/VarnuStyle.h"
#include "features/native/AppUpdate.h"
#include "features/native/VarnuNative.h"
#include "features/support/ui/StatusView.h"
#include "platform/AppIdentity.h"
#include "platform/BundledResources.h"
#include "platform/Cancellation.h"
#include "platform/Diagnostics.h"
#include "platform/ReduceMotion.h"
#include "platform/SecretStore.h"
#include "platform/VarnuKeychain.h"
#include "platform/WebAuthSession.h"
#include "state/AppModel.h"
#include "wire/APIClient.h"
#include "wire/SystemReachability.h"

namespace varnu {

VarnuApp::VarnuApp(StartupOptions options, std::function<void()> awaitFontCaches, QObject* parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_awaitFontCaches(std::move(awaitFontCaches)),
      m_instance(SystemClock::shared()) {
    m_keyring.setMaxThreadCount(1);
    connect(&m_instance, &SingleInstance::activationRequested, this, &VarnuApp::openMainWindow);
    connect(&m_instance, &SingleInstance::urlReceived, this, &VarnuApp::urlReceived);
}

AppModel* VarnuApp::model() const {
    return m_services ? &m_services->model() : nullptr;
}

VarnuApp::~VarnuApp() {
    // The keyring's jobs use the store, which goes with this object; held ones never ran.
    m_heldKeyringJobs.clear();
    m_keyring.waitForDone();
    delete m_main;
    delete m_status;
    // The tray follows the coordinator, the model and the theme: it goes before them, or
    // the theme's last change would reach it with the coordinator already gone.
    m_tray.reset();
    // The services (and the theme they installed) go before the desktop's side they use.
    m_services.reset();
}

void VarnuApp::launch() {
    detach(run(), "start-up");
}

QCoro::Task<> VarnuApp::run() {
    QPointer<VarnuApp> self(this);
    const SingleInstance::Result result = co_await m_instance.claim(
        m_options.url, m_options.relaunchedFrom, SingleInstance::Listening::Later);
    if (!self)
        co_return;
    if (result.outcome == SingleInstance::Outcome::Yielded) {
        Diagnostics::line("[varnu] ", SingleInstance::yieldText(result.ownerPid));
        // Queued: the claim may finish before the event loop has started.
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        co_return;
    }
    startUp();
}

void VarnuApp::startUp() {
    // Window chrome needs no observers here: the desktop draws the title bar, and each
    // window gets its identity and sizes when it is made (WindowChrome).
    ensureBundledResources();
    if (m_awaitFontCaches)
        std::exchange(m_awaitFontCaches, nullptr)();
    VarnuFont::reportFailures(VarnuFont::registerBundledFonts());
    // Menus, scroll bars and focus rings come from the design system, never the stock look.
    QApplication::setStyle(new VarnuStyle);
    FocusRing::install();
    // Tooltips show outside names: never as rich text.
    PlainToolTips::install();

    // The desktop's side, then every long-lived service, built once by the composition
    // root. Nothing reads the keyring before the window is up: the stored session is read
    // when the window's boot asks for it, on the one keyring worker, as the clean-up below is.
    m_system = std::make_unique<DesktopSystem>();
    m_services =
        std::make_unique<AppServices>(m_system->system(SystemClock::shared(), keyringRunner()));
    // Animations stop when the desktop asks for less motion.
    m_services->motion().readFromDesktop();
    // The coordinator brings the main window forward through the one path that also makes
    // it again after it was closed.
    m_services->native().setWindowOpener([this] { openMainWindow(); });

    // A single sign-on callback comes back as a URL handed over by a later copy; the session
    // takes it only while a trip waits for one.
    WebAuthSession* webAuth = &m_services->webAuth();
    connect(this, &VarnuApp::urlReceived, webAuth, [webAuth](const QString& url) {
        if (!webAuth->deliver(url))
            qInfo("[varnu] a handed-over link was not a sign-in this copy is waiting for");
    });
    if (!m_options.url.isEmpty())
        Q_EMIT urlReceived(m_options.url);
    openMainWindow();
    // What the first screen does not show waits until it is on screen: the network report
    // (a request made before then waits for it, loaded from the event loop), the hand-over
    // socket (a later copy keeps trying to reach this one meanwhile) and the tray icon.
    QPointer<VarnuApp> self(this);
    afterFirstPaint(m_main, [self] {
        if (self)
            self->finishStartUp();
    });

    // Items under older service names are cleaned once per profile, after the window is up
    // and off this thread: each look costs a keyring round trip. Settings objects are not
    // shared between threads, so the job opens its own on the same file.
    SecretStore* secrets = &m_system->secrets();
    keyringRunner()([secrets] {
        QSettings settings;
        VarnuKeychain(*secrets).potaUnaVolta(settings);
    });
}

void VarnuApp::finishStartUp() {
    if (m_tray)
        return;
    openKeyring();
    // The desktop's watch (notifications, their subscriptions, launch at login) outlives the
    // window; its first poll of the subscriptions is a request the first screen never shows.
    m_services->native().start(m_services->model());
    m_system->reachability().load();
    m_instance.listen();
    m_services->update().start();
    // The window's icon: the installed theme's, else the one built in.
    QApplication::setWindowIcon(QIcon::fromTheme(QString::fromLatin1(kBundleId),
                                                 QIcon(QStringLiteral(":/varnu/icons/app.svg"))));
    m_tray = std::make_unique<NativeTray>(m_services->native(), m_services->model(),
                                          [] { QCoreApplication::quit(); });
}

WorkerRunner VarnuApp::keyringRunner() {
    // One thread: the keyring's items are read and written in the order asked. Until the first
    // paint is over the jobs wait here: the boot's read of the stored session shows nothing
    // before then (the splash is up), and starting the thread, loading the keyring library and
    // opening its bus connection would cost the first frame. Asked of on this thread only.
    return [this](std::function<void()> job) {
        if (m_keyringOpen)
            m_keyring.start(std::move(job));
        else
            m_heldKeyringJobs.push_back(std::move(job));
    };
}

void VarnuApp::openKeyring() {
    if (m_keyringOpen)
        return;
    m_keyringOpen = true;
    std::vector<std::function<void()>> held = std::move(m_heldKeyringJobs);
    m_heldKeyringJobs.clear();
    for (std::function<void()>& job : held)
        m_keyring.start(std::move(job));
}

RootScreens VarnuApp::screens() {
    RootScreens screens = RootScreens::defaults(*m_services);
    screens.relaunch = [this] { relaunch(); };
    screens.openStatus = [this] { openStatusWindow(); };
    return screens;
}

void VarnuApp::openMainWindow() {
    if (!m_instance.isPrimary() || !m_services)
        return;
    if (!m_main) {
        m_main = new MainWindow(m_services->context(), screens());
        m_main->setAttribute(Qt::WA_DeleteOnClose, true);
    }
    m_main->show();
    m_main->raise();
    m_main->activateWindow();
}

void VarnuApp::openStatusWindow() {
    if (!m_services)
        return;
    if (!m_status) {
        // The window polls while it is open; closing it ends the poll.
        m_status =
            new StatusView(liveStatusFetch(m_services->guest()), m_services->context().clock);
        m_status->setAttribute(Qt::WA_DeleteOnClose, true);
        WindowChrome::configureStatus(m_status);
    }
    m_status->show();
    m_status->raise();
    m_status->activateWindow();
}

bool VarnuApp::relaunch() {
    qint64 pid = 0;
    const bool started = QProcess::startDetached(
        QCoreApplication::applicationFilePath(),
        StartupOptions::relaunchArguments(QCoreApplication::applicationPid()), QString(), &pid);
    if (!started) {
        qCWarning(logApp) << "relaunch: the new copy could not be started";
        return false;
    }
    // Let go at once so the new copy's check finds the way free, then quit normally.
    m_instance.release();
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    return true;
}

}  // namespace varnu
