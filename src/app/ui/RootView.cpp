/*
 * Keeps the content of the main window in step with the app model. A model change queues one pass
 * of follow, which works out the route, swaps the screen if needed, then refreshes the bands, the
 * notice and the automatic retry in that order, because those three depend on the route just set.
 * The bands and the notice also refresh on signals of their own, without a new routing pass.
 * Screens come from the factories in the table, apart from the splash and connection-trouble
 * screens, which are built here.
 */
#include "app/ui/RootView.h"

#include <QVBoxLayout>

#include "app/ui/ConnectionTroubleView.h"
#include "app/ui/SplashView.h"
#include "app/ui/WindowBand.h"
#include "design/Scale.h"
#include "features/native/AppUpdate.h"
#include "features/native/VarnuNative.h"
#include "features/native/ui/NativeNotice.h"
#include "platform/Cancellation.h"
#include "platform/ui/ExternalLinks.h"
#include "state/AppModel.h"
#include "wire/APIClient.h"

namespace varnu {

// Without a user the facts keep their starting values, so whether the profile is complete stays
// absent rather than false.
RouteFacts RootView::routeFacts(const AppModel& model) {
    RouteFacts facts{model.phase(), false, std::nullopt, false};
    if (const auto& me = model.me()) {
        facts.hasUser = true;
        facts.profileComplete = me->user.profileComplete;
        facts.hasCurrentAccount = me->currentAccount.has_value();
    }
    return facts;
}

// Covers what the model and the update check know. The session-not-remembered fact belongs to the
// API client, so updateBands adds it afterwards. With no update check, the build fields keep their
// defaults.
BandFacts RootView::bandFacts(const AppModel& model, const AppUpdate* update) {
    BandFacts facts;
    if (model.me() && model.me()->currentAccount) {
        facts.accountStatus = model.me()->currentAccount->status;
        facts.suspendedReason = model.me()->currentAccount->suspendedReason;
    }
    if (update) {
        facts.offeredBuild = update->offeredBuild();
        facts.runningBuild = update->runningBuild();
        facts.runningShortVersion = update->runningShortVersion();
    }
    facts.loadError = model.loadError();
    return facts;
}

RootView::RootView(AppContext& context, RootScreens screens, QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_screens(std::move(screens)),
      m_retry(context.clock, [this] { return reloadModel(); }) {
    // The band container goes into the layout before any screen, which keeps it at the top. The
    // first follow is a direct call, so a screen exists when the constructor returns and before
    // decorate runs. It also means the first routeChanged goes out before a caller can connect;
    // read route() for the starting value.
    setObjectName("rootView");
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_bands = new QWidget(this);
    m_bands->setObjectName("windowBands");
    m_bandLayout = new QVBoxLayout(m_bands);
    m_bandLayout->setContentsMargins(0, 0, 0, 0);
    m_bandLayout->setSpacing(0);
    m_bands->hide();
    m_layout->addWidget(m_bands);

    connect(&context.model, &AppModel::changed, this, &RootView::scheduleFollow);
    connect(&context.api, &APIClient::sessionNotRemembered, this, &RootView::updateBands);
    if (m_screens.update)
        connect(m_screens.update, &AppUpdate::changed, this, &RootView::updateBands);
    if (m_screens.native)
        connect(m_screens.native, &VarnuNative::changed, this, &RootView::updateNotice);
    follow();
    if (m_screens.decorate)
        m_screens.decorate(this);
}

RootView::~RootView() {
    // The retry callback captures this view, so it is stopped while the members it uses are still
    // intact.
    m_retry.setActive(false);
    // The screens go after this body, and the coordinator may announce a change as they go.
    if (m_screens.native)
        disconnect(m_screens.native, nullptr, this, nullptr);
}

QCoro::Task<> RootView::reloadModel() {
    return m_context.model.reload();
}

void RootView::scheduleFollow() {
    // The model changes several fields in one step (a sign-out empties the user before it
    // sets the phase); the screen follows the step's outcome, once.
    if (m_followPending)
        return;
    m_followPending = true;
    // Two changes in one step give one pass: the first sets the flag and queues the call, the
    // second returns early. Qt drops the queued call if the view is destroyed first.
    QMetaObject::invokeMethod(this, &RootView::follow, Qt::QueuedConnection);
}

void RootView::follow() {
    // Cleared before the model is read, so a change made during this pass queues another one
    // instead of being lost.
    m_followPending = false;
    const AppModel& model = m_context.model;
    const RootRoute route = rootRoute(routeFacts(model));
    const std::optional<QString> message = model.phase().message;
    // m_route starts as Launching, so without m_hasScreen a first route of Launching would look
    // unchanged and leave the window empty. The sign-out message is handed over when the screen is
    // built, so a different message needs a new signed-out screen even though the route is the
    // same.
    if (!m_hasScreen || route != m_route ||
        (route == RootRoute::SignedOut && message != m_signedOutMessage))
        showRoute(route);
    m_signedOutMessage = message;
    if (m_trouble) {
        m_trouble->setPhase(model.phase());
        m_trouble->setLoadError(model.loadError());
    }
    updateBands();
    updateNotice();
    m_retry.setActive(rootShouldAutoRetry(route, model.phase()));
}

void RootView::showRoute(RootRoute route) {
    m_route = route;
    m_hasScreen = true;
    if (m_screen) {
        // Deletion waits for the event loop, since code of the old screen may still be on the
        // stack. A hidden widget takes no room in the layout meanwhile.
        m_screen->hide();
        m_screen->deleteLater();
    }
    AppContext& context = m_context;
    QWidget* screen = nullptr;
    switch (route) {
        case RootRoute::SignedOut:
            screen = m_screens.signedOut(context, context.model.phase().message);
            break;
        case RootRoute::Launching:
            screen = new SplashView();
            break;
        case RootRoute::ConnectionTrouble: {
            ConnectionTroubleView::Actions actions;
            actions.reload = [this] { return reloadModel(); };
            // Copied rather than moved, because this screen can be built again later in the run.
            actions.relaunch = m_screens.relaunch;
            actions.openStatus = m_screens.openStatus;
            m_trouble = new ConnectionTroubleView(std::move(actions));
            screen = m_trouble;
            break;
        }
        case RootRoute::WelcomeProfile:
            screen = m_screens.welcomeProfile(context);
            break;
        case RootRoute::WelcomeAccount:
            screen = m_screens.welcomeAccount(context);
            break;
        case RootRoute::WorkspaceList:
            screen = m_screens.shell(context);
            break;
    }
    m_screen = screen;
    // Changing the parent hides a widget, so show has to come after it. The stretch of 1 gives the
    // screen the height that the bands and the notice leave over.
    screen->setParent(this);
    m_layout->addWidget(screen, 1);
    screen->show();
    // Listeners see the new route and screen here, but follow has not yet refreshed the bands and
    // the notice for them.
    Q_EMIT routeChanged(route);
}

void RootView::updateBands() {
    std::vector<WindowBandSpec> specs;
    if (m_route == RootRoute::WorkspaceList) {
        BandFacts facts = bandFacts(m_context.model, m_screens.update);
        facts.sessionNotRemembered = m_context.api.isSessionNotRemembered();
        specs = windowBands(facts);
    }
    // Rebuild only what changed, so a "Retry now" under way keeps its button.
    QList<WindowBand*> existing = m_bands->findChildren<WindowBand*>(Qt::FindDirectChildrenOnly);
    // Count, order and content must all match. With one band up and two specs wanted, the sizes
    // differ and both bands are built afresh; with one equal spec on each side, the widget stays
    // as it is.
    bool same = existing.size() == qsizetype(specs.size());
    for (qsizetype i = 0; same && i < existing.size(); ++i)
        same = existing[i]->spec() == specs[size_t(i)];
    if (same) {
        m_bands->setVisible(!specs.empty());
        return;
    }
    for (WindowBand* band : existing) {
        m_bandLayout->removeWidget(band);
        delete band;
    }
    for (const WindowBandSpec& spec : specs) {
        auto* band = new WindowBand(spec, m_bands);
        if (spec.kind == WindowBandSpec::Kind::CantReach) {
            auto* retry = new BillingButton(QStringLiteral("Retry now"), BillingButton::Kind::link);
            retry->setObjectName("bandRetry");
            retry->setAccessibleName(QStringLiteral("Retry now"));
            retry->setBusyTitle(QStringLiteral("Retrying…"));
            // A band rebuilt in the middle of a retry gets a new button, which has to start out
            // busy to match.
            retry->setBusy(m_retrying);
            connect(retry, &BillingButton::clicked, this,
                    [this] { detach(retryNow(), "retry now"); });
            band->addControl(retry);
            m_retryButton = retry;
        }
        if (spec.kind == WindowBandSpec::Kind::Update)
            addUpdateControls(band);
        m_bandLayout->addWidget(band);
    }
    m_bands->setVisible(!specs.empty());
}

QCoro::Task<> RootView::retryNow() {
    if (m_retrying)
        co_return;
    // The view can be destroyed while the reload is awaited, so no member may be touched after it
    // until this pointer has been checked.
    QPointer<RootView> self(this);
    m_retrying = true;
    if (m_retryButton)
        m_retryButton->setBusy(true);
    co_await m_context.model.reload();
    if (!self)
        co_return;
    m_retrying = false;
    // Read again after the wait: the bands may have been rebuilt, and this is then the new button,
    // or null if the band has gone.
    if (m_retryButton)
        m_retryButton->setBusy(false);
}

QWidget* RootView::noticeView() const {
    return m_notice;
}

void RootView::updateNotice() {
    if (!m_screens.native)
        return;
    // The main window shell shows the notice in its own banner.
    const std::optional<QString>& notice = m_screens.native->notice();
    // Relies on m_route being current, which is why follow calls this after showRoute.
    const bool shown = notice && m_route != RootRoute::WorkspaceList;
    if (!m_notice) {
        // Made when first needed: most starts never show one, and the first frame waits for
        // every widget built before it.
        if (!shown)
            return;
        // Dismissing clears the notice at the coordinator, so it is gone for the shell's banner
        // too and not just hidden here.
        m_notice = new NativeNotice(QString(), Tone::waiting, [native = m_screens.native] {
            native->setNotice(std::nullopt);
        });
        m_notice->setObjectName(QStringLiteral("rootNotice"));
        m_notice->setContentsMargins(Spacing::m, Spacing::m, Spacing::m, Spacing::m);
        m_notice->hide();
        // Under the bands, above the screen.
        m_layout->insertWidget(m_layout->indexOf(m_bands) + 1, m_notice);
    }
    // A hidden notice keeps its old text; there is no value to read from the optional then.
    if (shown)
        m_notice->setText(*notice);
    m_notice->setVisible(shown);
}

void RootView::addUpdateControls(WindowBand* band) {
    AppUpdate* update = m_screens.update;
    auto* download = new BillingButton(QStringLiteral("Download"), BillingButton::Kind::link);
    download->setObjectName("bandDownload");
    download->setAccessibleName(QStringLiteral("Download"));
    // The person fetches and installs the build; the app only opens its address.
    connect(download, &BillingButton::clicked, this,
            [] { ExternalLinks::open(AppUpdate::downloadURL()); });
    band->addControl(download);
    auto* later = new BillingButton(QStringLiteral("Not now"), BillingButton::Kind::link);
    later->setObjectName("bandNotNow");
    later->setAccessibleName(QStringLiteral("Not now"));
    // The band is not removed here. It goes when updateBands next runs and finds no update spec.
    connect(later, &BillingButton::clicked, this, [update] {
        if (update)
            update->dismiss();
    });
    band->addControl(later);
}

}  // namespace varnu
