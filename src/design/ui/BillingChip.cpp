#include "design/ui/BillingChip.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/Themed.h"

namespace varnu {

namespace {
constexpr qreal kBillingChipTextSize = 11;
constexpr qreal kBillingChipPadX = 6;
constexpr qreal kBillingChipPadY = 2;
constexpr qreal kBillingChipRadius = 6;
QFont chipFont() {
    return VarnuFont::font(VarnuFont::Face::Regular, kBillingChipTextSize);
}
}  // namespace

BillingChip::BillingChip(const QString& text, QWidget* parent) : QWidget(parent), m_text(text) {
    setObjectName(QStringLiteral("billingChip"));
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followTheme(this);
}

QSize BillingChip::sizeHint() const {
    return sizeFor(m_text);
}

QSize BillingChip::sizeFor(const QString& text) {
    const QFontMetricsF fm(chipFont());
    return QSize(int(std::ceil(fm.horizontalAdvance(text) + 2 * kBillingChipPadX)),
                 int(std::ceil(fm.height() + 2 * kBillingChipPadY)));
}

void BillingChip::paint(QPainter& painter, const QRect& rect, const QString& text) {
    const Palette& pal = currentPalette();
    Shapes::strokeInside(painter, rect, kBillingChipRadius, pal.border);
    painter.setFont(chipFont());
    painter.setPen(pal.textDim);
    painter.drawText(rect, Qt::AlignCenter, text);
}

void BillingChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, rect(), m_text);
}

}  // namespace varnu
