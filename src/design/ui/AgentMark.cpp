/*
 * A fixed-size widget that draws one agent's mark and repaints when the agent changes.
 */
#include "design/ui/AgentMark.h"

#include <QPainter>
#include <cmath>

#include "design/Marks.h"
#include "design/ui/PlainToolTip.h"
#include "design/ui/Themed.h"

namespace varnu {

AgentMark::AgentMark(const QString& cliAgent, qreal size, QWidget* parent)
    : QWidget(parent), m_size(size) {
    setObjectName(QStringLiteral("agentMark"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Goes through the setter so the tooltip and accessible name are filled in too.
    setAgent(cliAgent);
    followTheme(this);
}

void AgentMark::setAgent(const QString& cliAgent) {
    m_agent = cliAgent;
    const QString name = AgentMarks::displayName(cliAgent);
    setToolTip(PlainToolTip::of(name));
    setAccessibleName(name);
    update();
}

QSize AgentMark::sizeHint() const {
    // Rounded up so a fractional size is not clipped: 17.5 asks for 18, and paintEvent centres the
    // mark with 0.25 on each side.
    const int side = int(std::ceil(m_size));
    return QSize(side, side);
}

void AgentMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF square((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size);
    AgentMarks::paint(p, square, m_agent, Theme::current().isDark(), currentPalette());
}

}  // namespace varnu
