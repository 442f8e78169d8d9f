#include "design/ui/BillingHairline.h"

#include <QPainter>

#include "design/Shapes.h"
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
    const QColor colour = currentPalette().color(m_role);
    // A standing rule is as tall as the window and its colour translucent: a few dozen rows at
    // a time keep its blend on this thread.
    Shapes::inBands(p, rect(), Shapes::kBandRows, [&] { p.fillRect(rect(), colour); });
}

}  // namespace varnu
