#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "attach/ShellSession.h"
#include "design/Palette.h"
#include "wire/WireAgentHosts.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

// What a button of the shell pane does.
enum class ShellPaneAction {
    spawn,           // start a shell now
    confirmRestart,  // ask first, then replace the running shell
    reconnect,
};

// What the pane reads of its session, as a value (none before the pane made one).
struct ShellView {
    ShellSession::State state;
    ShellSession::Health health = ShellSession::Health::unknown;
    std::optional<ShellSession::LiveError> liveError;
    bool isSpawning = false;
    bool attachedAtLeastOnce = false;
    std::optional<QString> reconnectLine;

    static ShellView of(const ShellSession& session);
};

// The strip above the terminal.
struct ShellBannerModel {
    QString headline;
    std::optional<QString> detail;
    bool isWaiting = false;
    std::vector<std::pair<QString, ShellPaneAction>> actions;
    bool operator==(const ShellBannerModel&) const = default;
};

// The pane's header, left to right.
struct ShellHeaderModel {
    QString titleTip;
    std::optional<QString> path;  // absent for an empty path
    QString host;
    std::optional<QString> identity;  // the UNIX user commands run as
    QString identityTip;
    QString startLabel;
    QString startTip;
    ShellPaneAction startAction = ShellPaneAction::spawn;
    bool startEnabled = false;
    bool reconnectEnabled = false;
    ShellSession::Health health = ShellSession::Health::unknown;
};

// The body: nothing, a centred notice, or the terminal.
struct ShellContentModel {
    enum class Kind { empty, notice, terminal };
    Kind kind = Kind::empty;
    QString symbol;
    QString title;
    QString message;
    std::optional<QString> primary;  // "Start a shell"
    bool busy = false;
    bool operator==(const ShellContentModel&) const = default;
};

// The texts, orders and colours of the shell pane, from its workspace, the workspace's host
// (when known) and its session (none before the pane made one).
namespace ShellPanePresentation {
ShellHeaderModel header(const Workspace& workspace, const std::optional<AgentHost>& host,
                        const std::optional<ShellView>& session);
std::optional<ShellBannerModel> banner(const Workspace& workspace,
                                       const std::optional<AgentHost>& host,
                                       const std::optional<ShellView>& session);
ShellContentModel content(const Workspace& workspace, const std::optional<ShellView>& session);
std::optional<QString> preflightWarning(const Workspace& workspace,
                                        const std::optional<AgentHost>& host,
                                        const std::optional<ShellView>& session);
std::optional<QString> waitingCopy(const Workspace& workspace,
                                   const std::optional<ShellView>& session);
QString endedCopy(const Workspace& workspace, WorkspaceStatus status);
ShellPaneAction actionOf(ShellAction action);

// The heartbeat dot: its colour and its tooltip.
Role healthRole(ShellSession::Health health);
QString healthTip(ShellSession::Health health);

// The restart confirmation.
QString restartTitle(const Workspace& workspace);
std::vector<QString> restartMessage();
}  // namespace ShellPanePresentation

}  // namespace varnu
