/*
 * Turns a session's state into the words shown over its terminal, reading the session and changing
 * nothing. Title and subtitle test the same cases in the same order (reconnecting, ready,
 * encrypted, the rest), so the two lines match; a case added to one needs its place in the other.
 */
#include "attach/TerminalPanePresentation.h"

#include <cmath>

#include "attach/ReconnectPolicy.h"

namespace varnu {

TerminalPanePresentation TerminalPanePresentation::of(const WorkspaceSession& session) {
    using Kind = WorkspaceSession::State::Kind;
    TerminalPanePresentation p;
    const Kind kind = session.state().kind;
    const bool connectingKind = kind == Kind::idle || kind == Kind::connecting ||
                                kind == Kind::ready || kind == Kind::reconnecting;
    // Output once painted keeps the overlay away, even during a reconnect. In the other kinds,
    // such as blocked, the texts below are still filled in while the overlay stays off.
    p.overlay = !session.painted() && connectingKind;
    p.title = bootLine(session);
    if (reconnectLine(session))
        p.subtitle = QStringLiteral("The session is still running on the agent.");
    else if (kind == Kind::ready)
        p.subtitle = QStringLiteral("Replaying everything that happened while you were away.");
    else if (session.target() && session.target()->e2eEnabled)
        p.subtitle =
            QStringLiteral("Keys are exchanged with the agent — nobody in between can read this.");
    else
        p.subtitle = QStringLiteral("Your session kept running while you were away.");
    if (session.liveError())
        p.errorStrip = errorLabel(*session.liveError());
    return p;
}

std::optional<QString> TerminalPanePresentation::reconnectLine(const WorkspaceSession& session) {
    if (session.state().kind != WorkspaceSession::State::Kind::reconnecting)
        return std::nullopt;
    // Rounded to the nearest second, halves up: 1400 ms reads as 1s, 1500 ms as 2s, and a wait
    // under 500 ms as 0s.
    const long seconds = std::lround(session.reconnectDelayMs() / 1000.0);
    if (session.controlPlaneDown())
        return QStringLiteral("Varnu is updating — reconnecting in %1s…").arg(seconds);
    return QStringLiteral("Reconnecting in %1s… (%2/%3)")
        .arg(seconds)
        .arg(session.state().attempt)
        .arg(ReconnectPolicy::kMaxTries);
}

QString TerminalPanePresentation::bootLine(const WorkspaceSession& session) {
    if (auto line = reconnectLine(session))
        return *line;
    // Tested before encryption, so an encrypted session that is ready speaks of restoring and no
    // longer of opening its channel.
    if (session.state().kind == WorkspaceSession::State::Kind::ready)
        return QStringLiteral("Restoring your session");
    if (session.target() && session.target()->e2eEnabled)
        return QStringLiteral("Opening the encrypted channel");
    return QStringLiteral("Connecting to the agent");
}

QString TerminalPanePresentation::errorLabel(const WorkspaceSession::LiveError& error) {
    if (error.code == QLatin1String("e2e_cleartext_dropped"))
        return QStringLiteral("Encrypted session broken — output withheld. Restart the workspace.");
    return error.label();
}

}  // namespace varnu
