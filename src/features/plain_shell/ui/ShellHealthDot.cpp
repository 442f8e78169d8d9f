/*
 * Paints the heartbeat circle; setHealth stores the state and takes the tooltip from
 * ShellPanePresentation, and paintEvent looks the colour up there.
 */
#include "features/plain_shell/ui/ShellHealthDot.h"

#include <QPainter>

#include "design/ui/Themed.h"
#include "features/plain_shell/ShellPanePresentation.h"

namespace varnu {

ShellHealthDot::ShellHealthDot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("shellHealthDot"));
    setFixedSize(kDiameter, kDiameter);
    // Set through the method although the field already has this value, so the tooltip and
    // accessible name exist from the start.
    setHealth(ShellSession::Health::unknown);
    followTheme(this);
}

void ShellHealthDot::setHealth(ShellSession::Health health) {
    m_health = health;
    const QString tip = ShellPanePresentation::healthTip(health);
    setToolTip(tip);
    setAccessibleName(tip);
    update();
}

void ShellHealthDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(currentPalette().color(ShellPanePresentation::healthRole(m_health)));
    p.drawEllipse(QRectF(rect()));
}

}  // namespace varnu
