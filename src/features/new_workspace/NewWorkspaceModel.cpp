/*
 * Keeps the editable state of one new-workspace presentation and emits `changed()` so that views
 * can read it again. `sync()` brings in the app's lists and settles the chosen host, whose picked
 * folder and failure are cleared whenever the host changes. The loads are coroutines that go
 * through `readQuietly`, which writes an answer into the model only if the model still exists.
 * What a host offers is cached under its id, so switching back to a host reuses earlier answers.
 * `load()` should follow a `sync()` or `presetHost()`, because it reads extras for the host chosen
 * at that moment. Flag choices are kept per agent and turned into arguments on demand.
 */
#include "features/new_workspace/NewWorkspaceModel.h"

#include <algorithm>

#include "features/new_workspace/CLIArgsParser.h"
#include "platform/CallFailure.h"
#include "platform/Cancellation.h"

namespace varnu {

namespace {
// Compared exactly, so a host with any other status counts as not online.
const QString kOnline = QStringLiteral("online");

// One of the things the sheet offers, read once: `store` takes the answer while the model
// lives, and a read that fails leaves everything as it was, silently.
template <typename T, typename Store>
QCoro::Task<> readQuietly(QPointer<NewWorkspaceModel> self, QCoro::Task<T> read, Store store) {
    // Stays empty when the read fails, which is how failure is told apart from an answer below.
    std::optional<T> answer;
    auto attempt = failureOf(std::move(read), &answer);
    co_await std::move(attempt);
    // The model may have been destroyed during the await, so `self` has to be tested again before
    // `store` touches it.
    if (self && answer)
        store(*self, std::move(*answer));
}

// A file browser's order: letter case ignored, runs of digits compared by their value
// ("host2" before "host10").
int compareNames(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        // Digit runs are compared as a whole only when both names have one at this point; a digit
        // against a letter falls through to the single-character comparison.
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < a.size() && a.at(ei).isDigit())
                ++ei;
            while (ej < b.size() && b.at(ej).isDigit())
                ++ej;
            // Compare the runs by value: strip leading zeros, then length, then digits.
            QStringView ra = QStringView(a).mid(i, ei - i);
            QStringView rb = QStringView(b).mid(j, ej - j);
            // The last digit is kept even if it is zero, so "000" becomes "0" and not an empty
            // run.
            while (ra.size() > 1 && ra.front() == u'0')
                ra = ra.mid(1);
            while (rb.size() > 1 && rb.front() == u'0')
                rb = rb.mid(1);
            // Without leading zeros the longer run is the larger number: for "host2" and "host10"
            // the lengths are 1 and 2, so the result is -1. No conversion to an integer takes
            // place, so long runs cannot overflow.
            if (ra.size() != rb.size())
                return ra.size() < rb.size() ? -1 : 1;
            if (const int c = ra.compare(rb); c != 0)
                return c;
            // Equal values may have different lengths ("02" and "2"), so each index jumps to the
            // end of its own run.
            i = ei;
            j = ej;
            continue;
        }
        const int c = QString::localeAwareCompare(QString(a.at(i).toCaseFolded()),
                                                  QString(b.at(j).toCaseFolded()));
        if (c != 0)
            return c;
        ++i;
        ++j;
    }
    // One name is used up and the other goes on: the shorter comes first, "host" before "host2".
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}
}  // namespace

NewWorkspaceModel::NewWorkspaceModel(std::shared_ptr<NewWorkspaceCalls> calls, QObject* parent)
    : QObject(parent), m_calls(std::move(calls)) {}

NewWorkspaceModel::~NewWorkspaceModel() = default;

// An unchanged value emits nothing, so a view that writes back the value it has just read does not
// set off another round of `changed()`.
template <typename T>
void NewWorkspaceModel::assign(T& field, const T& value) {
    if (field == value)
        return;
    field = value;
    Q_EMIT changed();
}

// Emits without comparing, unlike `assign`, because each newly built failure has its own id and
// counts as new even when its text repeats.
void NewWorkspaceModel::setFailure(std::optional<NewWorkspaceFailure> failure) {
    m_failure = std::move(failure);
    Q_EMIT changed();
}

// Sets the id alone: no extras are loaded, and neither the folder nor the failure is cleared. The
// id need not be listed yet; the next `sync()` keeps it if it is and replaces it if not.
void NewWorkspaceModel::presetHost(const QString& hostId) {
    assign(m_hostId, hostId);
}
void NewWorkspaceModel::setRemoteURL(const QString& value) {
    assign(m_remoteURL, value);
}
void NewWorkspaceModel::setGitPat(const QString& value) {
    assign(m_gitPat, value);
}
void NewWorkspaceModel::setCliAgent(CLIAgent agent) {
    assign(m_cliAgent, agent);
}
void NewWorkspaceModel::setBranch(const QString& value) {
    assign(m_branch, value);
}
void NewWorkspaceModel::setMode(WorkspaceMode mode) {
    assign(m_mode, mode);
}
void NewWorkspaceModel::setE2E(bool on) {
    assign(m_e2e, on);
}
void NewWorkspaceModel::setName(const QString& value) {
    assign(m_name, value);
}
void NewWorkspaceModel::setCursorKeyOverride(const QString& value) {
    assign(m_cursorKeyOverride, value);
}
void NewWorkspaceModel::setShowCLIOptions(bool shown) {
    assign(m_showCLIOptions, shown);
}
void NewWorkspaceModel::setRawArgs(const QString& value) {
    assign(m_rawArgs, value);
}

QString NewWorkspaceModel::displayNameOf(const AgentHost& host) {
    return host.nickname ? *host.nickname : host.hostname;
}

// The result points into `m_hosts`, so it must not be kept across a `sync()`, which replaces that
// list. An id that is no longer listed gives null, just like no choice.
const AgentHost* NewWorkspaceModel::chosenHost() const {
    if (m_hostId.isEmpty())
        return nullptr;
    for (const AgentHost& h : m_hosts)
        if (h.id == m_hostId)
            return &h;
    return nullptr;
}

QString NewWorkspaceModel::hostDisplayName() const {
    if (const AgentHost* host = chosenHost())
        return displayNameOf(*host);
    return QStringLiteral("this agent");
}

// Status decides before the name: an online "host10" precedes an offline "host2". The sort is
// stable, so hosts whose names compare equal, such as "host02" and "host2", keep the order of the
// list.
QList<AgentHost> NewWorkspaceModel::sortedHosts() const {
    QList<AgentHost> sorted = m_hosts.toList();
    std::stable_sort(sorted.begin(), sorted.end(), [](const AgentHost& a, const AgentHost& b) {
        const bool aOnline = a.status == kOnline;
        const bool bOnline = b.status == kOnline;
        if (aOnline != bOnline)
            return aOnline;
        return compareNames(displayNameOf(a), displayNameOf(b)) < 0;
    });
    return sorted;
}

// A folder belongs to its host: when the chosen host changes, by the person or because the
// host left the list, the folder and the failure about it go.
void NewWorkspaceModel::setHost(const QString& hostId) {
    if (hostId == m_hostId)
        return;
    m_hostId = hostId;
    m_picked.reset();
    m_failure.reset();
    Q_EMIT changed();
}

void NewWorkspaceModel::sync(const HostList& hosts, const QList<Workspace>& workspaces,
                             const std::optional<AccountSummary>& account) {
    // The new list must be in place first, since `chosenHost()` and `sortedHosts()` below both
    // read `m_hosts`.
    m_hosts = hosts;
    m_workspaces = workspaces;
    m_account = account;
    m_didSync = true;
    const bool listed = !m_hostId.isEmpty() && chosenHost();
    if (!listed) {
        const QList<AgentHost> sorted = sortedHosts();
        // Stays empty when no hosts are listed, which clears the choice.
        QString next;
        if (!sorted.isEmpty()) {
            next = sorted.first().id;
            for (const AgentHost& h : sorted)
                if (h.status == kOnline) {
                    next = h.id;
                    break;
                }
        }
        // A preset host that is not listed was never really chosen: nothing was picked on it.
        setHost(next);
    }
    // Needed even when `setHost` has already emitted, because the lists may have changed while the
    // host stayed the same.
    Q_EMIT changed();
}

void NewWorkspaceModel::selectHost(const QString& hostId) {
    if (hostId == m_hostId)
        return;
    setHost(hostId);
    // The task runs on after this call returns, so it gets a guarded pointer, a share in the calls
    // and its own copy of the id.
    detach(extrasFor(QPointer<NewWorkspaceModel>(this), m_calls, hostId),
           "new workspace host extras");
}

void NewWorkspaceModel::select(Source source) {
    if (source == m_source)
        return;
    m_source = source;
    m_picked.reset();
    m_failure.reset();
    // Only this source forces the mode; going back to another source does not restore the mode
    // chosen before.
    if (source == Source::newFolder)
        m_mode = WorkspaceMode::direct;
    Q_EMIT changed();
}

void NewWorkspaceModel::pick(const PickedFolder& folder) {
    m_picked = folder;
    m_failure.reset();
    // A folder without git falls back to direct mode, while a git folder leaves the mode as it is.
    if (!folder.isGit)
        m_mode = WorkspaceMode::direct;
    Q_EMIT changed();
}

std::vector<RecentProject> NewWorkspaceModel::recentProjects() const {
    std::vector<RecentProject> out;
    if (!m_didSync)
        return out;
    for (const RecentProject& p : m_recents) {
        // The limit counts the projects kept, not those examined: if 3 of 12 belong to unlisted
        // hosts, the list still fills to 8 from the other 9.
        if (qsizetype(out.size()) >= kMaxRecents)
            break;
        const bool listed = std::any_of(m_hosts.begin(), m_hosts.end(),
                                        [&](const AgentHost& h) { return h.id == p.agentHostId; });
        if (listed)
            out.push_back(p);
    }
    return out;
}

// --- loads -------------------------------------------------------------------------------

QCoro::Task<> NewWorkspaceModel::loadRecents() {
    // The calls stay alive for as long as the read runs, even when the model goes.
    std::shared_ptr<NewWorkspaceCalls> calls = m_calls;
    auto read = readQuietly(QPointer<NewWorkspaceModel>(this), calls->recentProjects(),
                            [](NewWorkspaceModel& m, std::vector<RecentProject> answer) {
                                m.m_recents = std::move(answer);
                                Q_EMIT m.changed();
                            });
    co_await std::move(read);
}

QCoro::Task<> NewWorkspaceModel::loadRepositories() {
    std::shared_ptr<NewWorkspaceCalls> calls = m_calls;
    auto read = readQuietly(QPointer<NewWorkspaceModel>(this), calls->repositories(),
                            [](NewWorkspaceModel& m, std::vector<Repository> answer) {
                                m.m_repositories = std::move(answer);
                                Q_EMIT m.changed();
                            });
    co_await std::move(read);
}

QCoro::Task<> NewWorkspaceModel::load() {
    // Once a coroutine has been suspended, `this` may be gone; only `self` is used after the
    // awaits.
    QPointer<NewWorkspaceModel> self(this);
    // Both lists are asked for together; the host's extras only once both have answered.
    QCoro::Task<> recents = loadRecents();
    QCoro::Task<> repositories = loadRepositories();
    co_await std::move(recents);
    co_await std::move(repositories);
    if (!self)
        co_return;
    // Reads the chosen host now, so a host picked while the lists were loading is the one asked
    // about.
    QCoro::Task<> extras = self->loadHostExtras();
    co_await std::move(extras);
}

// Not a coroutine itself: it copies the current id and passes it to a static one, which therefore
// never depends on a raw `this`.
QCoro::Task<> NewWorkspaceModel::loadHostExtras() {
    return extrasFor(QPointer<NewWorkspaceModel>(this), m_calls, m_hostId);
}

// Every answer is stored under the host it was asked for, whichever host is chosen by then.
QCoro::Task<> NewWorkspaceModel::extrasFor(QPointer<NewWorkspaceModel> self,
                                           std::shared_ptr<NewWorkspaceCalls> calls,
                                           QString hostId) {
    if (!self || hostId.isEmpty())
        co_return;
    // The three reads run one after another, and each is skipped when its cache has an entry. A
    // failed read stores none, so the next call for this host asks again.
    if (!self->m_browseRoots.contains(hostId)) {
        auto read = readQuietly(self, calls->browseRoots(hostId),
                                [hostId](NewWorkspaceModel& m, BrowseRootsResponse answer) {
                                    m.m_browseRoots.insert(hostId, std::move(answer.roots));
                                    Q_EMIT m.changed();
                                });
        co_await std::move(read);
    }
    // Checked again after each await, since the model can disappear during any of them.
    if (!self)
        co_return;
    if (!self->m_cliAvailability.contains(hostId)) {
        auto read = readQuietly(
            self, calls->hostCLIs(hostId),
            [hostId](NewWorkspaceModel& m, HostCLIsResponse scan) { m.takeCLIScan(hostId, scan); });
        co_await std::move(read);
    }
    if (!self)
        co_return;
    if (!self->m_hostE2ECapable.contains(hostId)) {
        auto read = readQuietly(self, calls->hostPubkey(hostId),
                                [hostId](NewWorkspaceModel& m, HostPubkeyResponse keys) {
                                    // A host without this key is stored as false, which is still
                                    // an entry, so it is not asked again.
                                    m.m_hostE2ECapable.insert(hostId, keys.x25519.has_value());
                                    Q_EMIT m.changed();
                                });
        co_await std::move(read);
    }
}

void NewWorkspaceModel::takeCLIScan(const QString& hostId, const HostCLIsResponse& scan) {
    // A scan that never ran, failed on the host or found nothing says nothing.
    if (!scan.scannedAt || scan.probeError || scan.clis.empty())
        return;
    QHash<QString, bool> map;
    // A CLI that is found but cannot be spawned counts as unavailable.
    for (const HostCLI& cli : scan.clis)
        map.insert(cli.id, cli.found && cli.spawnable);
    m_cliAvailability.insert(hostId, map);
    const QString current = wireEnumRaw(m_cliAgent);
    // An agent the scan does not mention is unknown, not unavailable, and so stays chosen.
    if (map.contains(current) && !map.value(current)) {
        for (CLIAgent agent : {CLIAgent::claudeCode, CLIAgent::codex, CLIAgent::cursor,
                               CLIAgent::gemini, CLIAgent::opencode}) {
            // The first agent in this fixed order that is known to work wins. With claudeCode
            // false, codex not mentioned and cursor true, the choice moves to cursor. If none is
            // true, the agent stays as it was.
            if (map.value(wireEnumRaw(agent), false)) {
                m_cliAgent = agent;
                break;
            }
        }
    }
    Q_EMIT changed();
}

QCoro::Task<> NewWorkspaceModel::loadCursorKeyIfNeeded() {
    // Calls made for another agent do not use up the single request, so choosing cursor later can
    // still trigger it.
    if (m_cliAgent != CLIAgent::cursor || m_cursorKeyFetched)
        co_return;
    // Asked once per presentation, even when the answer never comes.
    m_cursorKeyFetched = true;
    std::shared_ptr<NewWorkspaceCalls> calls = m_calls;
    Q_EMIT changed();
    auto read = readQuietly(QPointer<NewWorkspaceModel>(this), calls->cursorKey(),
                            [](NewWorkspaceModel& m, CursorApiKeyStatus status) {
                                m.m_cursorKeySaved = status;
                                Q_EMIT m.changed();
                            });
    co_await std::move(read);
}

// True only on a definite no from a scan. No chosen host, no stored scan and an agent missing from
// the scan all give false.
bool NewWorkspaceModel::cliUnavailable(CLIAgent agent) const {
    const auto host = m_cliAvailability.constFind(m_hostId);
    if (m_hostId.isEmpty() || host == m_cliAvailability.constEnd())
        return false;
    const auto entry = host->constFind(wireEnumRaw(agent));
    return entry != host->constEnd() && !*entry;
}

// --- flags -------------------------------------------------------------------------------

QString NewWorkspaceModel::flagKey(const CLIFlag& flag) const {
    // The agent is part of the key, so a flag with the same spelling under two agents has separate
    // state.
    return wireEnumRaw(m_cliAgent) + u' ' + flag.flag;
}

bool NewWorkspaceModel::flagOn(const CLIFlag& flag) const {
    return m_flagOn.contains(flagKey(flag));
}

void NewWorkspaceModel::setFlagOn(const CLIFlag& flag, bool on) {
    const QString key = flagKey(flag);
    if (on == m_flagOn.contains(key))
        return;
    if (on) {
        m_flagOn.insert(key);
        // Seeds the default only when no value is stored, so a value edited earlier survives
        // switching the flag off and on.
        if (!m_flagValue.contains(key))
            m_flagValue.insert(key, flag.defaultChoice());
    } else {
        // The value stays, so switching the flag on again brings it back.
        m_flagOn.remove(key);
    }
    Q_EMIT changed();
}

// Falls back to the default without storing it, so reading leaves the model unchanged.
QString NewWorkspaceModel::value(const CLIFlag& flag) const {
    const auto it = m_flagValue.constFind(flagKey(flag));
    if (it != m_flagValue.constEnd())
        return *it;
    return flag.defaultChoice();
}

void NewWorkspaceModel::setFlagValue(const CLIFlag& flag, const QString& value) {
    const QString key = flagKey(flag);
    // Presence is tested as well as equality, so an explicit first choice is recorded even if it
    // matches the default. Setting a value does not switch the flag on.
    if (m_flagValue.contains(key) && m_flagValue.value(key) == value)
        return;
    m_flagValue.insert(key, value);
    Q_EMIT changed();
}

QStringList NewWorkspaceModel::resolvedCLIArgs() const {
    QStringList args;
    // Walking the catalogue, not the set of switched-on keys, gives a fixed order and leaves out
    // other agents' flags. A stored value of a switched-off flag adds nothing.
    for (const CLIFlag& flag : CLIFlagCatalogue::flags(m_cliAgent))
        if (flagOn(flag))
            args << flag.tokens(value(flag));
    args << parseCLIArgs(m_rawArgs).args;
    return args;
}

// Words are joined without quoting, so an argument containing a space looks like two here;
// `resolvedCLIArgs()` keeps the real boundaries.
QString NewWorkspaceModel::commandPreview() const {
    QStringList words{cliCommandName(m_cliAgent)};
    words << resolvedCLIArgs();
    return words.join(u' ');
}

}  // namespace varnu
