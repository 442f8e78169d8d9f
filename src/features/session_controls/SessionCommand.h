#pragma once

// The five session commands (resume, restart, stop, kill, delete), where they were issued,
// what they act on, and the one rule set that says whether a command may run now and, when
// it may not, why. Every command surface and the controls model ask the same rules.

#include <QDateTime>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "state/HostList.h"
#include "wire/WireAgentHosts.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

enum class SessionCommand { resume, restart, terminate, kill, del };

// Every command in menu order.
inline constexpr std::array<SessionCommand, 5> kAllSessionCommands = {
    SessionCommand::resume, SessionCommand::restart, SessionCommand::terminate,
    SessionCommand::kill, SessionCommand::del};

// The raw values are "resume", "restart", "terminate", "kill" and "delete" (`del` is the
// C++ spelling of delete).
QString rawValue(SessionCommand command);
std::optional<SessionCommand> sessionCommandFromRaw(const QString& raw);
// The verb shown to the person: "Resume", "Restart", "Stop", "Kill", "Delete".
QString title(SessionCommand command);
// The symbol beside the command's label in menus.
QString systemImage(SessionCommand command);
// Menus list these groups in order, separated by dividers.
const std::vector<std::vector<SessionCommand>>& sessionCommandGroups();

// The surface that issued a command: "pane" (the workspace page), "sidebar", "overview".
enum class SessionCommandOrigin { pane, sidebar, overview };
QString rawValue(SessionCommandOrigin origin);
std::optional<SessionCommandOrigin> sessionCommandOriginFromRaw(const QString& raw);

// What a command acts on: the workspace as last loaded and its host (none when the host
// list does not hold the workspace's host, for instance before it loaded).
//
// Two contexts are equal when everything the availability rules and the confirmation texts
// read is equal (workspace id, name, status, mode, path, last activity, recorded host name;
// host id, status and mapping status), so a redraw for unrelated changes (new output, a
// watcher more) does not count as a change.
struct SessionContext {
    Workspace workspace;
    std::optional<AgentHost> host;

    bool operator==(const SessionContext& other) const;

    // The workspace with the host of `hosts` whose id is its host id, if any.
    static SessionContext of(const Workspace& workspace, const HostList& hosts);
};

// Either available, or unavailable with the whole sentence that says why.
struct CommandAvailability {
    std::optional<QString> reason;  // none: available

    bool isAvailable() const { return !reason.has_value(); }
    static CommandAvailability available() { return {}; }
    static CommandAvailability unavailable(QString why) { return {std::move(why)}; }
    bool operator==(const CommandAvailability&) const = default;
};

// Whether `command` may run on `context` at `now`. Pure and total: reads the workspace, the
// host and `now` only; builds no text when the answer is available.
CommandAvailability availability(SessionCommand command, const SessionContext& context,
                                 const QDateTime& now);

}  // namespace varnu
