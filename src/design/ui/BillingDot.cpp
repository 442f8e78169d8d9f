#include "design/ui/BillingDot.h"

namespace varnu {

namespace {
constexpr int kDot = 6;
}  // namespace

BillingDot::BillingDot(const QColor& color, QWidget* parent)
    : KitDot([this](const Palette&) { return m_color; }, kDot, parent), m_color(color) {
    setObjectName(QStringLiteral("billingDot"));
}

void BillingDot::setColor(const QColor& color) {
    m_color = color;
    update();
}

}  // namespace varnu
