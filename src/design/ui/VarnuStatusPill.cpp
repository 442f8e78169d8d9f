/*
 * Draws a signal as a tinted capsule holding a dot and a short label. The signal is the only
 * state: label and colour are looked up from it again for each measure and paint. sizeHint() and
 * paintEvent() add up the same paddings, dot and gap, so a change to one has to be made in the
 * other.
 */
#include "design/ui/VarnuStatusPill.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/Themed.h"

namespace varnu {

namespace {
constexpr qreal kVarnuStatusPillDot = 6;
constexpr qreal kVarnuStatusPillPadX = 10;
constexpr qreal kVarnuStatusPillPadY = 3;
constexpr qreal kVarnuStatusPillTextSize = 11.5;
constexpr qreal kFillOpacity = 0.11;
constexpr qreal kStrokeOpacity = 0.26;

QFont pillFont() {
    return VarnuFont::font(VarnuFont::Face::Medium, kVarnuStatusPillTextSize);
}
}  // namespace

VarnuStatusPill::VarnuStatusPill(WorkspaceSignal signal, QWidget* parent)
    : QWidget(parent), m_signal(signal) {
    setObjectName(QStringLiteral("varnuStatusPill"));
    setAccessibleName(WorkspaceSignals::pillLabel(signal));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followTheme(this);
}

void VarnuStatusPill::setSignal(WorkspaceSignal signal) {
    if (signal == m_signal)
        return;
    m_signal = signal;
    setAccessibleName(WorkspaceSignals::pillLabel(signal));
    // Labels differ in width and the size policy is Fixed, so the layout has to ask for the hint
    // again.
    updateGeometry();
    update();
}

QSize VarnuStatusPill::sizeHint() const {
    const QFontMetricsF fm(pillFont());
    const qreal w = kVarnuStatusPillPadX + kVarnuStatusPillDot + Spacing::s +
                    fm.horizontalAdvance(WorkspaceSignals::pillLabel(m_signal)) +
                    kVarnuStatusPillPadX;
    // The taller of dot and text sets the height: a font 14.2 high gives 3 + 14.2 + 3 = 20.2,
    // rounded up to 21 so nothing is cut.
    const qreal h =
        kVarnuStatusPillPadY + std::max(kVarnuStatusPillDot, fm.height()) + kVarnuStatusPillPadY;
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

void VarnuStatusPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = WorkspaceSignals::pillColor(m_signal, currentPalette());
    const QRectF r(rect());
    // Scaling the colour's own alpha keeps a translucent colour in proportion: alpha 0.5 gives a
    // fill of 0.055.
    Shapes::fillCapsule(p, r, withAlpha(colour, colour.alphaF() * kFillOpacity));
    Shapes::strokeCapsuleInside(p, r, withAlpha(colour, colour.alphaF() * kStrokeOpacity));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(kVarnuStatusPillPadX, (r.height() - kVarnuStatusPillDot) / 2,
                         kVarnuStatusPillDot, kVarnuStatusPillDot));
    p.setPen(colour);
    p.setFont(pillFont());
    const qreal textX = kVarnuStatusPillPadX + kVarnuStatusPillDot + Spacing::s;
    // The extra 1 lets the text box reach slightly into the right padding, as slack beyond the
    // measured advance.
    p.drawText(QRectF(textX, 0, r.width() - textX - kVarnuStatusPillPadX + 1, r.height()),
               Qt::AlignLeft | Qt::AlignVCenter, WorkspaceSignals::pillLabel(m_signal));
}

}  // namespace varnu
