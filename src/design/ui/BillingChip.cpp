/*
 * Draws a small outlined label, either as a widget or straight onto another painter. The widget's
 * size hint and paint event go through the same static functions a painted list calls, so both
 * forms match.
 */
#include "design/ui/BillingChip.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/Themed.h"

namespace varnu {

namespace {
QFont chipFont() {
    return VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption);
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
    // Rounds up so that fractional text metrics never clip the label: a sum of 40.2 gives 41.
    return QSize(int(std::ceil(fm.horizontalAdvance(text) + 2 * Spacing::s)),
                 int(std::ceil(fm.height() + 2 * Spacing::xxs)));
}

void BillingChip::paint(QPainter& painter, const QRect& rect, const QString& text) {
    // Colours are read at each paint, so a theme change needs only a repaint.
    const Palette& pal = currentPalette();
    Shapes::strokeInside(painter, rect, Radius::control, pal.border);
    painter.setFont(chipFont());
    painter.setPen(pal.textDim);
    painter.drawText(rect, Qt::AlignCenter, text);
}

void BillingChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, rect(), m_text);
}

}  // namespace varnu
