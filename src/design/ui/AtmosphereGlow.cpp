#include "design/ui/AtmosphereGlow.h"

#include <QPainter>
#include <QPixmap>
#include <QRadialGradient>
#include <QRegion>
#include <algorithm>
#include <array>
#include <cmath>

#include "design/ui/Themed.h"

namespace varnu {

namespace {
struct Glow {
    QPointF unitCentre;
    qreal radius;
};
constexpr Glow kCool{{0.78, -0.1}, 550};
constexpr Glow kWarm{{0.96, 0.08}, 360};
// Device pixels each way that one pixel of a kept glow picture covers.
constexpr qreal kGlowCellSpan = 4;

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

namespace {
// What a page's glow keeps, filled once per size and look.
struct GlowPicture {
    QSizeF size;
    bool dark = false;
    qreal dpr = 0;
    QRgb ground = 0;
    QRect area;  // of the page, where the glows reach
    QPixmap pixmap;
};
// Made at first use: a pixmap needs the application.
std::array<GlowPicture, 4>& glowPictures() {
    static std::array<GlowPicture, 4> kept;
    return kept;
}

// The part of a page of `size` either glow reaches: past its radius a glow is clear, so the
// rest of the page shows only its ground.
QRect glowArea(const QSizeF& size) {
    QRectF reach;
    for (const Glow& glow : {kCool, kWarm}) {
        const QPointF centre(size.width() * glow.unitCentre.x(),
                             size.height() * glow.unitCentre.y());
        reach |= QRectF(centre - QPointF(glow.radius, glow.radius),
                        QSizeF(glow.radius * 2, glow.radius * 2));
    }
    return reach.intersected(QRectF(QPointF(0, 0), size)).toAlignedRect() &
           QRect(QPoint(0, 0), size.toSize());
}
}  // namespace

qint64 AtmosphereGlow::keptPixels() {
    qint64 pixels = 0;
    for (const GlowPicture& k : glowPictures())
        pixels += qint64(k.pixmap.width()) * k.pixmap.height();
    return pixels;
}

void AtmosphereGlow::paintOn(QPainter& p, const QRectF& rect, bool isDark, const QColor& ground) {
    // Two radial gradients over a whole page are dear to fill, and a page paints its
    // background under every part of it that changes: they are filled once per size and
    // look, and the picture is laid down after (on an opaque ground, a plain copy). Only the
    // part of the page the glows reach is kept, and at a quarter of its pixels each way: a
    // whole page's picture is megabytes, and the glows change by less than a tenth of a step of
    // colour from one pixel to the next, so a picture that coarse, laid down as it is, looks the
    // same.
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    std::array<GlowPicture, 4>& kept = glowPictures();
    GlowPicture* picture = nullptr;
    for (GlowPicture& k : kept)
        if (k.size == rect.size() && k.dark == isDark && k.dpr == dpr &&
            k.ground == ground.rgba() && !k.pixmap.isNull())
            picture = &k;
    if (!picture) {
        // The oldest makes room.
        std::rotate(kept.begin(), kept.begin() + 1, kept.end());
        picture = &kept.back();
        const QColor cool = isDark ? withAlpha(QColor(0x56, 0x6E, 0xB4), 0.14)
                                   : withAlpha(QColor(0x78, 0x8C, 0xD2), 0.08);
        const QColor warm = withAlpha(QColor(0xFF, 0x7A, 0x59), isDark ? 0.10 : 0.08);
        const QRect area = glowArea(rect.size());
        const QSizeF cells = QSizeF(area.size()) * dpr / kGlowCellSpan;
        QPixmap pixmap(int(std::ceil(cells.width())), int(std::ceil(cells.height())));
        pixmap.fill(ground);
        if (!pixmap.isNull()) {
            QPainter g(&pixmap);
            g.scale(dpr / kGlowCellSpan, dpr / kGlowCellSpan);
            g.translate(-area.topLeft());
            const QRectF local(QPointF(0, 0), rect.size());
            drawGlow(g, local, kCool, cool);
            drawGlow(g, local, kWarm, warm);
        }
        *picture = GlowPicture{rect.size(), isDark, dpr, ground.rgba(), area, std::move(pixmap)};
    }
    if (ground.alpha() > 0) {
        const QRegion rest =
            QRegion(QRect(QPoint(0, 0), rect.size().toSize())).subtracted(picture->area);
        for (const QRect& r : rest)
            p.fillRect(QRectF(r).translated(rect.topLeft()), ground);
    }
    const QSizeF cells = QSizeF(picture->area.size()) * dpr / kGlowCellSpan;
    const bool smooth = p.testRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawPixmap(QRectF(picture->area).translated(rect.topLeft()), picture->pixmap,
                 QRectF(QPointF(0, 0), cells));
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

void AtmosphereGlow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, rect(), Theme::current().isDark());
}

}  // namespace varnu
