/*
 * Draws the symbol button and its hover wash. Enter and leave events set the hover flag and run
 * one animation forwards or backwards; each of its steps asks for a repaint, and paintEvent turns
 * its value into the wash's opacity.
 */
#include "features/plain_shell/ui/ShellIconButton.h"

#include <QPainter>
#include <QPainterPath>

#include "design/ui/Themed.h"
#include "platform/ReduceMotion.h"
#include "platform/ui/Symbols.h"

namespace varnu {

namespace {
constexpr qreal kSymbolPoints = 12;
constexpr qreal kRadius = 6;
}  // namespace

ShellIconButton::ShellIconButton(const QString& symbol, const QString& help, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol) {
    setFixedSize(kSide, kSide);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(help);
    setAccessibleName(help);
    const Motion& motion = VarnuMotion::control();
    m_wash.setDuration(int(motion.duration.count()));
    m_wash.setEasingCurve(motion.curve);
    m_wash.setStartValue(0.0);
    m_wash.setEndValue(1.0);
    connect(&m_wash, &QVariantAnimation::valueChanged, this, [this] { update(); });
    followTheme(this);
}

void ShellIconButton::setHovering(bool hovering) {
    // A repeated report of the same state must not restart a fade that is under way.
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    m_wash.stop();
    // Without motion a single repaint does, because paintEvent then takes the wash from the hover
    // flag.
    if (ReduceMotion::current().isOn()) {
        update();
        return;
    }
    // After the stop above, a forward run starts at 0.0 and a backward run at 1.0.
    m_wash.setDirection(hovering ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    m_wash.start();
}

void ShellIconButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void ShellIconButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

void ShellIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& pal = currentPalette();
    // The animation's value counts only while it runs; at rest it may be left over from a stopped
    // fade, so the hover flag decides.
    const qreal wash = m_wash.state() == QAbstractAnimation::Running
                           ? m_wash.currentValue().toReal()
                           : (m_hovering ? 1.0 : 0.0);
    if (wash > 0 && isEnabled()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
        p.fillPath(path, withAlpha(pal.surfaceHover, pal.surfaceHover.alphaF() * wash));
    }
    const qreal side = Symbols::boxSide(kSymbolPoints);
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    Symbols::paint(p, box, m_symbol, isEnabled() ? pal.textDim : pal.textFaint);
}

}  // namespace varnu
