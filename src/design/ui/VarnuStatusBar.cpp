/*
 * Paints a thin bar in the signal's colour and fades it while that signal pulses and reduce motion
 * is off. updateAnimation() alone starts or stops the frame timer; the constructor, setSignal()
 * and the reduce-motion change all go through it. Whether the timer runs doubles as the breathing
 * state that opacity() reads, and the clock started with it gives the phase.
 */
#include "design/ui/VarnuStatusBar.h"

#include <QPainter>
#include <cmath>

#include "design/Shapes.h"
#include "design/ui/Themed.h"
#include "platform/ReduceMotion.h"

namespace varnu {

namespace {
constexpr int kFrameMs = 33;
}

VarnuStatusBar::VarnuStatusBar(WorkspaceSignal signal, qreal height, bool stretch, QWidget* parent)
    : QWidget(parent), m_signal(signal), m_height(height), m_stretch(stretch) {
    setObjectName(QStringLiteral("varnuStatusBar"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, stretch ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    m_timer.setInterval(kFrameMs);
    connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(&ReduceMotion::current(), &ReduceMotion::changed, this,
            &VarnuStatusBar::updateAnimation);
    followTheme(this);
    updateAnimation();
}

void VarnuStatusBar::setSignal(WorkspaceSignal signal) {
    if (signal == m_signal)
        return;
    m_signal = signal;
    updateAnimation();
    update();
}

void VarnuStatusBar::updateAnimation() {
    const bool animating =
        Breathing::animating(WorkspaceSignals::pulses(m_signal), ReduceMotion::current().isOn());
    // Acting only on a change keeps the phase: going from one pulsing signal to another leaves the
    // clock running.
    if (animating && !m_timer.isActive()) {
        // Every start begins at full opacity.
        m_clock.start();
        m_timer.start();
    } else if (!animating && m_timer.isActive()) {
        m_timer.stop();
    }
    update();
}

qreal VarnuStatusBar::opacity() const {
    if (!m_timer.isActive())
        return 1.0;
    return Breathing::opacityAt(std::chrono::milliseconds(m_clock.elapsed()));
}

QSize VarnuStatusBar::sizeHint() const {
    return QSize(int(kWidth), m_stretch ? int(2 * kStretchInset) : int(std::ceil(m_height)));
}

void VarnuStatusBar::paintEvent(QPaintEvent*) {
    const QColor colour = WorkspaceSignals::barColor(m_signal, currentPalette());
    if (colour.alpha() == 0)
        return;
    QPainter p(this);
    p.setOpacity(opacity());
    // In a widget 60 high, a stretched bar is 60 - 2 * 10 = 40 tall from y = 10, and a fixed bar
    // of 16 starts at (60 - 16) / 2 = 22.
    QRectF bar(0, 0, kWidth, m_stretch ? height() - 2 * kStretchInset : m_height);
    bar.moveTop(m_stretch ? kStretchInset : (height() - bar.height()) / 2);
    Shapes::fill(p, bar, kRadius, colour);
}

}  // namespace varnu
