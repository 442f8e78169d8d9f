/*
 * A push button drawn by hand: its size is measured with the same font the painting uses, and its
 * colours are looked up at each paint from the prominence and the current enabled state.
 */
#include "features/native/ui/NativeButton.h"

#include <QPainter>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/Themed.h"
#include "features/native/NativeKit.h"

namespace varnu {

namespace {
constexpr int kNativeButtonMinHeight = 28;

QFont nativeButtonFont() {
    return VarnuFont::font(VarnuFont::Face::SemiBold, TypeScale::body);
}
}  // namespace

NativeButton::NativeButton(const QString& title, bool prominent, bool enabled,
                           std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), m_prominent(prominent) {
    setObjectName(QStringLiteral("nativeButton"));
    setText(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::StrongFocus);
    setEnabled(enabled);
    setCursor(Qt::PointingHandCursor);
    // Calling an empty std::function throws, so without an action the click signal stays
    // unconnected.
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    followTheme(this);
}

// A label 60 wide asks for 60 plus Spacing::l on either side; the height is 28 unless the font
// needs more.
QSize NativeButton::sizeHint() const {
    const QFontMetrics fm(nativeButtonFont());
    return {fm.horizontalAdvance(text()) + 2 * Spacing::l,
            std::max(kNativeButtonMinHeight, fm.height())};
}

void NativeButton::paintEvent(QPaintEvent*) {
    const Palette& pal = currentPalette();
    const NativeKit::ButtonColours colours = NativeKit::button(m_prominent, isEnabled());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel outline on whole pixels: at width 100 the path runs
    // from 0.5 to 99.5, so the stroke stays inside the widget.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(colours.outline ? QPen(pal.color(*colours.outline), 1) : Qt::NoPen);
    p.setBrush(colours.fill ? QBrush(pal.color(*colours.fill)) : Qt::NoBrush);
    p.drawRoundedRect(shape, Radius::box, Radius::box);
    p.setFont(nativeButtonFont());
    p.setPen(pal.color(colours.text));
    p.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace varnu
