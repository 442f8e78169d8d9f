#include "design/ui/AtmosphereGlow.h"

#include <QPainter>
#include <QRadialGradient>

#include "design/ui/Themed.h"

namespace varnu {

namespace {
struct Glow {
    QPointF unitCentre;
    qreal radius;
};
constexpr Glow kCool{{0.78, -0.1}, 550};
constexpr Glow kWarm{{0.96, 0.08}, 360};

void drawGlow(QPainter& p, const QRectF& rect, const Glow& glow, const QColor& inner) {
    const QPointF centre(rect.left() + rect.width() * glow.unitCentre.x(),
                         rect.top() + rect.height() * glow.unitCentre.y());
    QRadialGradient g(centre, glow.radius);
    g.setColorAt(0, inner);
    g.setColorAt(1, withAlpha(inner, 0));
    p.fillRect(rect, g);
}
}  // namespace

AtmosphereGlow::AtmosphereGlow(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    followTheme(this);
}

void AtmosphereGlow::paint(QPainter& p, const QRectF& rect, bool isDark) {
    const QColor cool = isDark ? withAlpha(QColor(0x56, 0x6E, 0xB4), 0.14)
                               : withAlpha(QColor(0x78, 0x8C, 0xD2), 0.08);
    const QColor warm = withAlpha(QColor(0xFF, 0x7A, 0x59), isDark ? 0.10 : 0.08);
    drawGlow(p, rect, kCool, cool);
    drawGlow(p, rect, kWarm, warm);
}

void AtmosphereGlow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, rect(), Theme::current().isDark());
}

}  // namespace varnu
