#include "features/hosts/ui/HostsCard.h"

#include <QPainter>
#include <QVBoxLayout>

#include "design/Shapes.h"
#include "design/ui/Themed.h"
#include "design/ui/VarnuPanel.h"

namespace varnu {

namespace {
constexpr qreal kRadius = 12;
}  // namespace

HostsCard::HostsCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("hostsCard"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(cardShadowMargins());
    m_stack->setSpacing(0);
    followTheme(this);
}

void HostsCard::addWidget(QWidget* child) {
    child->setParent(this);
    m_stack->addWidget(child);
}

void HostsCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& pal = currentPalette();
    const QRectF card = QRectF(rect()).marginsRemoved(QMarginsF(cardShadowMargins()));
    Shapes::shadow(p, card, kRadius, Shadow::card(Theme::current().isDark()));
    Shapes::fill(p, card, kRadius, pal.bgElev);
    Shapes::strokeInside(p, card, kRadius, pal.border);
}

}  // namespace varnu
