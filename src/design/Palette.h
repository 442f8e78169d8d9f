#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QGradientStops>
#include <QLinearGradient>
#include <QList>
#include <QPointF>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

namespace varnu {

// The 21 colour roles every themed view draws with, in the palette's order.
enum class Role {
    Bg,             // window and page background
    BgSoft,         // soft raised surface; terminal background
    BgDeep,         // deepest background
    BgQuiet,        // quiet fill (input fields)
    BgElev,         // elevated surfaces (cards)
    Selected,       // fill of a selected item
    Selection,      // selection highlight
    SurfaceHover,   // wash under the pointer; the quiet row wash
    SurfaceActive,  // wash of a pressed or active surface
    Border,         // outlines of controls
    BgLine,         // rules and separators
    Hairline,       // finest outlines (cards)
    Text,           // primary text
    TextMid,        // secondary text
    TextDim,        // tertiary text, captions
    TextFaint,      // faintest text; disabled controls
    Accent,         // brand accent (links, the brand mark)
    OnAccent,       // content drawn on the accent
    Success,        // live, done
    Warning,        // attention, waiting
    Danger,         // failure, destructive
};
inline constexpr int kRoleCount = 21;

// One of the two fixed palettes. Views never build one: they read `Theme::palette()`.
struct Palette {
    QColor bg, bgSoft, bgDeep, bgQuiet, bgElev, selected, selection, surfaceHover, surfaceActive,
        border, bgLine, hairline, text, textMid, textDim, textFaint, accent, onAccent, success,
        warning, danger;

    QColor color(Role role) const;

    static const Palette& dark();
    static const Palette& light();
    static const Palette& forDark(bool isDark) { return isDark ? dark() : light(); }
};

// `top` laid over `base`: when `base` is opaque, the one opaque colour that shows; over a
// translucent base, `top` itself, as no one colour stands for both.
QColor over(const QColor& top, const QColor& base);

// The product gradient, leading edge to trailing edge.
struct Brand {
    static const QGradientStops& stops();
    // A linear gradient between two points (callers pass the leading and trailing edge).
    static QLinearGradient gradient(QPointF from, QPointF to);
    // The gradient's middle colour, the glow that gradient-filled controls cast in both themes.
    static QColor glow();
};

// The two standard animations.
struct Motion {
    std::chrono::milliseconds duration;
    QEasingCurve curve;
    bool repeatsReversing;
};
struct VarnuMotion {
    static const Motion& control();  // ease in-out, 0.12 s, once
    static const Motion& breathe();  // ease in-out, 1.0 s, forever, reversing
    // The standard ease-in-out curve, cubic bezier (0.42, 0, 0.58, 1).
    static QEasingCurve easeInOut();
};

// The 16 terminal colours as 0xRRGGBB, ANSI indices 0..15.
struct ANSI16 {
    std::array<std::uint32_t, 16> colors;

    const std::array<std::uint32_t, 16>& ordered() const { return colors; }
    // The same colours with each 8-bit channel c widened to 16 bits as c * 257, the form the
    // terminal view installs (QColor keeps 16 bits per channel).
    QList<QColor> terminalColors() const;

    static const ANSI16& dark();
    static const ANSI16& light();
    static const ANSI16& forDark(bool isDark) { return isDark ? dark() : light(); }
};

// Remembers the darkness a terminal surface last installed, so the 16-colour table is
// converted and installed only when the darkness changes, never on every paint.
class ANSI16Installer {
public:
    // The table to install now, or nothing when the surface already has it.
    std::optional<QList<QColor>> onPaint(bool isDark);
    void reset() { m_last.reset(); }

private:
    std::optional<bool> m_last;
};

}  // namespace varnu
