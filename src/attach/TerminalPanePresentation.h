#pragma once

#include <QString>
#include <optional>

#include "attach/WorkspaceSession.h"

namespace varnu {

// What the terminal pane shows over its terminal, derived from the session alone.
struct TerminalPanePresentation {
    bool overlay = false;  // the connect overlay (it still fades in only after a delay)
    QString title;
    QString subtitle;
    std::optional<QString> errorStrip;  // the agent's refusal, along the top edge

    static TerminalPanePresentation of(const WorkspaceSession& session);
    bool operator==(const TerminalPanePresentation&) const = default;

    // "Reconnecting in 2s… (2/6)" while the session waits to try again; nothing otherwise.
    static std::optional<QString> reconnectLine(const WorkspaceSession& session);
    // The line under the connect overlay's halo.
    static QString bootLine(const WorkspaceSession& session);
    // How the agent's refusal reads.
    static QString errorLabel(const WorkspaceSession::LiveError& error);
};

}  // namespace varnu
