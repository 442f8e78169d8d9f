// What the new-workspace form can tell before it is submitted: the first reason it cannot
// be, and the notices about the host, the folder, encryption and the Cursor key. All are
// computed from the fields whenever they are read.
#include <algorithm>

#include "features/new_workspace/CLIArgsParser.h"
#include "features/new_workspace/NewWorkspaceModel.h"
#include "platform/Graphemes.h"

namespace varnu {

namespace {

bool isLive(WorkspaceStatus status) {
    return sessionExists(status);
}

// The em dash used in the longer notices, kept apart so the surrounding literals stay plain.
const QString kEm = QStringLiteral("\u2014");

}  // namespace

// Returns the first reason found, so the order of the tests decides what the person reads: host,
// folder, clone URL, folder conflicts, lengths, then CLI arguments. An empty result means nothing
// here stops the submit.
std::optional<QString> NewWorkspaceModel::blockingReason() const {
    // An empty host list counts as "no agent" only after a sync; before that it just means the
    // list has not arrived.
    if (m_didSync && m_hosts.isEmpty())
        return QStringLiteral("There's no agent to start it on.");
    if (!m_picked)
        return m_source == Source::clone ? QStringLiteral("Pick the folder to clone into.")
                                         : QStringLiteral("Pick a folder.");
    if (m_source == Source::clone && m_remoteURL.trimmed().isEmpty())
        return QStringLiteral("Add the repository URL.");
    // Only blocking notices stop the form. A collision in a git folder is shown as a warning and
    // passes here.
    if (auto collision = collisionNotice(); collision && collision->blocking)
        return collision->text;
    if (auto target = cloneTargetNotice(); target && target->blocking)
        return target->text;
    // Length is counted in graphemes, because size() counts UTF-16 units and gives two for many
    // emoji. A name of exactly kMaxName passes.
    if (graphemeCount(m_name) > kMaxName)
        return QStringLiteral("The name is longer than %1 characters.").arg(kMaxName);
    if (graphemeCount(m_branch) > kMaxBranch)
        return QStringLiteral("The branch name is longer than %1 characters.").arg(kMaxBranch);
    // Broken argument text is reported before the limits below, which make sense only for text
    // that parses.
    if (const CLIParse parse = parseCLIArgs(m_rawArgs); parse.error)
        return parse.error;
    const QStringList args = resolvedCLIArgs();
    // The limits apply to the resolved list, not to the raw text just parsed.
    if (args.size() > kMaxArgs)
        return QStringLiteral("That's %1 CLI arguments; the limit is %2.")
            .arg(args.size())
            .arg(kMaxArgs);
    // The message quotes just the first 24 graphemes, so a huge argument cannot flood it. The
    // argument's text is substituted last, so a "%1" inside it is not taken for a place marker.
    for (const QString& arg : args)
        if (graphemeCount(arg) > kMaxArgLength)
            return QStringLiteral("One CLI argument is longer than %1 characters: %2\u2026")
                .arg(kMaxArgLength)
                .arg(graphemePrefix(arg, 24));
    return std::nullopt;
}

// Reports the first obstacle on the chosen host: none enrolled, not online, no identity for this
// person, access pending, access disabled. Later tests rely on earlier ones, as host and then
// youAre are dereferenced without another check.
std::optional<FormNotice> NewWorkspaceModel::hostNotice() const {
    // Before the first sync a missing host proves nothing, so no notice is given.
    if (!m_didSync)
        return std::nullopt;
    const AgentHost* host = chosenHost();
    if (!host)
        return FormNotice{QStringLiteral("No agent is enrolled in this organisation yet. Install "
                                         "the Varnu agent where your code lives and enrol it ") +
                              kEm + QStringLiteral(" the web app walks through it."),
                          Tone::waiting};
    const QString name = displayNameOf(*host);
    // Any status but "online" counts as unavailable, and the host's own word for it is put into
    // the sentence.
    if (host->status != u"online")
        return FormNotice{name + QStringLiteral(" is ") + host->status +
                              QStringLiteral(". Nothing can start on it until it reconnects."),
                          Tone::waiting};
    if (!host->youAre)
        return FormNotice{QStringLiteral("You have no UNIX identity on ") + name +
                              QStringLiteral(", so a workspace there will be refused. Run "
                                             "`varnu-agent join <token>` on it as your own user, "
                                             "or ask whoever administers that agent to map you."),
                          Tone::waiting};
    if (host->youAre->status == u"pending")
        return FormNotice{QStringLiteral("Your access to ") + name +
                              QStringLiteral(" is waiting for approval ") + kEm +
                              QStringLiteral(" until an admin approves it, every workspace there "
                                             "is refused. You'd run as `") +
                              host->youAre->username + QStringLiteral("`."),
                          Tone::waiting};
    // Other access statuses fall through to no notice, so a value this code does not name is not
    // reported as a problem.
    if (parseWireEnum<AgentUserStatus>(host->youAre->status) == AgentUserStatus::disabled)
        return FormNotice{
            QStringLiteral("Your access to ") + name +
                QStringLiteral(" has been switched off. An admin has to re-enable it."),
            Tone::waiting};
    return std::nullopt;
}

// The newFolder case leaves the switch for the final return, which also gives the function a
// result for a value outside the enum.
QString NewWorkspaceModel::sourceHint() const {
    switch (m_source) {
        case Source::existing:
            return QStringLiteral(
                "Opens a folder that is already on the agent, exactly where it "
                "is.");
        case Source::clone:
            return QStringLiteral(
                "Clones a remote repository into an empty folder on the agent, "
                "then starts there.");
        case Source::newFolder:
            break;
    }
    return QStringLiteral("Creates an empty folder on the agent and starts in it ") + kEm +
           QStringLiteral(" no repository, nothing checked out.");
}

// Warns when a live workspace already uses the picked folder on the same host. Paths must match
// exactly: a live workspace in "/srv/app" does not collide with a pick of "/srv/app/web". Only the
// folder without git blocks the submit, since neither isolation mode can separate the two there.
std::optional<FolderNotice> NewWorkspaceModel::collisionNotice() const {
    if (!m_picked)
        return std::nullopt;
    const QString& path = m_picked->path;
    const bool liveWorkspace =
        std::any_of(m_workspaces.begin(), m_workspaces.end(), [&](const Workspace& w) {
            return w.agentHostId == m_hostId && w.path == path && isLive(w.status);
        });
    // A match in either list is enough, so a live workspace known only through the recent projects
    // still counts.
    const bool liveRecent =
        std::any_of(m_recents.begin(), m_recents.end(), [&](const RecentProject& p) {
            return p.agentHostId == m_hostId && p.path == path && p.hasLiveWorkspace;
        });
    if (!liveWorkspace && !liveRecent)
        return std::nullopt;
    if (m_picked->isGit && m_mode == WorkspaceMode::worktree)
        return FolderNotice{QStringLiteral("Another workspace is already live in this folder. "
                                           "Worktree isolation gives this one its own directory, "
                                           "so they won't tread on each other."),
                            false};
    // Reached only when the mode is not worktree. It warns about overwritten edits but leaves the
    // choice to the person.
    if (m_picked->isGit)
        return FolderNotice{QStringLiteral("Another workspace is already live in this folder, "
                                           "and Direct runs both CLIs in it at once ") +
                                kEm +
                                QStringLiteral(" they'll overwrite each other's edits. Switch "
                                               "Isolation to Worktree, or pick another folder."),
                            false};
    // The true at the end makes this blocking, so blockingReason() returns this same text.
    return FolderNotice{QStringLiteral("Another workspace is already live in this folder. It "
                                       "isn't a git repository, so there's no way to isolate "
                                       "them ") +
                            kEm +
                            QStringLiteral(" the two would share and clobber the same files. "
                                           "Duplicate the folder in the picker, or pick another "
                                           "one."),
                        true};
}

std::optional<FolderNotice> NewWorkspaceModel::cloneTargetNotice() const {
    // Emptiness may be unknown, and unknown is treated as empty: no value becomes true and gives
    // no notice. Only a folder reported as not empty blocks the clone.
    if (m_source != Source::clone || !m_picked || m_picked->isEmpty.value_or(true))
        return std::nullopt;
    return FolderNotice{QStringLiteral("A clone needs an empty folder and this one has something "
                                       "in it. Create a new folder in the picker, or pick an "
                                       "empty one."),
                        true};
}

// Encryption that was asked for is never left to chance: a host known to have no key, and
// a host that has not said yet, are both named before the person submits.
std::optional<FormNotice> NewWorkspaceModel::e2eNotice() const {
    if (!m_e2e || m_hostId.isEmpty())
        return std::nullopt;
    // The lookup keeps three states apart: no entry (not answered yet), false (no key) and true.
    // Reading through value() would turn a missing entry into false and claim the host has no key.
    const auto capable = m_hostE2ECapable.constFind(m_hostId);
    if (capable == m_hostE2ECapable.constEnd())
        return FormNotice{
            hostDisplayName() + QStringLiteral(" hasn't said yet whether it has an encryption key, "
                                               "so this workspace may be created in cleartext. "
                                               "Wait for it to answer, or turn this off."),
            Tone::waiting};
    if (*capable)
        return std::nullopt;
    return FormNotice{hostDisplayName() + QStringLiteral(" has no encryption key ") + kEm +
                          QStringLiteral(" its agent is older than zero-knowledge mode, so this "
                                         "workspace would be created in cleartext without "
                                         "telling you. Update that agent, or turn this off."),
                      Tone::waiting};
}

// Follows the order in which a key is chosen: one pasted for this workspace first, then the saved
// one, then none. The first two are quiet confirmations; only the missing key is a warning.
std::optional<FormNotice> NewWorkspaceModel::cursorNotice() const {
    if (m_cliAgent != CLIAgent::cursor)
        return std::nullopt;
    // The same trim as the request: a key of white space alone is no key.
    if (trimmedOrNil(m_cursorKeyOverride))
        return FormNotice{
            QStringLiteral("Cursor will start with the key you pasted, for this workspace only."),
            Tone::quiet};
    // The saved-key status has not been read, so nothing is claimed about it either way.
    if (!m_cursorKeySaved)
        return std::nullopt;
    if (m_cursorKeySaved->set)
        return FormNotice{
            // The hint is added in brackets when there is one; a hint of "x1y2" gives "your saved
            // key (x1y2)."
            QStringLiteral("Cursor will start with your saved key") +
                (m_cursorKeySaved->hint ? QStringLiteral(" (") + *m_cursorKeySaved->hint + u')'
                                        : QString()) +
                u'.',
            Tone::quiet};
    return FormNotice{QStringLiteral("No Cursor API key. Cursor can't read its own login from the "
                                     "keyring when Varnu starts it, so it will come up signed "
                                     "out. Paste one above, or save a key every workspace can "
                                     "use:"),
                      Tone::waiting};
}

// Offers the isolation choice only where git can be involved: a clone brings a repository, a new
// folder has none, and an existing folder depends on what was picked.
bool NewWorkspaceModel::showsIsolation() const {
    switch (m_source) {
        case Source::clone:
            return true;
        case Source::newFolder:
            return false;
        case Source::existing:
            break;
    }
    return m_picked && m_picked->isGit;
}

}  // namespace varnu
