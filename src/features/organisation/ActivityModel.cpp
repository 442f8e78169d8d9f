/*
 * Serves two views of an organisation: who has access to its hosts, and its audit trail. The
 * access side is worked out on each call from the app's hosts and the user lists in HostsModel,
 * while the trail and the member names are kept here. loadAudit() fetches the first page and then
 * the members, and loadMore() appends older pages to it. Each answer is checked against the
 * current account, and trail pages also against a generation ticket, so a late one cannot land in
 * another organisation's trail.
 */
#include "features/organisation/ActivityModel.h"

#include <QCollator>
#include <QSet>
#include <algorithm>

#include "features/organisation/ActivityPhrase.h"
#include "features/settings/SettingsAnswer.h"
#include "features/settings/SettingsModel.h"
#include "state/AppModel.h"
#include "wire/WireAccount.h"

namespace varnu {

ActivityModel::ActivityModel(ActivityCalls calls, std::unique_ptr<HostsModel> agents, AppModel& app,
                             Clock& clock, QObject* parent)
    : QObject(parent),
      m_calls(std::move(calls)),
      m_app(app),
      m_clock(clock),
      m_agents(std::move(agents)),
      m_account(app, [this] { forgetAccount(); }) {
    // The access lists are not stored here, so a change in either source is a change of this model
    // too and is passed on as its own signal.
    connect(m_agents.get(), &HostsModel::changed, this, &ActivityModel::changed);
    connect(&m_app, &AppModel::changed, this, &ActivityModel::changed);
}

void ActivityModel::forgetAccount() {
    // The old organisation's trail and its people are neither shown nor added to: a page
    // still on its way lands nowhere, and the new trail is asked for when the tab shows.
    m_auditGeneration.cancel();
    m_loadedAccountId.reset();
    m_members.clear();
    m_moreFailure.reset();
    // A loadMore() dropped as stale leaves this flag alone, so it has to be cleared here or
    // further pages would stay blocked.
    m_loadingMore = false;
    // Makes accessSettled() false again until loadAccess() is run for the new organisation.
    m_accessAsked = false;
    // setAudit() emits signals, so it comes after the fields above are cleared and listeners find
    // nothing of the old account.
    setAudit(SettingsLoad<AuditPage>::idle());
    Q_EMIT accountChanged();
}

ActivityModel::~ActivityModel() = default;

std::optional<QString> ActivityModel::accountId() const {
    if (!m_app.me() || !m_app.me()->currentAccount)
        return std::nullopt;
    return m_app.me()->currentAccount->id;
}

bool ActivityModel::canManage() const {
    if (!m_app.me() || !m_app.me()->currentAccount)
        return false;
    const QString& role = m_app.me()->currentAccount->role;
    return role == u"owner" || role == u"admin";
}

QString ActivityModel::displayName(const AgentHost& host) {
    return host.nickname ? *host.nickname : host.hostname;
}

namespace {
// The order a file manager lists names in: runs of digits by their value, the rest by the
// locale's collation with letter case ignored. Done here, as not every collation backend
// has a numeric mode.
int naturalCompare(const QCollator& collator, const QString& a, const QString& b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = a[i].isDigit(), db = b[j].isDigit();
        // Cuts the next run of only digits or only non-digits from each name. For "host9b" and
        // "host10a" the runs "host" tie, then 9 against 10 decides, so "host9b" comes first
        // although '9' sorts after '1'.
        qsizetype ei = i, ej = j;
        while (ei < a.size() && a[ei].isDigit() == da)
            ++ei;
        while (ej < b.size() && b[ej].isDigit() == db)
            ++ej;
        const QStringView ra = QStringView(a).mid(i, ei - i);
        const QStringView rb = QStringView(b).mid(j, ej - j);
        int c = 0;
        if (da && db) {
            // Compare by value: strip leading zeros, then the longer number is larger.
            QStringView na = ra, nb = rb;
            // One digit is always kept, so "000" compares as "0". "007" and "7" tie, and the runs
            // after them decide.
            while (na.size() > 1 && na.front() == u'0')
                na = na.mid(1);
            while (nb.size() > 1 && nb.front() == u'0')
                nb = nb.mid(1);
            c = na.size() != nb.size() ? (na.size() < nb.size() ? -1 : 1) : na.compare(nb);
        } else {
            c = collator.compare(ra, rb);
        }
        if (c != 0)
            return c;
        i = ei;
        j = ej;
    }
    // At least one name is used up here, and the one with text left is the larger. "node" against
    // "node2" gives 0 - 1 = -1, so "node" comes first.
    return (i < a.size()) - (j < b.size());
}
}  // namespace

// Works on its own copy of the list. The sort is stable because names can tie, such as "Web" and
// "web", and tied hosts then keep the order they came in.
QList<AgentHost> ActivityModel::ordered(QList<AgentHost> hosts) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(hosts.begin(), hosts.end(), [&](const AgentHost& a, const AgentHost& b) {
        return naturalCompare(collator, displayName(a), displayName(b)) < 0;
    });
    return hosts;
}

QList<AgentHost> ActivityModel::accessHosts() const {
    return ordered(m_app.hosts().toList());
}

QStringList ActivityModel::accessHostIds() const {
    QStringList ids;
    for (const AgentHost& h : accessHosts())
        ids << h.id;
    return ids;
}

QList<AgentHost> ActivityModel::ownedHosts() const {
    QList<AgentHost> owned;
    // A host that does not say whether it is owned counts as owned.
    for (const AgentHost& h : accessHosts())
        if (h.isOwner.value_or(true))
            owned << h;
    return owned;
}

// Hosts whose user list has not arrived are skipped, so the result can be too short until
// accessSettled() is true. Someone who is neither owner nor admin gets an empty list.
QList<ActivityModel::PendingRequest> ActivityModel::pendingRequests() const {
    QList<PendingRequest> out;
    if (!canManage())
        return out;
    const auto& users = m_agents->users();
    for (const AgentHost& host : ownedHosts()) {
        const auto found = users.find(host.id);
        if (found == users.end())
            continue;
        for (const AgentUserRow& row : found->rows)
            if (row.status == u"pending")
                out.append(PendingRequest{host, row});
    }
    return out;
}

// Adds up the count each host carries itself, so it gives a number before any user list is loaded.
qint64 ActivityModel::declaredPending() const {
    qint64 sum = 0;
    for (const AgentHost& host : ownedHosts())
        sum += host.pendingUsers;
    return sum;
}

// True once loadAccess() has been asked for and every owned host has its list. With no owned hosts
// it is true as soon as it has been asked for.
bool ActivityModel::accessSettled() const {
    if (!m_accessAsked)
        return false;
    const auto& users = m_agents->users();
    for (const AgentHost& host : ownedHosts()) {
        const auto found = users.find(host.id);
        if (found == users.end() || !found->loaded)
            return false;
    }
    return true;
}

qsizetype ActivityModel::unlistedCount() const {
    const AuditPage* page = m_audit.value();
    if (!m_audit.isLoaded() || !page)
        return 0;
    // The events without a phrase to show them by: 50 loaded and 47 readable gives 3. Both sizes
    // are made signed before the subtraction, and m_readable is filled from the same page, so the
    // result is not negative.
    return qsizetype(page->events.size()) - qsizetype(m_readable.size());
}

bool ActivityModel::canLoadMore() const {
    return m_audit.isLoaded() && m_audit.value() && m_audit.value()->nextBefore.has_value();
}

// No value means either that the host is not owned or that its list is not there yet.
std::optional<HostsModel::UsersState> ActivityModel::mappings(const AgentHost& host) const {
    if (!host.isOwner.value_or(true))
        return std::nullopt;
    const auto found = m_agents->users().find(host.id);
    if (found == m_agents->users().end())
        return std::nullopt;
    return *found;
}

// Owners and admins see every row. Others see only the row with their own UNIX name on that host,
// and nothing if they have no mapping there.
QList<AgentUserRow> ActivityModel::visibleMappings(const AgentHost& host) const {
    const std::optional<HostsModel::UsersState> state = mappings(host);
    if (!state)
        return {};
    if (canManage())
        return state->rows;
    QList<AgentUserRow> own;
    if (!host.youAre)
        return own;
    for (const AgentUserRow& row : state->rows)
        if (row.unixUsername == host.youAre->username)
            own << row;
    return own;
}

// A request can be settled by a status change or by removing the row, so either task in progress
// counts.
bool ActivityModel::isDeciding(const PendingRequest& request) const {
    return m_agents->isBusy({HostsTask::Kind::userStatus, request.host.id, request.row.id}) ||
           m_agents->isBusy({HostsTask::Kind::userRemove, request.host.id, request.row.id});
}

// A user who is not among the loaded members is "Someone", which is also what shows until the
// members arrive. An actor that is neither user nor agent is named as the app itself.
QString ActivityModel::actorName(const AuditEvent& event) const {
    if (event.actorType == u"user") {
        if (!event.actorId)
            return QStringLiteral("Someone");
        for (const AccountMember& m : m_members) {
            if (m.userId != *event.actorId)
                continue;
            if (m.isSelf)
                return QStringLiteral("You");
            return m.displayName ? *m.displayName : m.email;
        }
        return QStringLiteral("Someone");
    }
    if (event.actorType == u"agent")
        return QStringLiteral("An agent");
    return QStringLiteral("Varnu");
}

// Replaces the trail and the readable events drawn from it together, and signals only when both
// are in place. A state without a page leaves no readable events.
void ActivityModel::setAudit(SettingsLoad<AuditPage> audit) {
    m_audit = std::move(audit);
    m_readable.clear();
    if (const AuditPage* page = m_audit.value()) {
        for (const AuditEvent& e : page->events)
            if (ActivityPhrase::hasVerb(e.action))
                m_readable.push_back(e);
    }
    Q_EMIT auditChanged();
    Q_EMIT changed();
}

QCoro::Task<> ActivityModel::loadAccess(bool force) {
    // The model may be destroyed while the coroutine waits, so no member may be touched after a
    // co_await until this pointer has been checked.
    QPointer<ActivityModel> self(this);
    if (accessSettled() && !force)
        co_return;
    if (!m_accessAsked) {
        m_accessAsked = true;
        Q_EMIT changed();
    }
    // The list is taken once, as the app's hosts may change during the waits below. The user lists
    // are loaded one after another.
    const QList<AgentHost> owned = ownedHosts();
    for (const AgentHost& host : owned) {
        QCoro::Task<> loading = m_agents->loadUsers(host.id, force);
        co_await std::move(loading);
        if (!self)
            co_return;
    }
}

QCoro::Task<> ActivityModel::loadAudit(bool force) {
    QPointer<ActivityModel> self(this);
    const std::optional<QString> account = accountId();
    if (!account) {
        m_auditGeneration.cancel();
        m_loadedAccountId.reset();
        m_members.clear();
        m_loadingMore = false;
        setAudit(SettingsLoad<AuditPage>::failed(
            QStringLiteral("You're not in an organisation yet, so there is no activity to show.")));
        co_return;
    }
    if (m_audit.isLoaded() && !force && m_loadedAccountId == account)
        co_return;
    if (m_loadedAccountId != account)
        m_members.clear();
    // Makes older tickets stale, so a load or a further page still on its way drops its answer.
    const Generation::Ticket ticket = m_auditGeneration.begin();
    m_moreFailure.reset();
    // A further page made stale by the new ticket returns without clearing this flag, so it is
    // cleared here.
    m_loadingMore = false;
    setAudit(SettingsLoad<AuditPage>::loading());

    QCoro::Task<SettingsAnswer<AuditResponse>> asking = askSettings(
        m_clock, m_calls.audit(*account, kPageSize, std::nullopt), &SettingsModel::describe);
    SettingsAnswer<AuditResponse> got = co_await std::move(asking);
    // A later load, or another organisation, owns the trail now.
    if (!self || !m_auditGeneration.isCurrent(ticket) || accountId() != account)
        co_return;
    if (got.answer) {
        m_loadedAccountId = account;
        setAudit(SettingsLoad<AuditPage>::loaded(
            AuditPage{std::move(got.answer->events), got.answer->nextBefore}));
    } else {
        m_loadedAccountId.reset();
        setAudit(SettingsLoad<AuditPage>::failed(got.failure));
    }
    // Runs after the trail is set, so events can be shown at once and get their names later. It
    // runs after a failed trail as well.
    QCoro::Task<> members = loadMembers(force);
    co_await std::move(members);
}

QCoro::Task<> ActivityModel::loadMembers(bool force) {
    QPointer<ActivityModel> self(this);
    const std::optional<QString> account = accountId();
    if (!account || (!m_members.empty() && !force))
        co_return;
    try {
        QCoro::Task<AccountMembersResponse> call = m_calls.members(*account);
        QCoro::Task<AccountMembersResponse> raced =
            SettingsDeadline::run(m_clock, SettingsDeadline::kCall, std::move(call));
        AccountMembersResponse answer = co_await std::move(raced);
        if (!self || accountId() != account)
            co_return;
        m_members = std::move(answer.members);
        // The events are the same, but actorName() now gives other answers for them, so the trail
        // has to be drawn again.
        Q_EMIT auditChanged();
        Q_EMIT changed();
    } catch (...) {
        // The actors stay unnamed ("Someone"); nothing to tell.
    }
}

QCoro::Task<> ActivityModel::loadMore() {
    QPointer<ActivityModel> self(this);
    if (m_loadingMore || !m_audit.isLoaded() || !m_audit.value())
        co_return;
    // A copy, because m_audit may be replaced during the wait. The ticket check below makes sure
    // it is still the trail to add to.
    const AuditPage page = *m_audit.value();
    const std::optional<QString> account = accountId();
    if (!page.nextBefore || !account)
        co_return;
    // Takes the current ticket instead of beginning a new one: a further page belongs to the trail
    // on show and must not make it stale.
    const Generation::Ticket ticket = m_auditGeneration.current();
    m_loadingMore = true;
    m_moreFailure.reset();
    Q_EMIT changed();

    QCoro::Task<SettingsAnswer<AuditResponse>> asking = askSettings(
        m_clock, m_calls.audit(*account, kPageSize, page.nextBefore), &SettingsModel::describe);
    SettingsAnswer<AuditResponse> got = co_await std::move(asking);
    if (!self)
        co_return;
    // The trail was loaded again meanwhile (perhaps for another organisation): this page
    // belongs to the one it replaced, so it is dropped, not merged.
    if (!m_auditGeneration.isCurrent(ticket) || accountId() != account) {
        // With the ticket still current, no later load has cleared the flag, so it is done here.
        // With a stale ticket the flag may already belong to a newer request and is left alone.
        if (m_auditGeneration.isCurrent(ticket) && m_loadingMore) {
            m_loadingMore = false;
            Q_EMIT changed();
        }
        co_return;
    }
    m_loadingMore = false;
    if (!got.answer) {
        // Kept apart from the trail, so the events already loaded stay on show and the same page
        // can be asked for again.
        m_moreFailure = got.failure;
        Q_EMIT changed();
        co_return;
    }
    AuditPage merged = page;
    // Guards against pages that overlap: a, b, c followed by c, d gives a, b, c, d. New ids are
    // added as they come, so a repeat within the answer is dropped too.
    QSet<QString> seen;
    seen.reserve(qsizetype(page.events.size() + got.answer->events.size()));
    for (const AuditEvent& e : page.events)
        seen.insert(e.id);
    for (AuditEvent& e : got.answer->events) {
        if (seen.contains(e.id))
            continue;
        seen.insert(e.id);
        merged.events.push_back(std::move(e));
    }
    // Taken from the answer even if all its events were repeats, so paging still moves on. Without
    // a value, canLoadMore() turns false.
    merged.nextBefore = got.answer->nextBefore;
    setAudit(SettingsLoad<AuditPage>::loaded(std::move(merged)));
}

}  // namespace varnu
