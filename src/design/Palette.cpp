/*
 * Holds the fixed colours and timing curves that themed views draw with, and the few conversions
 * they need. Palettes, gradient stops, motions and terminal tables are built on first use and
 * handed out as references that stay valid until the program ends. The terminal tables stay packed
 * as integers until ANSI16Installer, the one stateful type here, finds that a surface's darkness
 * has changed and converts the matching one.
 */
#include "design/Palette.h"

#include <QRgba64>

namespace varnu {

namespace {

// Bits above the low 24 of `hex` are ignored, so transparency comes from `alpha` alone.
QColor rgb(std::uint32_t hex, qreal alpha = 1.0) {
    QColor c(int((hex >> 16) & 0xFF), int((hex >> 8) & 0xFF), int(hex & 0xFF));
    c.setAlphaF(float(alpha));
    return c;
}

}  // namespace

QColor over(const QColor& top, const QColor& base) {
    if (base.alpha() != 255)
        return top;
    const qreal a = top.alphaF();
    // Each channel is mixed by top's alpha: the light hover wash, red 60 at 0.038, over a
    // background red of 244 gives about 2.3 + 234.7 = 237.
    return QColor::fromRgbF(float(top.redF() * a + base.redF() * (1 - a)),
                            float(top.greenF() * a + base.greenF() * (1 - a)),
                            float(top.blueF() * a + base.blueF() * (1 - a)));
}

QColor Palette::color(Role role) const {
    switch (role) {
        case Role::Bg:
            return bg;
        case Role::BgSoft:
            return bgSoft;
        case Role::BgDeep:
            return bgDeep;
        case Role::BgQuiet:
            return bgQuiet;
        case Role::BgElev:
            return bgElev;
        case Role::Selected:
            return selected;
        case Role::Selection:
            return selection;
        case Role::SurfaceHover:
            return surfaceHover;
        case Role::SurfaceActive:
            return surfaceActive;
        case Role::Border:
            return border;
        case Role::BgLine:
            return bgLine;
        case Role::Hairline:
            return hairline;
        case Role::Text:
            return text;
        case Role::TextMid:
            return textMid;
        case Role::TextDim:
            return textDim;
        case Role::TextFaint:
            return textFaint;
        case Role::Accent:
            return accent;
        case Role::OnAccent:
            return onAccent;
        case Role::Success:
            return success;
        case Role::Warning:
            return warning;
        case Role::Danger:
            return danger;
    }
    // Reached only by a value outside the enum. With no default case above, a compiler that warns
    // about switches can point out a role that was added but not handled.
    return text;
}

// Values are matched to the fields by position, and swapping two still compiles, so keep them in
// declaration order. Those with a second argument are translucent washes; `over` turns one into a
// solid colour.
const Palette& Palette::dark() {
    static const Palette p{
        rgb(0x0A0B0D),       rgb(0x15171D),       rgb(0x0C0D11),       rgb(0x111318),
        rgb(0x15171D),       rgb(0xFF7A59, 0.10), rgb(0xFF7A59, 0.28), rgb(0xFFFFFF, 0.035),
        rgb(0xFF7A59, 0.10), rgb(0xFFFFFF, 0.13), rgb(0xFFFFFF, 0.08), rgb(0xFFFFFF, 0.06),
        rgb(0xF2F3F5),       rgb(0xA6ABB6),       rgb(0x8B909C),       rgb(0x787D8A),
        rgb(0xFF7A59),       rgb(0xFFFFFF),       rgb(0x3ECF8E),       rgb(0xF5B642),
        rgb(0xFF5E7D),
    };
    return p;
}

// The accent is darker here than the 0xFF7A59 its washes are mixed from, so changing one does not
// change the other.
const Palette& Palette::light() {
    static const Palette p{
        rgb(0xF4F2EF),       rgb(0xFFFFFF),       rgb(0xFAF8F5),       rgb(0xFFFFFF),
        rgb(0xFFFFFF),       rgb(0xFF7A59, 0.10), rgb(0xFF7A59, 0.20), rgb(0x3C2D1E, 0.038),
        rgb(0xFF7A59, 0.10), rgb(0x32281E, 0.18), rgb(0x32281E, 0.11), rgb(0x32281E, 0.08),
        rgb(0x262421),       rgb(0x5A5651),       rgb(0x65605B),       rgb(0x716C67),
        rgb(0xC0532E),       rgb(0xFFFFFF),       rgb(0x387F46),       rgb(0x966B11),
        rgb(0xC0392F),
    };
    return p;
}

const QGradientStops& Brand::stops() {
    // The middle stop calls glow() so that the two cannot drift apart; it sits just past halfway,
    // at x = 52 of a 100-wide span.
    static const QGradientStops s = {
        {0.0, rgb(0xFF7A59)},
        {0.52, glow()},
        {1.0, rgb(0xFF8A3D)},
    };
    return s;
}

QColor Brand::glow() {
    return rgb(0xFF5E7D);
}

QLinearGradient Brand::gradient(QPointF from, QPointF to) {
    // The points are in the coordinates of whatever is painted, so a box that moves needs a new
    // gradient.
    QLinearGradient g(from, to);
    g.setStops(stops());
    return g;
}

QEasingCurve VarnuMotion::easeInOut() {
    QEasingCurve c(QEasingCurve::BezierSpline);
    // The segment starts at (0, 0) and must end at (1, 1) for the easing to arrive at its full
    // value.
    c.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return c;
}

const Motion& VarnuMotion::control() {
    static const Motion m{std::chrono::milliseconds(120), easeInOut(), false};
    return m;
}

const Motion& VarnuMotion::breathe() {
    static const Motion m{std::chrono::milliseconds(1000), easeInOut(), true};
    return m;
}

QList<QColor> ANSI16::terminalColors() const {
    QList<QColor> out;
    out.reserve(16);
    for (std::uint32_t v : colors) {
        // Multiplying by 257 repeats the byte: 0x1F becomes 0x1F1F and 0xFF becomes 0xFFFF, where
        // a shift by 8 would stop at 0xFF00.
        const quint16 r = quint16(((v >> 16) & 0xFF) * 257);
        const quint16 g = quint16(((v >> 8) & 0xFF) * 257);
        const quint16 b = quint16((v & 0xFF) * 257);
        out << QColor(QRgba64::fromRgba64(r, g, b, 0xFFFF));
    }
    return out;
}

const ANSI16& ANSI16::dark() {
    // The position is the ANSI index. A list with too few entries still compiles and leaves the
    // rest 0, which is black.
    static const ANSI16 t{{0x1F2428, 0xF14C4C, 0x23D18B, 0xE5C07B, 0x3B8EEA, 0xD670D6, 0x29B8DB,
                           0xE5E5E5, 0x6B7280, 0xF14C4C, 0x23D18B, 0xF5F543, 0x3B8EEA, 0xD670D6,
                           0x29B8DB, 0xFFFFFF}};
    return t;
}

const ANSI16& ANSI16::light() {
    static const ANSI16 t{{0x000000, 0xCD3131, 0x107C10, 0x795E26, 0x1F5B96, 0x9C3B95, 0x0598BC,
                           0x555555, 0x666666, 0xCD3131, 0x10AA10, 0x949800, 0x1F5B96, 0x9C3B95,
                           0x0598BC, 0x929292}};
    return t;
}

// Calls with true, true, false answer a table, nothing, a table. Keep one installer for each
// surface, as it remembers a single state.
std::optional<QList<QColor>> ANSI16Installer::onPaint(bool isDark) {
    if (m_last && *m_last == isDark)
        return std::nullopt;
    // Recorded before the caller has installed anything, so a dropped answer is not offered again
    // until the darkness changes or reset() is called.
    m_last = isDark;
    return ANSI16::forDark(isDark).terminalColors();
}

}  // namespace varnu
