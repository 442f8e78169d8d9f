#pragma once

#include <QPointer>
#include <optional>

#include "attach/ui/TerminalHost.h"

namespace varnu {

class Clock;
class ShellSession;

// The shell's terminal on screen: the app's terminal host over the session's terminal,
// coloured from the pane's palette (or the person's pinned terminal theme), reporting its size
// to the session. Output that came while no view showed it is in the terminal already, so it
// shows at once. A teardown gives the session a new terminal, and this view follows it.
class ShellTerminal final : public TerminalHost {
    Q_OBJECT
public:
    ShellTerminal(ShellSession* session, const Palette& palette, bool takesFocusWhenShown,
                  Clock& clock, QWidget* parent = nullptr);

    void setPagePalette(const Palette& palette) { setHostPalette(palette); }

private:
    void followSession();

    QPointer<ShellSession> m_session;
    bool m_takesFocus;
};

}  // namespace varnu
