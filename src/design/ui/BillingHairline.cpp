#include "design/ui/BillingHairline.h"

#include <QPainter>

#include "design/ui/Themed.h"

namespace varnu {

BillingHairline::BillingHairline(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("billingHairline"));
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    followTheme(this);
}

void BillingHairline::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), currentPalette().bgLine);
}

}  // namespace varnu
