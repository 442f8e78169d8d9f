/*
 * Keeps the widget on whatever terminal its session currently has: the constructor follows the
 * session once, then again on each change signal, so a replacement terminal is picked up without
 * rebuilding the widget.
 */
#include "features/plain_shell/ui/ShellTerminal.h"

#include "attach/ShellSession.h"

namespace varnu {

ShellTerminal::ShellTerminal(ShellSession* session, const Palette& palette,
                             bool takesFocusWhenShown, Clock& clock, QWidget* parent)
    : TerminalHost(palette, clock, parent), m_session(session), m_takesFocus(takesFocusWhenShown) {
    setObjectName(QStringLiteral("shellTerminal"));
    setAccessibleName(QStringLiteral("Shell"));
    if (m_session)
        connect(m_session, &ShellSession::changed, this, &ShellTerminal::followSession);
    followSession();
}

void ShellTerminal::followSession() {
    if (!m_session)
        return;
    // The resize callback keeps its own guarded pointer, so a size reported after the session is
    // destroyed is dropped.
    QPointer<ShellSession> session = m_session;
    follow(
        m_session->terminal(),
        [session](int cols, int rows) {
            if (session)
                session->viewportChanged(cols, rows);
        },
        m_takesFocus, QStringLiteral("shellTerminalView"));
}

}  // namespace varnu
