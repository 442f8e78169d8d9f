/*
 * Keeps the hosts store current and carries out the person's actions on it. A polling loop
 * refreshes the host list, publishes it, settles the updates being watched and then loads the
 * invitations. The list lives in the attached app state, or in the store itself when there is
 * none. Coroutines can outlive the store, so they hold a guarded pointer and check it after a wait
 * before they touch members again. Tickets tell a loop or request that a later one has taken over,
 * and a question suspends its action until an answer settles it.
 */
#include "features/hosts/HostsModel.h"

#include <QTimer>
#include <algorithm>

#include "state/AppModel.h"
#include "state/CurrentAccountWatch.h"
#include "state/NavigationData.h"

namespace varnu {

// A confirmation's answer and the action waiting for it. The action's frame keeps it alive;
// the awaiter holds a plain pointer so it stays trivially destructible.
struct HostsModel::PendingAnswer {
    // Set while a coroutine is suspended on this answer, and null otherwise.
    std::coroutine_handle<> waiter;
    bool answered = false;
    bool proceed = false;

    // The first answer counts and later ones are ignored. The handle is cleared before it is
    // resumed, so it can't be resumed twice. The waiting coroutine continues inside this call, so
    // a caller must have its own state in order beforehand.
    void settle(bool yes) {
        if (answered)
            return;
        answered = true;
        proceed = yes;
        if (auto h = std::exchange(waiter, nullptr))
            h.resume();
    }
};

namespace {
struct AnswerAwaiter {
    bool* answered;
    std::coroutine_handle<>* waiter;
    // An answer can arrive before the wait begins, for instance from a listener that replies as
    // soon as the question is announced. Suspending then would leave nobody to resume the
    // coroutine.
    bool await_ready() const noexcept { return *answered; }
    void await_suspend(std::coroutine_handle<> h) const noexcept { *waiter = h; }
    void await_resume() const noexcept {}
};

bool isLive(WorkspaceStatus status) {
    return status == WorkspaceStatus::spawning || status == WorkspaceStatus::running ||
           status == WorkspaceStatus::idle || status == WorkspaceStatus::awaitingInput;
}
}  // namespace

HostsModel::HostsModel(Clock& clock, QObject* parent) : QObject(parent), m_clock(clock) {}

// The answers are put off to the event loop because a QPointer to the store is cleared in
// ~QObject, which runs after this body. An action resumed right here would still take the store
// for alive. The lambdas own the shared pointers until then.
HostsModel::~HostsModel() {
    // An action still waiting for an answer hears "no" once the store is gone; it finds
    // the store gone and ends.
    if (std::shared_ptr<PendingAnswer> pending = std::exchange(m_pendingAnswer, nullptr))
        QTimer::singleShot(0, [pending] { pending->settle(false); });
    if (std::shared_ptr<PendingAnswer> lists = std::exchange(m_appLists, nullptr))
        QTimer::singleShot(0, [lists] { lists->settle(false); });
}

void HostsModel::attach(AppModel& app, HostsCalls calls) {
    followApp(&app);
    m_calls = std::move(calls);
    // Sent last, when both the source of the list and the calls are in place.
    emitField(&HostsModel::attachedChanged);
}

void HostsModel::attach(HostsCalls calls) {
    followApp(nullptr);
    m_calls = std::move(calls);
    emitField(&HostsModel::attachedChanged);
}

void HostsModel::followApp(AppModel* app) {
    if (m_app == app)
        return;
    if (m_app)
        disconnect(m_app.data(), &AppModel::hostsChanged, this, nullptr);
    // A copy is needed: hosts() returns a reference, and its source changes on the next line.
    const HostList before = hosts();
    m_app = app;
    // The watch is tied to the former app state, so it goes even when no new one follows.
    m_accountWatch.reset();
    if (app) {
        m_accountWatch =
            std::make_unique<CurrentAccountWatch>(*app, [this] { forgetOrganisation(); });
        connect(app, &AppModel::hostsChanged, this, [this] {
            // While publishHosts() hands a list to the app state, this echo is muted; otherwise
            // listeners would hear of the same publication twice.
            if (!m_publishing)
                emitField(&HostsModel::hostsChanged);
        });
    }
    if (hosts() != before)
        emitField(&HostsModel::hostsChanged);
}

void HostsModel::forgetOrganisation() {
    // Cancelling comes before clearing: an old request that landed afterwards would put the former
    // organisation's data back.
    cancelInFlight();
    // Fields that are already empty send no signal.
    auto empty = [this](auto& field, void (HostsModel::*signal)()) {
        if (field.isEmpty())
            return;
        field.clear();
        emitField(signal);
    };
    empty(m_users, &HostsModel::usersChanged);
    empty(m_invites, &HostsModel::invitesChanged);
    empty(m_roots, &HostsModel::rootsChanged);
    empty(m_clis, &HostsModel::clisChanged);
    empty(m_pings, &HostsModel::pingsChanged);
    empty(m_orphans, &HostsModel::orphansChanged);
    empty(m_upgradeWatch, &HostsModel::upgradeWatchChanged);
    setIfChanged(m_loadFailure, std::optional<QString>(), &HostsModel::loadFailureChanged);
    setIfChanged(m_expectingChangeUntil, std::optional<QDateTime>(),
                 &HostsModel::expectingChangeUntilChanged);
    if (m_notice)
        setNotice(std::nullopt);
    // A question about one of the old machines is answered no.
    if (m_confirmation)
        answerConfirmation(m_confirmation->id, false);
}

// The reference points into whichever list is in use and follows its changes, so copy what must
// outlast a publication or a new attach.
const HostList& HostsModel::hosts() const {
    return m_app ? m_app->hosts() : m_hosts;
}

std::optional<QString> HostsModel::accountOfApp() const {
    if (!m_app || !m_app->me() || !m_app->me()->currentAccount)
        return std::nullopt;
    return m_app->me()->currentAccount->id;
}

void HostsModel::publishHosts(QList<AgentHost> list, const std::optional<QString>& account,
                              Generation::Ticket since) {
    if (m_app) {
        // The app state announces its own change; the store announces one below.
        const bool publishing = std::exchange(m_publishing, true);
        // A listener to the app state's signals may delete this store, so it is checked before a
        // member is written again.
        QPointer<HostsModel> self(this);
        m_app->takeHosts(std::move(list), account, since);
        if (!self)
            return;
        // Putting back the former value, and not simply false, keeps an outer publication muted
        // when one runs inside another.
        m_publishing = publishing;
    } else {
        m_hosts = sorted(std::move(list));
    }
    // Readers hear of every publication, also of an equal list.
    emitField(&HostsModel::hostsChanged);
}

// Directly connected listeners run inside this call, so the field must have its new value first.
// The field's own signal goes out before the general one.
void HostsModel::emitField(void (HostsModel::*signal)()) {
    Q_EMIT(this->*signal)();
    Q_EMIT changed();
}

QSet<HostsTask> HostsModel::busy() const {
    QSet<HostsTask> keys;
    for (auto it = m_busy.cbegin(); it != m_busy.cend(); ++it)
        keys.insert(it.key());
    return keys;
}

// Tasks are counted and not just flagged. If the same task runs twice at once the count is 2; when
// the first ends it drops to 1 and the task still shows as busy.
void HostsModel::addBusy(const HostsTask& task) {
    ++m_busy[task];
    emitField(&HostsModel::busyChanged);
}

void HostsModel::removeBusy(const HostsTask& task) {
    auto it = m_busy.find(task);
    // A task that was not entered is ignored, without a signal.
    if (it == m_busy.end())
        return;
    if (--it.value() <= 0)
        m_busy.erase(it);
    emitField(&HostsModel::busyChanged);
}

void HostsModel::setNotice(std::optional<HostsNotice> notice) {
    m_notice = std::move(notice);
    emitField(&HostsModel::noticeChanged);
}

void HostsModel::post(std::optional<QString> hostId, QString text, HostsTone tone,
                      std::optional<QString> detail) {
    setNotice(HostsNotice::make(std::move(hostId), std::move(text), tone, std::move(detail)));
}

void HostsModel::report(const HostsFailure& failure, std::optional<QString> hostId) {
    if (failure.isUnauthorised())
        return;
    post(std::move(hostId), failure.text(), HostsTone::failed, failure.serverDetail());
}

// Sets the time until which run() uses its short pause: 120 seconds asked for at 10:00:00 last
// until 10:02:00. A later call replaces the deadline, even with an earlier one.
void HostsModel::expectChangeFor(std::chrono::seconds window) {
    setIfChanged(m_expectingChangeUntil,
                 std::optional<QDateTime>(m_clock.now().addSecs(window.count())),
                 &HostsModel::expectingChangeUntilChanged);
}

QCoro::Task<bool> HostsModel::confirm(HostsConfirmation question) {
    // A fresh id lets answerConfirmation() tell this question from one it has replaced.
    question.id = QUuid::createUuid();
    auto pending = std::make_shared<PendingAnswer>();
    std::shared_ptr<PendingAnswer> replaced = std::exchange(m_pendingAnswer, pending);
    m_confirmation = question;
    emitField(&HostsModel::confirmationChanged);
    // A question that is replaced before it was answered counts as declined.
    if (replaced)
        replaced->settle(false);
    co_await AnswerAwaiter{&pending->answered, &pending->waiter};
    // Reads just what this frame holds, because the store may be gone by now.
    co_return pending->proceed;
}

void HostsModel::answerConfirmation(const QUuid& id, bool proceed) {
    // An answer to a question that has since been replaced or answered is dropped.
    if (!m_confirmation || m_confirmation->id != id)
        return;
    // The question is cleared before the answer is delivered. The resumed action may ask its next
    // question at once, and clearing afterwards would wipe that one out.
    std::shared_ptr<PendingAnswer> pending = std::exchange(m_pendingAnswer, nullptr);
    m_confirmation.reset();
    emitField(&HostsModel::confirmationChanged);
    if (pending)
        pending->settle(proceed);
}

// The follow-up is taken by value and so lives in this frame until its task has ended, which a
// coroutine lambda with captures depends on. It runs after a yes, provided the store still exists.
QCoro::Task<> HostsModel::askThen(HostsConfirmation question, std::function<QCoro::Task<>()> then) {
    QPointer<HostsModel> self(this);
    QCoro::Task<bool> asking = confirm(std::move(question));
    const bool yes = co_await std::move(asking);
    if (!self || !yes)
        co_return;
    QCoro::Task<> running = then();
    co_await std::move(running);
}

QCoro::Task<> HostsModel::follow(Reloads reloads) {
    QPointer<HostsModel> self(this);
    // The loads run one after another in the order given, and the rest are skipped once the store
    // is gone.
    for (const std::function<QCoro::Task<>()>& load : reloads.loads) {
        QCoro::Task<> loading = load();
        co_await std::move(loading);
        if (!self)
            co_return;
    }
    if (!reloads.hostsAndApp)
        co_return;
    QCoro::Task<> refreshing = refresh();
    co_await std::move(refreshing);
    if (!self)
        co_return;
    QCoro::Task<> reload = reloadApp();
    co_await std::move(reload);
}

QCoro::Task<> HostsModel::reloadApp() {
    if (QPointer<AppModel> app = m_app) {
        QCoro::Task<> reload = app->reload();
        co_await std::move(reload);
    }
}

// Derived queries.

std::optional<AgentHost> HostsModel::host(const std::optional<QString>& id) const {
    if (!id)
        return std::nullopt;
    // The result is a copy, so it stays valid when the list is replaced.
    for (const AgentHost& h : hosts())
        if (h.id == *id)
            return h;
    return std::nullopt;
}

namespace {
std::optional<QString> roleOf(const AppModel* app) {
    if (!app || !app->me() || !app->me()->currentAccount)
        return std::nullopt;
    return app->me()->currentAccount->role;
}
}  // namespace

std::optional<bool> HostsModel::canAdminister() const {
    const std::optional<QString> role = roleOf(m_app.data());
    // No value means the role isn't known, which callers can tell apart from a plain no.
    if (!role)
        return std::nullopt;
    return *role == QLatin1String("owner") || *role == QLatin1String("admin");
}

std::optional<bool> HostsModel::isOwner() const {
    const std::optional<QString> role = roleOf(m_app.data());
    if (!role)
        return std::nullopt;
    return *role == QLatin1String("owner");
}

QList<Workspace> HostsModel::workspaces(const QString& hostId) const {
    QList<Workspace> out;
    if (!m_app)
        return out;
    for (const Workspace& w : m_app->workspaces())
        if (w.agentHostId == hostId)
            out.append(w);
    return out;
}

QList<Workspace> HostsModel::liveWorkspaces(const QString& hostId) const {
    QList<Workspace> out;
    for (const Workspace& w : workspaces(hostId))
        if (isLive(w.status))
            out.append(w);
    return out;
}

bool HostsModel::isUpgrading(const AgentHost& host) const {
    // An update counts as running while its request is out, and afterwards for as long as its
    // watch lasts.
    if (m_busy.contains(HostsTask{HostsTask::Kind::upgrade, host.id, {}}))
        return true;
    auto it = m_upgradeWatch.constFind(host.id);
    // Expired watches are removed only after a successful load, so the deadline has to be compared
    // here too.
    return it != m_upgradeWatch.cend() && it->until > m_clock.now();
}

bool HostsModel::isClosingAnyOrphan(const QString& hostId) const {
    // The keys are matched by kind and host alone, whichever session is being closed.
    for (auto it = m_busy.cbegin(); it != m_busy.cend(); ++it)
        if (it.key().kind == HostsTask::Kind::closeOrphan && it.key().id == hostId)
            return true;
    return false;
}

HostList HostsModel::sorted(QList<AgentHost> hosts) {
    return AppModel::sortedHosts(std::move(hosts));
}

// Refresh and polling.

QCoro::Task<> HostsModel::run() {
    QPointer<HostsModel> self(this);
    // Taking a new ticket retires an earlier loop: it finds its own ticket outdated at its next
    // check and ends, so two loops don't go on polling side by side.
    const Generation::Ticket ticket = m_polling.begin();
    // At sign-in the app state is loading its lists, the hosts among them: the first poll
    // takes that answer rather than asking for the same list a moment later.
    bool fromApp = false;
    if (appListsComing()) {
        QCoro::Task<bool> waiting = appListsLoaded();
        fromApp = co_await std::move(waiting);
        if (!self || !m_polling.isCurrent(ticket))
            co_return;
    }
    while (true) {
        // The flag is used up in the first round, so later rounds ask the control plane. If the
        // app state was detached during the wait, the first round asks as well.
        if (std::exchange(fromApp, false) && m_app) {
            loaded(m_app->latestAgentBuild());
            QCoro::Task<> invites = loadMyInvites();
            co_await std::move(invites);
        } else {
            QCoro::Task<> refreshing = refresh();
            co_await std::move(refreshing);
        }
        if (!self || !m_polling.isCurrent(ticket))
            co_return;
        // Decided after the poll, so a change expected since the last round already shortens this
        // pause.
        const bool fast = m_expectingChangeUntil && *m_expectingChangeUntil > m_clock.now();
        // The time the computer spends asleep counts: on waking, a pause that has passed
        // polls at once.
        QCoro::Task<> pause = m_clock.sleepContinuous(fast ? kFastPollPause : kPollPause);
        co_await std::move(pause);
        if (!self || !m_polling.isCurrent(ticket))
            co_return;
    }
}

QCoro::Task<> HostsModel::refresh() {
    QPointer<HostsModel> self(this);
    const Generation::Ticket request = m_listRequests.begin();
    // The answer belongs to the organisation and the app state's loads of now.
    const QPointer<AppModel> app = m_app;
    // These are read before the request goes out; read after the wait, they could describe another
    // organisation than the one the answer is about.
    const std::optional<QString> account = accountOfApp();
    const Generation::Ticket since = app ? app->loadTicket() : 0;
    QCoro::Task<HostsResult<AgentHostsResponse>> listing =
        perform<AgentHostsResponse>(HostsTask{HostsTask::Kind::list, {}, {}}, kDeadline,
                                    [](const HostsCalls& calls) { return calls.hosts(); });
    HostsResult<AgentHostsResponse> result = co_await std::move(listing);
    // A newer refresh started while this one was out: its answer is the one that counts.
    if (!self || result.cancelled() || !m_listRequests.isCurrent(request))
        co_return;
    if (result.ok()) {
        // Re-attached meanwhile: the answer is no longer this app state's to take.
        if (m_app == app) {
            publishHosts(std::move(result.value->hosts), account, since);
            if (!self)
                co_return;
        }
        // Has to follow the publication, because settling the update watches compares the builds
        // in the new list.
        loaded(result.value->latestAgentBuild);
    } else {
        // A refused session ends the refresh without a message and leaves the invitations unasked.
        if (result.failure->isUnauthorised())
            co_return;
        // The previous hosts stay in place and the failure is kept beside them. A failed first
        // attempt also counts as loaded, so that state doesn't depend on a success.
        setIfChanged(m_loadFailure, std::optional<QString>(result.failure->text()),
                     &HostsModel::loadFailureChanged);
        setIfChanged(m_hasLoaded, true, &HostsModel::hasLoadedChanged);
    }
    QCoro::Task<> invites = loadMyInvites();
    co_await std::move(invites);
}

void HostsModel::loaded(std::optional<qint64> latestAgentBuild) {
    setIfChanged(m_latestAgentBuild, latestAgentBuild, &HostsModel::latestAgentBuildChanged);
    setIfChanged(m_lastLoadedAt, std::optional<QDateTime>(m_clock.now()),
                 &HostsModel::lastLoadedAtChanged);
    setIfChanged(m_loadFailure, std::optional<QString>(), &HostsModel::loadFailureChanged);
    setIfChanged(m_hasLoaded, true, &HostsModel::hasLoadedChanged);
    // Comes last, since it may post a notice and its listeners should find the other fields up to
    // date.
    settleUpgradeWatches();
}

bool HostsModel::appListsComing() const {
    // appListsLoaded() waits for one of these terms to change, so it should be entered only while
    // all of them hold; otherwise no further commit might come to end the wait.
    return m_app && m_app->me() && m_app->me()->currentAccount && !m_app->hasLoadedWorkspaces() &&
           !m_app->loadError();
}

QCoro::Task<bool> HostsModel::appListsLoaded() {
    auto pending = std::make_shared<PendingAnswer>();
    // One wait is kept at a time; an earlier one is told no, and its loop then finds that its
    // ticket has been replaced.
    if (std::shared_ptr<PendingAnswer> replaced = std::exchange(m_appLists, pending))
        replaced->settle(false);
    AppModel* app = m_app.data();
    // Each commit of the app state: the lists are in, or the load failed or was let go of
    // (a sign-out, another organisation); the app state going ends the wait too.
    const auto settle = [pending, app] {
        if (app->hasLoadedWorkspaces())
            pending->settle(true);
        else if (app->loadError() || !app->me() || !app->me()->currentAccount)
            pending->settle(false);
    };
    // The store is the context of both connections, so they end with it. The wait is then ended by
    // the destructor, through m_appLists.
    const QMetaObject::Connection onCommit = connect(app, &AppModel::changed, this, settle);
    const QMetaObject::Connection onGone =
        connect(app, &QObject::destroyed, this, [pending] { pending->settle(false); });
    co_await AnswerAwaiter{&pending->answered, &pending->waiter};
    // The store may be gone by now: the connections are let go of without it.
    QObject::disconnect(onCommit);
    QObject::disconnect(onGone);
    // True just when the lists arrived; in the other cases run() asks for the hosts itself.
    co_return pending->proceed;
}

void HostsModel::settleUpgradeWatches() {
    if (m_upgradeWatch.isEmpty())
        return;
    const QDateTime now = m_clock.now();
    // The loop goes over a copy because entries are removed from the original along the way, and
    // posting a notice runs listeners that may change it too.
    const QHash<QString, UpgradeWatch> watches = m_upgradeWatch;
    bool changedAny = false;
    for (auto it = watches.cbegin(); it != watches.cend(); ++it) {
        // A watch whose time is up ends without a word, also when its host is no longer listed.
        if (!(it->until > now)) {
            m_upgradeWatch.remove(it.key());
            changedAny = true;
            continue;
        }
        const std::optional<AgentHost> h = host(it.key());
        if (!h)
            continue;
        // An update that began at build 41 is done once the host reports 42 or more; 41 keeps the
        // watch open. Without a starting build there is nothing to compare, so the watch ends by
        // failure or by its deadline.
        if (it->fromBuild && h->agentBuild && *h->agentBuild > *it->fromBuild) {
            m_upgradeWatch.remove(it.key());
            changedAny = true;
            post(h->id,
                 QStringLiteral("%1 is on build %2 now.")
                     .arg(hostDisplayName(*h), QString::number(*h->agentBuild)),
                 HostsTone::done);
        } else if (h->lastUpgradePhase == QLatin1String("failed")) {
            // Dropping the watch keeps isUpgrading() from reporting an update until the deadline
            // although it has failed. No notice is posted here.
            m_upgradeWatch.remove(it.key());
            changedAny = true;
        }
    }
    // One signal covers the whole pass, however many watches ended.
    if (changedAny)
        emitField(&HostsModel::upgradeWatchChanged);
}

// Invitations addressed to the user.

QCoro::Task<> HostsModel::loadMyInvites() {
    QPointer<HostsModel> self(this);
    QCoro::Task<HostsResult<IncomingInvitationsResponse>> loading =
        perform<IncomingInvitationsResponse>(
            HostsTask{HostsTask::Kind::myInvites, {}, {}}, kDeadline,
            [](const HostsCalls& calls) { return calls.myInvitations(); });
    HostsResult<IncomingInvitationsResponse> result = co_await std::move(loading);
    // A failure is passed over silently and the invitations loaded earlier stay.
    if (!self || !result.ok())
        co_return;
    m_myInvites = QList<IncomingInvitation>(result.value->invitations.begin(),
                                            result.value->invitations.end());
    emitField(&HostsModel::myInvitesChanged);
}

QCoro::Task<> HostsModel::acceptInvite(IncomingInvitation invitation) {
    // The token and the sentence are prepared here and captured by value, so the lambdas don't
    // refer to the invitation. The token also identifies the task, which tells apart two
    // invitations being accepted at once.
    const QString token = invitation.token;
    const QString text = QStringLiteral("You can now work on %1 as %2.")
                             .arg(invitation.hostName, invitation.unixUsername);
    QCoro::Task<bool> acting = act<HostsDone>(
        HostsTask{HostsTask::Kind::inviteAccept, token, {}}, kDeadline,
        [token](const HostsCalls& calls) { return calls.acceptInvitation(token); }, std::nullopt,
        [this, text](HostsDone&) { post(std::nullopt, text, HostsTone::done); },
        Reloads{{[this] { return loadMyInvites(); }}});
    co_await std::move(acting);
}

}  // namespace varnu
