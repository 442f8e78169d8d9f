/*
 * Writes plain and bold text into a terminal emulator under the light and the dark skin, then
 * swaps the skins' colours and checks each time that the sampled cells take the new background and
 * keep a contrast of at least 4.5.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "attach/ui/TerminalSkin.h"
#include "platform/TerminalEmulator.h"

namespace varnu {
namespace {

double luminance(Rgb c) {
    auto channel = [](int v) {
        // Each channel is linearised as in the WCAG formula; the three weights sum to 1, so white
        // gives 1 and black 0.
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(rgbRed(c)) + 0.7152 * channel(rgbGreen(c)) +
           0.0722 * channel(rgbBlue(c));
}

double contrast(Rgb a, Rgb b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // Larger over smaller makes the argument order irrelevant; white against black is 1.05 / 0.05
    // = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Default-coloured text is readable in both themes from the first byte (the skin is
// installed before any output, as the pane does), and after a switch to the other theme.
TEST(TerminalSkinContrast, DefaultTextIsReadableInBothThemesFromTheFirstByte) {
    const TerminalSkin skins[] = {{Palette::light(), false}, {Palette::dark(), true}};
    for (const TerminalSkin& skin : skins) {
        const TerminalSkin& other = skin.isDark ? skins[0] : skins[1];
        TerminalEmulator t(3, 20);
        t.setColors(skin.terminalColors());
        t.write("plain text\r\n\x1b[1mbold\x1b[0m after");
        for (const TerminalSkin* now : {&skin, &other}) {
            t.setColors(now->terminalColors());
            const std::string where = std::string(skin.isDark ? "dark" : "light") + " then " +
                                      (now->isDark ? "dark" : "light");
            // The cells are plain text, a bold letter, and a letter of "after", behind the bold
            // reset.
            for (const auto& [row, col] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{1, 6}}) {
                const TerminalCell cell = t.screenCell(row, col);
                EXPECT_EQ(cell.background, now->terminalColors().background) << where;
                EXPECT_GE(contrast(cell.foreground, cell.background), 4.5)
                    << where << " row " << row << " col " << col;
            }
        }
    }
}

}  // namespace
}  // namespace varnu
