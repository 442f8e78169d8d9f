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
    return sizeFor(m_text);
}

QSize BillingChip::sizeFor(const QString& text) {
    const QFontMetricsF fm(chipFont());
    return QSize(int(std::ceil(fm.horizontalAdvance(text) + 2 * kPadX)),
                 int(std::ceil(fm.height() + 2 * kPadY)));
}

void BillingChip::paint(QPainter& painter, const QRect& rect, const QString& text) {
    const Palette& pal = currentPalette();
    Shapes::strokeInside(painter, rect, kRadius, pal.border);
    painter.setFont(chipFont());
    painter.setPen(pal.textDim);
    painter.drawText(rect, Qt::AlignCenter, text);
}

void BillingChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, rect(), m_text);
}

}  // namespace varnu
