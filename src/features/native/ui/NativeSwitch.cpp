/*
 * Draws a checkable button as a label with a sliding track at the right edge. QAbstractButton
 * supplies clicks, keyboard use and the checked state; this code adds the size and the painting.
 * Both rely on the same track size and gap, so change them together.
 */
#include "features/native/ui/NativeSwitch.h"

#include <QPainter>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/Themed.h"

namespace varnu {

namespace {
constexpr QSize kTrack{32, 18};
}  // namespace

NativeSwitch::NativeSwitch(const QString& label, QWidget* parent) : QAbstractButton(parent) {
    setText(label);
    setCheckable(true);
    setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    followTheme(this);
}

QSize NativeSwitch::sizeHint() const {
    // A font 17 pixels high is less than the track's 18, so the height is 18 + 4 = 22.
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + Spacing::l + kTrack.width(),
            std::max(fm.height(), kTrack.height()) + 4};
}

void NativeSwitch::paintEvent(QPaintEvent*) {
    const Palette& pal = currentPalette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal dim = isEnabled() ? 1.0 : 0.45;
    p.setOpacity(dim);
    p.setPen(pal.text);
    p.setFont(font());
    const QRect trackRect(QPoint(width() - kTrack.width(), (height() - kTrack.height()) / 2),
                          kTrack);
    p.drawText(QRect(0, 0, trackRect.left() - Spacing::l, height()),
               Qt::AlignLeft | Qt::AlignVCenter, text());
    const qreal radius = kTrack.height() / 2.0;
    // The outline is drawn only when off. The half-pixel inset below keeps a one-pixel stroke
    // inside the track.
    p.setPen(isChecked() ? Qt::NoPen : QPen(pal.border, 1));
    p.setBrush(isChecked() ? pal.accent : pal.bgQuiet);
    p.drawRoundedRect(QRectF(trackRect).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    const int knob = kTrack.height() - 2 * Spacing::xxs;
    // QRect::right() is the last pixel inside, hence the + 1: at width 200 the track starts at 168
    // and right() is 199.
    const int x =
        isChecked() ? trackRect.right() + 1 - Spacing::xxs - knob : trackRect.left() + Spacing::xxs;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? pal.onAccent : pal.textDim);
    p.drawEllipse(QRect(x, trackRect.top() + Spacing::xxs, knob, knob));
}

}  // namespace varnu
