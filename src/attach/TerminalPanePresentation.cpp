#include "attach/TerminalPanePresentation.h"

namespace varnu {

TerminalPanePresentation TerminalPanePresentation::of(const WorkspaceSession& session) {
    using Kind = WorkspaceSession::State::Kind;
    TerminalPanePresentation p;
    const Kind kind = session.state().kind;
    const bool connectingKind = kind == Kind::idle || kind == Kind::connecting ||
                                kind == Kind::ready || kind == Kind::reconnecting;
    p.overlay = !session.painted() && connectingKind;
    p.title = session.bootLine();
    if (session.reconnectLine())
        p.subtitle = QStringLiteral("The session is still running on the agent.");
    else if (kind == Kind::ready)
        p.subtitle = QStringLiteral("Replaying everything that happened while you were away.");
    else if (session.target() && session.target()->e2eEnabled)
        p.subtitle =
            QStringLiteral("Keys are exchanged with the agent — nobody in between can read this.");
    else
        p.subtitle = QStringLiteral("Your session kept running while you were away.");
    if (session.liveError())
        p.errorStrip = session.liveError()->label();
    return p;
}

}  // namespace varnu
