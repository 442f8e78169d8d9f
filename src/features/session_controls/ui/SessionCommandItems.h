#pragma once

#include "features/session_controls/SessionCommandTarget.h"

class QMenu;

namespace varnu {

class Clock;

// The session command menu of one workspace: "Rename…", the notification switch, then the
// commands in their groups, each with its symbol and its help as the tooltip. The menu
// follows the controls model while it is open (items disable while a command runs) and
// recolours with the theme.
class SessionCommandItems {
public:
    // Fills `menu` (emptied first) for `target`. Shortcuts are shown only with
    // `showsShortcuts`. Availability is judged at `clock`'s time whenever the menu shows.
    static void fill(QMenu& menu, const SessionCommandTarget& target, bool showsShortcuts,
                     const Clock& clock);
};

}  // namespace varnu
