#include "app/ui/VarnuApp.h"

#include <QApplication>
#include <QProcess>
#include <QSettings>

#include "app/ui/MainWindow.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "platform/BundledResources.h"
#include "platform/Cancellation.h"
#include "platform/Diagnostics.h"
#include "platform/SystemAppearance.h"

namespace varnu {

VarnuApp::VarnuApp(StartupOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_instance(SystemClock::shared()) {
    connect(&m_instance, &SingleInstance::activationRequested, this, &VarnuApp::openMainWindow);
}

VarnuApp::~VarnuApp() {
    delete m_main;
    if (m_theme)
        Theme::install(nullptr);
}

void VarnuApp::launch() {
    detach(run(), "start-up");
}

QCoro::Task<> VarnuApp::run() {
    QPointer<VarnuApp> self(this);
    const SingleInstance::Result result =
        co_await m_instance.claim(m_options.url, m_options.relaunchedFrom);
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
    // Window chrome needs no observers here: the desktop draws the title bar and each window
    // gets its identity and sizes when it is made (WindowChrome).
    ensureBundledResources();
    VarnuFont::reportFailures(VarnuFont::registerBundledFonts());

    m_settings = std::make_unique<QSettings>();
    m_appearance = std::make_unique<PortalAppearance>();
    m_theme = std::make_unique<Theme>(m_settings.get(), *m_appearance);
    Theme::install(m_theme.get());
    openMainWindow();
}

void VarnuApp::openMainWindow() {
    if (!m_instance.isPrimary())
        return;
    if (!m_main) {
        m_main = new MainWindow();
        m_main->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    m_main->show();
    m_main->raise();
    m_main->activateWindow();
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
