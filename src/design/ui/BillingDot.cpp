/*
 * Paints a dot through KitDot, which asks a callback for the colour.
 */
#include "design/ui/BillingDot.h"

namespace varnu {

namespace {
constexpr int kBillingDotDot = 6;
}  // namespace

BillingDot::BillingDot(const QColor& color, QWidget* parent)
    : KitDot([this](const Palette&) { return m_color; }, kBillingDotDot, parent), m_color(color) {
    setObjectName(QStringLiteral("billingDot"));
}

void BillingDot::setColor(const QColor& color) {
    m_color = color;
    update();
}

}  // namespace varnu
