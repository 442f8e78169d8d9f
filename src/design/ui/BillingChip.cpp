#include "design/ui/BillingChip.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/Themed.h"

namespace varnu {

namespace {
constexpr qreal kTextSize = 11;
constexpr qreal kPadX = 6;
constexpr qreal kPadY = 2;
constexpr qreal kRadius = 6;
QFont chipFont() {
    return VarnuFont::font(VarnuFont::Face::Regular, kTextSize);
}
}  // namespace

BillingChip::BillingChip(const QString& text, QWidget* parent) : QWidget(parent), m_text(text) {
    setObjectName(QStringLiteral("billingChip"));
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followTheme(this);
}

QSize BillingChip::sizeHint() const {
    const QFontMetricsF fm(chipFont());
    return QSize(int(std::ceil(fm.horizontalAdvance(m_text) + 2 * kPadX)),
                 int(std::ceil(fm.height() + 2 * kPadY)));
}

void BillingChip::paintEvent(QPaintEvent*) {
    const Palette& pal = currentPalette();
    QPainter p(this);
    Shapes::strokeInside(p, rect(), kRadius, pal.border);
    p.setFont(chipFont());
    p.setPen(pal.textDim);
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

}  // namespace varnu
