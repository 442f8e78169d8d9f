/*
 * Keeps the children and the painted card aligned: the constructor insets the column by the shadow
 * margins plus the padding, and painting insets its rectangle by those same shadow margins. The
 * shadow therefore has room inside the widget's own bounds. Selection changes only the painting,
 * so switching it repaints without a new layout.
 */
#include "design/ui/KitCard.h"

#include <QPainter>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/ui/Themed.h"
#include "design/ui/VarnuPanel.h"

namespace varnu {

KitCard::KitCard(const Look& look, bool selected, QWidget* parent)
    : QWidget(parent), m_look(look), m_selected(selected) {
    setObjectName(QLatin1String(look.objectName));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const int pad = look.padding;
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(cardShadowMargins() + QMargins(pad, pad, pad, pad));
    m_stack->setSpacing(look.spacing);
    followTheme(this);
}

void KitCard::addWidget(QWidget* child) {
    m_stack->addWidget(child);
}

void KitCard::setSelected(bool selected) {
    m_selected = selected;
    update();
}

QRectF KitCard::cardRect() const {
    return QRectF(rect()).marginsRemoved(QMarginsF(cardShadowMargins()));
}

void KitCard::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::current();
    const Palette& pal = theme.palette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    // The order matters, as each step paints over the last: shadow, opaque fill, selection tint,
    // then the border, which stays on top of both fills.
    Shapes::shadow(p, card, Radius::card, Shadow::card(theme.isDark()), true);
    // The selection fill is translucent; an opaque card under it keeps the shadow from
    // showing through.
    Shapes::fill(p, card, Radius::card, pal.bgElev);
    if (m_selected)
        Shapes::fill(p, card, Radius::card, pal.selected);
    Shapes::strokeInside(p, card, Radius::card,
                         m_selected ? pal.border : pal.color(m_look.restBorder));
}

}  // namespace varnu
