/*
 * Stacks a padded header band over the content in one layout and paints the card's shadow, fill,
 * border and hairline behind them. The hairline follows the band's laid-out geometry, so it moves
 * with the header's height.
 */
#include "design/ui/VarnuPanel.h"

#include <QPainter>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/ui/Themed.h"

namespace varnu {

namespace {
constexpr int kHeaderPadY = 18;
constexpr qreal kPanelRadius = 18;
}  // namespace

QMargins cardShadowMargins() {
    // Each side takes the larger of the two reaches: 14 below in dark and 10 in light would give
    // 14 for both.
    const QMargins dark = Shapes::shadowMargins(Shadow::card(true));
    const QMargins light = Shapes::shadowMargins(Shadow::card(false));
    return QMargins(std::max(dark.left(), light.left()), std::max(dark.top(), light.top()),
                    std::max(dark.right(), light.right()), std::max(dark.bottom(), light.bottom()));
}

VarnuPanel::VarnuPanel(QWidget* header, QWidget* content, QWidget* parent)
    : QWidget(parent), m_header(header), m_content(content) {
    setObjectName(QStringLiteral("varnuPanel"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(cardShadowMargins());
    stack->setSpacing(0);
    m_band = new QWidget(this);
    m_band->setObjectName(QStringLiteral("varnuPanelHeader"));
    auto* band = new QVBoxLayout(m_band);
    band->setContentsMargins(Spacing::section, kHeaderPadY, Spacing::section, kHeaderPadY);
    band->setSpacing(0);
    // Either part may be null; without a header the band keeps just its padding. addWidget()
    // reparents the header to the band and the content to the panel, which then own them.
    if (m_header)
        band->addWidget(m_header);
    stack->addWidget(m_band);
    // Stretch 1 against the band's 0 gives spare height to the content.
    if (m_content)
        stack->addWidget(m_content, 1);
    followTheme(this);
}

QRectF VarnuPanel::cardRect() const {
    return QRectF(contentsRect());
}

void VarnuPanel::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::current();
    const Palette& pal = theme.palette();
    QPainter p(this);
    const QRectF card = cardRect();
    Shapes::shadow(p, card, kPanelRadius, Shadow::card(theme.isDark()), true);
    Shapes::fill(p, card, kPanelRadius, pal.bgElev);
    Shapes::strokeInside(p, card, kPanelRadius, pal.border);
    const QRect band = m_band->geometry();
    // QRect::bottom() is top + height - 1: a band at 20 and 60 high ends at 79, and the line fills
    // that last row, within the band's bottom padding.
    p.fillRect(QRectF(card.left(), band.bottom() + 1 - 1, card.width(), 1), pal.hairline);
}

}  // namespace varnu
