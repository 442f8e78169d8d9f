/*
 * Measures, paints and hit-tests a push button from fixed fonts and paddings. The constructor sets
 * the shadow's reach as contents margins; sizeHint() adds them to contentSize() and buttonRect()
 * takes them off again, so painting and clicks share one rectangle. contentSize() and paintEvent()
 * each walk the row of symbol, title and hint on their own, so a gap, font or padding changed in
 * one must change in the other too.
 */
#include "design/ui/VarnuGradientButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "design/Palette.h"
#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/Themed.h"
#include "platform/ui/Symbols.h"

namespace varnu {

namespace {
constexpr qreal kVarnuGradientButtonSpacing = 7;
constexpr qreal kVarnuGradientButtonPadX = 14;
constexpr qreal kSymbolSize = 13;
constexpr qreal kHintPadY = 2;
constexpr qreal kHintRadius = 5;

Shadow buttonShadow() {
    return {withAlpha(Brand::glow(), 0.38), 8, QPointF(0, 4)};
}
QFont titleFont() {
    return VarnuFont::font(VarnuFont::Face::SemiBold, TypeScale::body);
}
QFont hintFont() {
    return VarnuFont::monospace(TypeScale::caption);
}
}  // namespace

VarnuGradientButton::VarnuGradientButton(const QString& title, std::optional<QString> shortcut,
                                         std::optional<QString> systemImage, QWidget* parent)
    : QAbstractButton(parent),
      m_shortcut(std::move(shortcut)),
      m_systemImage(std::move(systemImage)) {
    setText(title);
    setAccessibleName(title);
    setObjectName(QStringLiteral("varnuGradientButton"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setContentsMargins(Shapes::shadowMargins(buttonShadow()));
}

// Width is the sum of the parts and gaps plus 14 on each side; height is that of the tallest part
// plus Spacing::m above and below. A missing symbol or shortcut adds no gap either, but a shortcut
// that is present and empty still takes its gap and hint padding.
QSizeF VarnuGradientButton::contentSize() const {
    const QFontMetricsF tm(titleFont());
    qreal w = tm.horizontalAdvance(text());
    qreal h = tm.height();
    if (m_systemImage) {
        w += Symbols::boxSide(kSymbolSize) + kVarnuGradientButtonSpacing;
        h = std::max(h, Symbols::boxSide(kSymbolSize));
    }
    if (m_shortcut) {
        const QFontMetricsF hm(hintFont());
        w += kVarnuGradientButtonSpacing + hm.horizontalAdvance(*m_shortcut) + 2 * Spacing::s;
        h = std::max(h, hm.height() + 2 * kHintPadY);
    }
    return QSizeF(w + 2 * kVarnuGradientButtonPadX, h + 2 * Spacing::m);
}

QSize VarnuGradientButton::sizeHint() const {
    const QSizeF c = contentSize();
    const QMargins m = contentsMargins();
    // Rounded up before the margins go on: content 120.2 wide asks for 121, so the last fraction
    // of the text is not cut.
    return QSize(int(std::ceil(c.width())) + m.left() + m.right(),
                 int(std::ceil(c.height())) + m.top() + m.bottom());
}

QRectF VarnuGradientButton::buttonRect() const {
    return QRectF(contentsRect());
}

bool VarnuGradientButton::hitButton(const QPoint& pos) const {
    // The shadow margin belongs to the widget but not to the click target, so a press there does
    // not press the button.
    return buttonRect().contains(pos);
}

void VarnuGradientButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = buttonRect();
    Shapes::shadow(p, r, Radius::field, buttonShadow());
    Shapes::fill(p, r, Radius::field, Brand::gradient(r.topLeft(), r.topRight()));

    const QSizeF content = contentSize();
    // contentSize() includes both side pads, so the row is centred with them and then steps in by
    // one. In a button 200 wide with content of 160, x starts 20 + 14 = 34 from the left edge.
    qreal x = r.left() + (r.width() - content.width()) / 2 + kVarnuGradientButtonPadX;
    const qreal cy = r.center().y();
    if (m_systemImage) {
        const qreal side = Symbols::boxSide(kSymbolSize);
        Symbols::paint(p, QRectF(x, cy - side / 2, side, side), *m_systemImage, Qt::white,
                       Symbols::Weight::Semibold);
        x += side + kVarnuGradientButtonSpacing;
    }
    const QFontMetricsF tm(titleFont());
    const qreal titleW = tm.horizontalAdvance(text());
    p.setFont(titleFont());
    p.setPen(Qt::white);
    // The extra unit gives the text slack against rounding; x moves on by the bare titleW, so the
    // gap stays as measured.
    p.drawText(QRectF(x, r.top(), titleW + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
               text());
    x += titleW;
    if (m_shortcut) {
        x += kVarnuGradientButtonSpacing;
        const QFontMetricsF hm(hintFont());
        const QRectF hint(x, cy - (hm.height() + 2 * kHintPadY) / 2,
                          hm.horizontalAdvance(*m_shortcut) + 2 * Spacing::s,
                          hm.height() + 2 * kHintPadY);
        Shapes::fill(p, hint, kHintRadius, withAlpha(Qt::white, 0.18));
        Shapes::strokeInside(p, hint, kHintRadius, withAlpha(Qt::white, 0.28));
        p.setFont(hintFont());
        p.setPen(Qt::white);
        p.drawText(hint, Qt::AlignCenter, *m_shortcut);
    }
}

}  // namespace varnu
