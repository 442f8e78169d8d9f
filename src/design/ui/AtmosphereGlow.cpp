#include "design/ui/AtmosphereGlow.h"

#include <QPainter>
#include <QPixmap>
#include <QRadialGradient>
#include <algorithm>
#include <iterator>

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
    paintOn(p, rect, isDark, Qt::transparent);
}

void AtmosphereGlow::paintOn(QPainter& p, const QRectF& rect, bool isDark, const QColor& ground) {
    // Two radial gradients over a whole page are dear to fill, and a page paints its
    // background under every part of it that changes: they are filled once per size and
    // look, and the picture is laid down after (on an opaque ground, a plain copy).
    struct Picture {
        QSizeF size;
        bool dark = false;
        qreal dpr = 0;
        QRgb ground = 0;
        QPixmap pixmap;
    };
    static Picture kept[4];
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    Picture* picture = nullptr;
    for (Picture& k : kept)
        if (k.size == rect.size() && k.dark == isDark && k.dpr == dpr &&
            k.ground == ground.rgba() && !k.pixmap.isNull())
            picture = &k;
    if (!picture) {
        // The oldest makes room.
        std::rotate(std::begin(kept), std::begin(kept) + 1, std::end(kept));
        picture = &kept[3];
        const QColor cool = isDark ? withAlpha(QColor(0x56, 0x6E, 0xB4), 0.14)
                                   : withAlpha(QColor(0x78, 0x8C, 0xD2), 0.08);
        const QColor warm = withAlpha(QColor(0xFF, 0x7A, 0x59), isDark ? 0.10 : 0.08);
        QPixmap pixmap((rect.size() * dpr).toSize());
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(ground);
        QPainter g(&pixmap);
        const QRectF local(QPointF(0, 0), rect.size());
        drawGlow(g, local, kCool, cool);
        drawGlow(g, local, kWarm, warm);
        g.end();
        *picture = Picture{rect.size(), isDark, dpr, ground.rgba(), std::move(pixmap)};
    }
    p.drawPixmap(rect.topLeft(), picture->pixmap);
}

void AtmosphereGlow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, rect(), Theme::current().isDark());
}

}  // namespace varnu
