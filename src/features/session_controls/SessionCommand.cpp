/*
 * Maps session commands and their origins to names, labels and symbols, and decides whether a
 * command may run on a given workspace and host. A caller builds a context from the workspace and
 * the host list, then asks for availability, which looks at the workspace's status first and the
 * host rules after it. Those rules are layered: the reachability check runs the mapping check and
 * adds the host's state. The answer is either empty, meaning available, or a full sentence for the
 * person. Nothing here changes shared state, so the result depends on the arguments alone.
 */
#include "features/session_controls/SessionCommand.h"

namespace varnu {

namespace {

// The word that finishes "Resume only works on a session that has ended — this one is …".
QString statusWord(WorkspaceStatus status) {
    // The switch has no default, so a compiler that warns about unhandled enumerators can point
    // out a new status here; until it gets a case, it would read as unrecognised.
    switch (status) {
        case WorkspaceStatus::spawning:
            return QStringLiteral("still starting");
        case WorkspaceStatus::running:
            return QStringLiteral("running");
        case WorkspaceStatus::idle:
            return QStringLiteral("idle");
        case WorkspaceStatus::awaitingInput:
            return QStringLiteral("waiting for you");
        case WorkspaceStatus::completed:
            return QStringLiteral("finished");
        case WorkspaceStatus::failed:
            return QStringLiteral("failed");
        case WorkspaceStatus::discarded:
            return QStringLiteral("discarded");
        case WorkspaceStatus::unknown:
            break;
    }
    return QStringLiteral("in a state this version of Varnu doesn't recognise");
}

// The person's UNIX mapping on the host. A missing host, or a mapping state this client
// does not know, passes: the control plane's own answer decides then.
CommandAvailability mappingRule(const SessionContext& context) {
    // This test must come first, because every later line dereferences the host.
    if (!context.host)
        return CommandAvailability::available();
    const QString& host = context.workspace.agentHostHostname;
    if (!context.host->youAre)
        return CommandAvailability::unavailable(
            QStringLiteral("You have no UNIX user on ") + host +
            QStringLiteral(" yet, so the agent will refuse this. Ask an owner or admin of this "
                           "account to map you to one."));
    const QString& status = context.host->youAre->status;
    if (status == QLatin1StringView("pending"))
        return CommandAvailability::unavailable(
            QStringLiteral("Your UNIX mapping on ") + host +
            QStringLiteral(" is waiting for approval. Ask an owner or admin of this account to "
                           "approve it — nothing is broken, it just needs a person."));
    if (status == QLatin1StringView("disabled"))
        return CommandAvailability::unavailable(
            QStringLiteral("Your UNIX mapping on ") + host +
            QStringLiteral(" is disabled. Ask an owner or admin of this account to re-enable it."));
    // Any mapping status other than "pending" or "disabled" ends up here, so a new value from the
    // control plane doesn't block commands.
    return CommandAvailability::available();
}

// The mapping first (a missing or unapproved mapping is reported before an offline host),
// then whether the host can be reached. Host states compare exactly.
CommandAvailability reachableRule(const SessionContext& context) {
    CommandAvailability mapping = mappingRule(context);
    // Without a host the mapping rule has already answered available, and returning that answer
    // also keeps the status read below off an empty optional.
    if (!mapping.isAvailable() || !context.host)
        return mapping;
    const QString& status = context.host->status;
    if (status == QLatin1StringView("online"))
        return CommandAvailability::available();
    const QString& host = context.workspace.agentHostHostname;
    if (status == QLatin1StringView("enrolling"))
        return CommandAvailability::unavailable(
            host + QStringLiteral(" is still enrolling. Try again once it shows online."));
    // Unlike the mapping, an unfamiliar host status counts as unreachable: everything except
    // "online" and "enrolling" gets the offline text.
    return CommandAvailability::unavailable(
        host + QStringLiteral(" is offline, so nothing can reach it right now. Agents reconnect "
                              "on their own — try again when the host shows online."));
}

// These three helpers flatten optional host fields so contexts can be compared with ==. A missing
// host gives no value, which stays distinct from a host whose field is an empty string.
std::optional<QString> hostStatus(const SessionContext& c) {
    return c.host ? std::optional(c.host->status) : std::nullopt;
}
std::optional<QString> hostId(const SessionContext& c) {
    return c.host ? std::optional(c.host->id) : std::nullopt;
}
std::optional<QString> mappingStatus(const SessionContext& c) {
    return c.host && c.host->youAre ? std::optional(c.host->youAre->status) : std::nullopt;
}

}  // namespace

QString rawValue(SessionCommand command) {
    switch (command) {
        case SessionCommand::resume:
            return QStringLiteral("resume");
        case SessionCommand::restart:
            return QStringLiteral("restart");
        case SessionCommand::terminate:
            return QStringLiteral("terminate");
        case SessionCommand::kill:
            return QStringLiteral("kill");
        // Delete leaves the switch for the final return, which also gives the function a result
        // for a value outside the enum. The other command switches here do the same.
        case SessionCommand::del:
            break;
    }
    return QStringLiteral("delete");
}

// Searching through rawValue keeps both directions in step with a single table. The match is
// exact: "delete" gives del, while "Delete" or "stop" gives none.
std::optional<SessionCommand> sessionCommandFromRaw(const QString& raw) {
    for (SessionCommand c : kAllSessionCommands)
        if (rawValue(c) == raw)
            return c;
    return std::nullopt;
}

QString title(SessionCommand command) {
    switch (command) {
        case SessionCommand::resume:
            return QStringLiteral("Resume");
        case SessionCommand::restart:
            return QStringLiteral("Restart");
        case SessionCommand::terminate:
            // The label differs from the raw value "terminate", so a title can't be parsed back
            // into a command.
            return QStringLiteral("Stop");
        case SessionCommand::kill:
            return QStringLiteral("Kill");
        case SessionCommand::del:
            break;
    }
    return QStringLiteral("Delete");
}

QString systemImage(SessionCommand command) {
    switch (command) {
        case SessionCommand::resume:
            return QStringLiteral("play");
        case SessionCommand::restart:
            return QStringLiteral("arrow.clockwise.circle");
        case SessionCommand::terminate:
            return QStringLiteral("stop");
        case SessionCommand::kill:
            return QStringLiteral("xmark.circle");
        case SessionCommand::del:
            break;
    }
    return QStringLiteral("trash");
}

const std::vector<std::vector<SessionCommand>>& sessionCommandGroups() {
    // Built on the first call and kept for the life of the program, so callers may hold the
    // returned reference.
    static const std::vector<std::vector<SessionCommand>> groups = {
        {SessionCommand::resume},
        {SessionCommand::restart, SessionCommand::terminate},
        {SessionCommand::kill, SessionCommand::del}};
    return groups;
}

QString rawValue(SessionCommandOrigin origin) {
    switch (origin) {
        case SessionCommandOrigin::pane:
            return QStringLiteral("pane");
        case SessionCommandOrigin::sidebar:
            return QStringLiteral("sidebar");
        case SessionCommandOrigin::overview:
            break;
    }
    return QStringLiteral("overview");
}

std::optional<SessionCommandOrigin> sessionCommandOriginFromRaw(const QString& raw) {
    // This list is written by hand: an origin added to the enum must be added here too, or its raw
    // value won't parse.
    for (SessionCommandOrigin o : {SessionCommandOrigin::pane, SessionCommandOrigin::sidebar,
                                   SessionCommandOrigin::overview})
        if (rawValue(o) == raw)
            return o;
    return std::nullopt;
}

bool SessionContext::operator==(const SessionContext& other) const {
    const Workspace& a = workspace;
    const Workspace& b = other.workspace;
    // The workspace's own host id isn't compared, only the id of the host that was found. A host
    // appearing in or leaving the list therefore makes two contexts unequal.
    return a.id == b.id && a.name == b.name && a.status == b.status && a.mode == b.mode &&
           a.path == b.path && a.lastActivity == b.lastActivity &&
           a.agentHostHostname == b.agentHostHostname && hostId(*this) == hostId(other) &&
           hostStatus(*this) == hostStatus(other) && mappingStatus(*this) == mappingStatus(other);
}

SessionContext SessionContext::of(const Workspace& workspace, const HostList& hosts) {
    // The first host with a matching id wins, and it is copied into the context, so later changes
    // to the list don't reach it.
    for (const AgentHost& h : hosts)
        if (h.id == workspace.agentHostId)
            return {workspace, h};
    return {workspace, std::nullopt};
}

CommandAvailability availability(SessionCommand command, const SessionContext& context,
                                 const QDateTime& now) {
    const Workspace& w = context.workspace;
    switch (command) {
        case SessionCommand::resume:
            // A completed session is refused as well, with the text "this one is finished."
            if (w.status != WorkspaceStatus::failed && w.status != WorkspaceStatus::discarded)
                return CommandAvailability::unavailable(
                    QStringLiteral("Resume only works on a session that has ended — this one is ") +
                    statusWord(w.status) + QLatin1Char('.'));
            // Age is judged only after the status has passed, and before the host, so an expired
            // session isn't reported as a host problem.
            if (!w.isResumable(now))
                return CommandAvailability::unavailable(QStringLiteral(
                    "This failed more than 7 days ago, so the agent has most likely reclaimed its "
                    "files. Delete it and start a new workspace from the web app or your iPhone."));
            return reachableRule(context);
        case SessionCommand::restart:
            // Restart needs the mapping but not a reachable host: with an approved mapping and an
            // "offline" host, restart is available while resume and stop are refused.
            return mappingRule(context);
        case SessionCommand::terminate:
            if (isTerminal(w.status))
                return CommandAvailability::unavailable(
                    QStringLiteral("This session has already ended. Delete it to clear the row."));
            return reachableRule(context);
        case SessionCommand::kill:
            // Kill skips the status, mapping and host checks, so it stays available when the other
            // commands are refused.
            return CommandAvailability::available();
        case SessionCommand::del:
            break;
    }
    // Only delete gets here. It needs an ended session but ignores the host, so a finished
    // workspace on an offline host can still be deleted.
    if (isTerminal(w.status))
        return CommandAvailability::available();
    return CommandAvailability::unavailable(
        QStringLiteral("This session is still live, so a plain delete is refused. Use Kill to "
                       "stop it and remove it in one step."));
}

}  // namespace varnu
