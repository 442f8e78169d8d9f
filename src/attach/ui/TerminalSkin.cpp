/*
 * Picks the terminal's palette and darkness, a pinned theme going first, and turns them into the
 * emulator's colours.
 */
#include "attach/ui/TerminalSkin.h"

namespace varnu {

TerminalSkin TerminalSkin::choose(const std::optional<QString>& pinnedTheme, Theme::Mode mode,
                                  const Palette& pagePalette) {
    if (pinnedTheme == QLatin1String("dark"))
        return {Palette::dark(), true};
    if (pinnedTheme == QLatin1String("light"))
        return {Palette::light(), false};
    return {pagePalette, mode == Theme::Mode::Dark};
}

TerminalColors TerminalSkin::terminalColors() const {
    TerminalColors c;
    const auto& table = ANSI16::forDark(isDark).ordered();
    // The table needs at least as many entries as c.ansi. Setting the top byte makes each colour
    // opaque: 0x123456 becomes 0xFF123456.
    for (std::size_t i = 0; i < c.ansi.size(); ++i)
        c.ansi[i] = QRgb(0xFF000000u | table[i]);
    c.foreground = colors.text.rgb();
    c.background = colors.bgSoft.rgb();
    c.selection = colors.selection.rgb();
    return c;
}

}  // namespace varnu
