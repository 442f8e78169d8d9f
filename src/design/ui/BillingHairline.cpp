#include "design/ui/BillingHairline.h"

#include <QPainter>

#include "design/ui/Themed.h"

namespace varnu {

namespace {
constexpr int kThickness = 1;
}  // namespace

BillingHairline::BillingHairline(QWidget* parent)
    : BillingHairline(Qt::Horizontal, Role::BgLine, parent) {}

BillingHairline::BillingHairline(Qt::Orientation orientation, Role role, QWidget* parent)
    : QWidget(parent), m_role(role) {
    setObjectName(QStringLiteral("billingHairline"));
    if (orientation == Qt::Horizontal) {
        setFixedHeight(kThickness);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(kThickness);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    followTheme(this);
}

void BillingHairline::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), currentPalette().color(m_role));
}

}  // namespace varnu
