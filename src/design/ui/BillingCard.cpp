#include "design/ui/BillingCard.h"

#include <QPainter>
#include <QVBoxLayout>

#include "design/Shapes.h"
#include "design/ui/Themed.h"
#include "design/ui/VarnuPanel.h"

namespace varnu {

namespace {
constexpr int kPadding = 12;
constexpr int kSpacing = 8;
constexpr qreal kRadius = 12;
}  // namespace

BillingCard::BillingCard(bool selected, QWidget* parent) : QWidget(parent), m_selected(selected) {
    setObjectName(QStringLiteral("billingCard"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const QMargins shadow = cardShadowMargins();
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(shadow + QMargins(kPadding, kPadding, kPadding, kPadding));
    m_stack->setSpacing(kSpacing);
    followTheme(this);
}

void BillingCard::addWidget(QWidget* child) {
    m_stack->addWidget(child);
}

void BillingCard::setSelected(bool selected) {
    m_selected = selected;
    update();
}

QRectF BillingCard::cardRect() const {
    return QRectF(rect()).marginsRemoved(QMarginsF(cardShadowMargins()));
}

void BillingCard::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::current();
    const Palette& pal = theme.palette();
    QPainter p(this);
    const QRectF card = cardRect();
    Shapes::shadow(p, card, kRadius, Shadow::card(theme.isDark()));
    // The selection fill is translucent; an opaque card under it keeps the shadow from
    // showing through.
    Shapes::fill(p, card, kRadius, pal.bgElev);
    if (m_selected)
        Shapes::fill(p, card, kRadius, pal.selected);
    Shapes::strokeInside(p, card, kRadius, m_selected ? pal.border : pal.hairline);
}

}  // namespace varnu
