/*
 * Paints a one-symbol button over QAbstractButton, which supplies the clicking. The setters for
 * its looks store a value and ask for a repaint, and paintEvent works out the colours from the
 * current state and palette each time. Enter, leave and disabling feed setHovering, which runs
 * m_wash between 0 and 1; each step of that animation repaints the button.
 */
#include "design/ui/IconButton.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/ui/Themed.h"
#include "platform/ReduceMotion.h"

namespace varnu {

namespace {
constexpr qreal kIconButtonDisabledAlpha = 0.45;
}  // namespace

IconButton::IconButton(const QString& symbol, qreal points, Role tint, const QString& label,
                       QSize box, Wash wash, QWidget* parent)
    : QAbstractButton(parent),
      m_symbol(symbol),
      m_points(points),
      m_tint(tint),
      m_box(box),
      m_washKind(wash) {
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab only, so clicking the button leaves the keyboard focus where it was, such as
    // in a text field.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(m_box);
    setLabel(label);
    const Motion& motion = VarnuMotion::control();
    m_wash.setDuration(int(motion.duration.count()));
    m_wash.setEasingCurve(motion.curve);
    m_wash.setStartValue(0.0);
    m_wash.setEndValue(1.0);
    connect(&m_wash, &QVariantAnimation::valueChanged, this, [this] { update(); });
    followTheme(this);
}

void IconButton::setSymbol(const QString& symbol) {
    m_symbol = symbol;
    update();
}

void IconButton::setTint(Role tint) {
    m_tint = tint;
    update();
}

void IconButton::setLabel(const QString& label) {
    setToolTip(label);
    setAccessibleName(label);
}

void IconButton::setBoxSize(QSize size) {
    // Kept in step with the fixed size because sizeHint returns m_box.
    m_box = size;
    setFixedSize(size);
    updateGeometry();
}

void IconButton::setWash(Wash wash) {
    m_washKind = wash;
    update();
}

void IconButton::setWeight(Symbols::Weight weight) {
    m_weight = weight;
    update();
}

void IconButton::setHovering(bool hovering) {
    // A repeated call with the same value must not restart a fade that is running or done.
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    m_wash.stop();
    // With the animation left stopped, paintEvent takes the wash straight from m_hovering, fully
    // on or fully off.
    if (m_washKind == Wash::none || ReduceMotion::current().isOn()) {
        update();
        return;
    }
    m_wash.setDirection(hovering ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    m_wash.start();
}

void IconButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void IconButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

void IconButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // Only a button that can be used shows the pointing hand.
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // The hover ends with the button's use, so hovering() does not go on reporting true while
        // it is disabled.
        if (!isEnabled())
            setHovering(false);
        update();
    }
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& pal = currentPalette();
    // The animated value counts only while the fade runs; at rest the flag decides, since a fade
    // that was stopped or skipped leaves a value that does not match it.
    const qreal wash = m_wash.state() == QAbstractAnimation::Running
                           ? m_wash.currentValue().toReal()
                           : (m_hovering ? 1.0 : 0.0);
    if (m_washKind != Wash::none && wash > 0 && isEnabled()) {
        // The wash scales the palette colour's own opacity: a surfaceHover of alpha 0.5 at a wash
        // of 0.4 is filled at 0.2.
        const QColor fill = withAlpha(pal.surfaceHover, pal.surfaceHover.alphaF() * wash);
        if (m_washKind == Wash::square) {
            p.fillRect(rect(), fill);
        } else {
            Shapes::fillRounded(p, QRectF(rect()), Radius::control, fill);
        }
    }
    // Disabled, the faint text colour is faded further towards the background: on its own it
    // is too close to a resting symbol's.
    const QColor tint = !isEnabled() ? withAlpha(pal.textFaint, kIconButtonDisabledAlpha)
                        : isDown()   ? pal.text
                                     : pal.color(m_tint);
    // Centres the symbol's square in the button: with a side of 16 in a 28 x 28 button, it starts
    // at (28 - 16) / 2 = 6 both ways.
    const qreal side = Symbols::boxSide(m_points);
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    Symbols::paint(p, box, m_symbol, tint, m_weight);
}

}  // namespace varnu
