#pragma once

#include <QString>
#include <optional>

#include "design/Palette.h"
#include "design/Theme.h"
#include "platform/TerminalEmulator.h"

namespace varnu {

// The colours a terminal pane draws with, and which 16-colour table it installs.
struct TerminalSkin {
    Palette colors;
    bool isDark = false;

    // The user's pinned terminal theme ("dark" or "light") wins over the app; anything else
    // ("auto", "unknown", unknown text, none) takes the page's palette, dark only when the
    // app's mode is dark (the system mode counts as not dark here).
    static TerminalSkin choose(const std::optional<QString>& pinnedTheme, Theme::Mode mode,
                               const Palette& pagePalette);

    // The emulator's colours: the skin's 16-colour table, text on bgSoft, the selection role.
    TerminalColors terminalColors() const;
};

}  // namespace varnu
