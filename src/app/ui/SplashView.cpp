#include "app/ui/SplashView.h"

#include <QPaintEvent>
#include <QPainter>

#include "design/Shapes.h"
#include "design/Theme.h"
#include "design/ui/Themed.h"

namespace varnu {

namespace {
constexpr int kIndicatorSide = 16;
constexpr qreal kStroke = 2.0;
constexpr int kFrameMs = 16;
constexpr int kDegreesPerFrame = 6;
constexpr int kArcDegrees = 90;
}  // namespace

SplashView::SplashView(QWidget* parent) : QWidget(parent) {
    setObjectName("launchSplash");
    // It fills every pixel with the (opaque) background itself, so the window does not paint
    // the area first: the first frame of a cold start writes it once.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Loading"));
    m_spin.setInterval(kFrameMs);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + kDegreesPerFrame) % 360;
        // Only the indicator turns: the rest of the window stays as painted.
        update(indicatorBox().toAlignedRect().adjusted(-1, -1, 1, 1));
    });
    followTheme(this);
}

void SplashView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_spin.start();
}

void SplashView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_spin.stop();
}

QRectF SplashView::indicatorBox() const {
    return QRectF(width() / 2.0 - kIndicatorSide / 2.0, height() / 2.0 - kIndicatorSide / 2.0,
                  kIndicatorSide, kIndicatorSide);
}

void SplashView::paintEvent(QPaintEvent* event) {
    const Palette& palette = Theme::current().palette();
    QPainter p(this);
    // What needs painting, not the whole window: a turn of the indicator asks for its box.
    p.fillRect(event->rect(), palette.bg);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = indicatorBox();
    const QRectF ring = box.adjusted(kStroke / 2, kStroke / 2, -kStroke / 2, -kStroke / 2);
    // Half the ring at a time: its many partly covered pixels would otherwise be blended on
    // other threads, started for it on the first frame.
    Shapes::inBands(p, box, kIndicatorSide / 2 + 1, [&] {
        p.setPen(QPen(palette.bgLine, kStroke));
        p.drawEllipse(ring);
        p.setPen(QPen(palette.textMid, kStroke, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(ring, -m_angle * 16, kArcDegrees * 16);
    });
}

}  // namespace varnu
