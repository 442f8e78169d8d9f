#pragma once

#include <QMenu>
#include <functional>
#include <optional>

#include "features/session_controls/SessionCommandTarget.h"

namespace varnu {

class Clock;

// The application's "Session" menu. It shows the command items of the workspace the window
// has in focus, with their shortcuts, or the one disabled item "No workspace selected".
//
// The commands' shortcuts are bound on the window itself, so they fire wherever focus is
// inside it, a terminal included (the terminal leaves Ctrl+Shift keys to the window). Each
// press acts on the target in focus at that moment; the controls model then checks
// availability and the one-command rule and says why when it refuses.
class SessionCommandsMenu final : public QMenu {
    Q_OBJECT
public:
    using FocusedTarget = std::function<std::optional<SessionCommandTarget>()>;

    // `focused` answers the target of the moment; `window` carries the shortcuts.
    SessionCommandsMenu(FocusedTarget focused, const Clock& clock, QWidget* window);

    static const QString kNoWorkspace;

    // Fills the menu for the target in focus now (done each time it opens).
    void rebuild();

private:
    void bindShortcuts(QWidget* window);

    FocusedTarget m_focused;
    const Clock& m_clock;
};

}  // namespace varnu
