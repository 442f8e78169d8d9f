#include "features/native/VarnuNative.h"

#include <QGuiApplication>
#include <QSettings>
#include <algorithm>
#include <utility>

#include "features/native/NativeNotifier.h"
#include "features/native/WorkspaceNotificationSubscriptions.h"
#include "platform/Clock.h"
#include "platform/LaunchAtLogin.h"
#include "platform/LauncherBadge.h"
#include "platform/UserDefaults.h"
#include "state/AppModel.h"

namespace varnu {

const QString VarnuNative::kNotFoundNotice = QStringLiteral(
    "Varnu can't find that workspace in this organisation. If it belongs to another one, "
    "switch organisation in Settings ▸ Account and open the link again.");

const QString VarnuNative::kSettingsNotice = QStringLiteral(
    "Varnu couldn't open Settings from here. Use File ▸ Settings… in the menu bar (Ctrl+,).");
// Settings are the signed-in person's: signed out, the menu's way to them is greyed out too.
const QString VarnuNative::kSignedOutSettingsNotice =
    QStringLiteral("You're signed out. Sign in from the main window to change these settings.");

namespace {

bool refreshes(const AppPhase& phase) {
    return phase.is(AppPhase::Kind::Ready) || phase.is(AppPhase::Kind::Reconnecting);
}
}  // namespace

VarnuNative::VarnuNative(QSettings& settings, Clock& clock, Desktop desktop, QObject* parent)
    : QObject(parent),
      m_settings(settings),
      m_clock(clock),
      m_desktop(desktop),
      m_notifier(std::make_unique<NativeNotifier>(settings, desktop.notifications)),
      m_notifications(std::make_unique<WorkspaceNotificationSubscriptions>(clock)),
      m_menuBarVisible(UserDefaults::menuBarVisible.read(settings)),
      m_isActive(
          [] { return qGuiApp && QGuiApplication::applicationState() == Qt::ApplicationActive; }) {}

VarnuNative::~VarnuNative() {
    m_pollRun.cancel();
}

template <typename T>
void VarnuNative::assign(T& field, T value) {
    if (field == value)
        return;
    field = std::move(value);
    Q_EMIT changed();
}

void VarnuNative::start(AppModel& app) {
    if (m_started)
        return;
    m_started = true;
    m_app = &app;
    QPointer<VarnuNative> self(this);
    m_notifier->attach(
        [self](const QString& id) {
            if (self)
                self->focus(id);
        },
        [self](const QString& id) { return self && self->m_isActive() && self->m_viewing == id; });
    m_notifier->refreshConsent();
    m_notifications->setApi(&app.api());
    if (m_desktop.launchAtLogin)
        m_desktop.launchAtLogin->refresh();
    if (qGuiApp && m_followsApplication)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive)
                        applicationActivated();
                    else
                        applicationResigned();
                });
    // Signing out takes the account's notifications away with it: what they point at is no
    // longer there for whoever signs in next.
    connect(&app, &AppModel::signingOut, this, [this] { m_notifier->retractAll(); });
    // "You're signed out" is untrue once the person has signed in: it goes with the sign-in
    // instead of waiting to be dismissed over a signed-in window and in the tray.
    connect(&app, &AppModel::phaseChanged, this, [this] {
        if (m_notice == kSignedOutSettingsNotice && !m_app->phase().is(AppPhase::Kind::SignedOut))
            setNotice(std::nullopt);
    });
    // Every list the model takes is recomputed at once, whoever loaded it: the tray, the
    // badge and the notifications then say what the sidebar and the page say (a workspace
    // resumed from the page stops waiting there and then, not at the next refresh). The
    // ledger so starts from the organisation's first list as soon as it lands, and a turn
    // that begins before the next refresh is announced rather than taken as the start.
    connect(&app, &AppModel::changed, this, &VarnuNative::update);
    update();
    detach(poll(), "workspace watch");
}

void VarnuNative::applicationActivated() {
    update();
    refreshNow();
}

void VarnuNative::applicationResigned() {
    update();
}

QCoro::Task<> VarnuNative::poll() {
    QPointer<VarnuNative> self(this);
    Clock* clock = &m_clock;
    const Generation::Ticket ticket = m_pollRun.current();
    std::chrono::milliseconds delay = kBasePollInterval;
    for (;;) {
        QCoro::Task<> pause = clock->sleep(delay);
        co_await std::move(pause);
        if (!self || !self->m_pollRun.isCurrent(ticket) || !self->m_app)
            co_return;
        const AppPhase phase = self->m_app->phase();
        if (refreshes(phase)) {
            QCoro::Task<> refreshing = self->refresh();
            co_await std::move(refreshing);
            if (!self || !self->m_pollRun.isCurrent(ticket))
                co_return;
            delay = self->m_lastRefreshFailure
                        ? std::min<std::chrono::milliseconds>(delay * 2, kMaxPollInterval)
                        : std::chrono::milliseconds(kBasePollInterval);
        } else {
            if (phase.is(AppPhase::Kind::SignedOut))
                self->signedOutCleanup();
            delay = kBasePollInterval;
        }
    }
}

void VarnuNative::refreshNow() {
    detach(refreshThenResolve(), "workspace refresh");
}

QCoro::Task<> VarnuNative::refreshThenResolve() {
    QPointer<VarnuNative> self(this);
    QCoro::Task<> refreshing = refresh();
    co_await std::move(refreshing);
    // A click waiting on a refresh is answered when one ends: by the refresh under way when
    // this one found one running, otherwise now (this one ran, or nobody is signed in).
    if (self && !self->m_isRefreshing)
        self->resolvePendingFocus();
}

QCoro::Task<> VarnuNative::refresh() {
    if (!m_app || m_isRefreshing || !refreshes(m_app->phase()))
        co_return;
    QPointer<VarnuNative> self(this);
    QPointer<AppModel> app = m_app;
    assign(m_isRefreshing, true);
    QCoro::Task<> loading = app->refreshWorkspaces();
    co_await std::move(loading);
    if (!self)
        co_return;
    m_isRefreshing = false;
    m_lastRefreshFailure = app ? app->loadError() : std::optional<QString>();
    if (!m_lastRefreshFailure)
        m_lastRefreshedAt = m_clock.now();
    Q_EMIT changed();
    update();
    resolvePendingFocus();
    if (self)
        Q_EMIT refreshFinished();
}

std::optional<QString> VarnuNative::currentAccountId() const {
    if (!m_app || !m_app->me() || !m_app->me()->currentAccount)
        return std::nullopt;
    return m_app->me()->currentAccount->id;
}

void VarnuNative::signedOutCleanup() {
    m_notifications->stop();
    m_notifications->reset();
    m_ledger = AttentionLedger{};
    m_lastAccountID.reset();
    assign(m_attention, QList<AttentionItem>());
    if (m_desktop.badge)
        m_desktop.badge->set(0);
}

void VarnuNative::update() {
    if (!m_app)
        return;
    if (m_app->phase().is(AppPhase::Kind::SignedOut)) {
        signedOutCleanup();
        return;
    }
    const std::optional<QString> account = currentAccountId();
    if (account && account != m_lastAccountID) {
        m_lastAccountID = account;
        m_ledger = AttentionLedger{};
        m_notifications->reset();
        // A poll already running reads them now; one that starts below reads them first.
        if (m_notifications->isPolling())
            detach(m_notifications->load(), "notification subscriptions");
    }
    // Until the stored session has been looked at there is nobody whose subscriptions to ask
    // for: the request could only be refused.
    if (!m_app->phase().is(AppPhase::Kind::Launching))
        m_notifications->start();

    const QList<AttentionItem> items = AttentionItem::list(m_app->workspaces());
    assign(m_attention, items);
    if (m_desktop.badge)
        m_desktop.badge->set(int(items.size()));

    // The ledger learns only from a list of the current organisation: primed from anything
    // else (the lists not loaded yet, or still the previous organisation's after a switch),
    // every workspace already waiting would be announced when the real list arrives.
    if (!account || m_app->workspacesAccountId() != account)
        return;
    const AttentionLedger::Change change = m_ledger.change(items);
    m_notifier->retract(change.retract);
    for (const AttentionItem& item : change.announce)
        if (m_notifications->isSubscribed(item.id))
            m_notifier->announce(item);
}

void VarnuNative::setViewing(const std::optional<QString>& workspaceID) {
    assign(m_viewing, workspaceID);
    if (workspaceID)
        m_ledger.view(*workspaceID, m_attention);
    update();
}

bool VarnuNative::hasWorkspace(const QString& id) const {
    if (!m_app)
        return false;
    return std::any_of(m_app->workspaces().cbegin(), m_app->workspaces().cend(),
                       [&id](const Workspace& w) { return w.id == id; });
}

void VarnuNative::deliverFocus(const QString& id) {
    ++m_focusNonce;
    m_focusRequest = FocusRequest{id, m_focusNonce};
    Q_EMIT changed();
    Q_EMIT focusRequested();
}

void VarnuNative::focus(const QString& workspaceID) {
    openMainWindow();
    if (hasWorkspace(workspaceID)) {
        deliverFocus(workspaceID);
        return;
    }
    // A workspace made a moment ago may not be listed yet: look again after a refresh, the
    // one under way when there is one.
    m_pendingFocus = workspaceID;
    if (m_isRefreshing)
        return;
    refreshNow();
}

void VarnuNative::resolvePendingFocus() {
    if (!m_pendingFocus)
        return;
    const QString id = *std::exchange(m_pendingFocus, std::nullopt);
    if (hasWorkspace(id))
        deliverFocus(id);
    else
        setNotice(kNotFoundNotice);
}

void VarnuNative::clearFocusRequest() {
    assign(m_focusRequest, std::optional<FocusRequest>());
}

void VarnuNative::openMainWindow() {
    if (m_windowOpener)
        m_windowOpener();
}

void VarnuNative::openNewWorkspace() {
    openMainWindow();
    setQuickOpenPresented(false);
    setNewWorkspacePresented(true);
    Q_EMIT newWorkspaceRequested();
}

void VarnuNative::openQuickOpen() {
    openMainWindow();
    setNewWorkspacePresented(false);
    setQuickOpenPresented(true);
    Q_EMIT quickOpenRequested();
}

void VarnuNative::openSettings(SettingsPlace place) {
    openMainWindow();
    if (m_settingsOpener && (!m_settingsOwned || m_settingsOwner)) {
        // After the current event, as a menu action has returned.
        QMetaObject::invokeMethod(
            this, [opener = m_settingsOpener, place] { opener(place); }, Qt::QueuedConnection);
        return;
    }
    const bool signedOut = m_app && m_app->phase().is(AppPhase::Kind::SignedOut);
    setNotice(signedOut ? kSignedOutSettingsNotice : kSettingsNotice);
}

void VarnuNative::setQuickOpenPresented(bool presented) {
    assign(m_quickOpenPresented, presented);
}

void VarnuNative::setNewWorkspacePresented(bool presented) {
    assign(m_newWorkspacePresented, presented);
}

void VarnuNative::setNotice(std::optional<QString> notice) {
    assign(m_notice, std::move(notice));
}

void VarnuNative::setMenuBarVisible(bool visible) {
    UserDefaults::menuBarVisible.write(m_settings, visible);
    assign(m_menuBarVisible, visible);
}

}  // namespace varnu
