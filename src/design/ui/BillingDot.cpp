#include "design/ui/BillingDot.h"

#include <QPainter>

namespace varnu {

namespace {
constexpr qreal kDot = 6;
}  // namespace

BillingDot::BillingDot(const QColor& color, QWidget* parent) : QWidget(parent), m_color(color) {
    setObjectName(QStringLiteral("billingDot"));
    setFixedSize(int(kDot), int(kDot));
}

void BillingDot::setColor(const QColor& color) {
    m_color = color;
    update();
}

void BillingDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_color);
    p.drawEllipse(QRectF(0, 0, kDot, kDot));
}

}  // namespace varnu
