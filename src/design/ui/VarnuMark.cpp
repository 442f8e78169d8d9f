/*
 * Paints the mark centred in a fixed-size widget. sizeHint() asks for the mark plus margin() on
 * each side, and markRect() centres the mark in the size the widget really has.
 */
#include "design/ui/VarnuMark.h"

#include <QPainter>
#include <cmath>

#include "design/Marks.h"
#include "design/Shapes.h"
#include "design/ui/Themed.h"

namespace varnu {

namespace {
// The brand glow: 7 pt blur, 4 pt down.
constexpr qreal kGlowReach = 7 * 1.5 + 4;
}  // namespace

VarnuMark::VarnuMark(qreal size, bool brand, QWidget* parent)
    : QWidget(parent), m_size(size), m_brand(brand) {
    setObjectName(QStringLiteral("varnuMark"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followTheme(this);
}

qreal VarnuMark::margin() const {
    // 7 * 1.5 + 4 is 14.5, rounded up to 15, so a mark of 32 asks for 62 with the glow and 32
    // without.
    return m_brand ? std::ceil(kGlowReach) : 0;
}

QRectF VarnuMark::markRect() const {
    return QRectF((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size);
}

QSize VarnuMark::sizeHint() const {
    const int side = int(std::ceil(m_size + 2 * margin()));
    return QSize(side, side);
}

void VarnuMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    VarnuMarkPainter::paint(p, markRect(), m_brand, currentPalette());
}

}  // namespace varnu
