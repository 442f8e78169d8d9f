/*
 * Advances a ring of twelve spokes on a timer and paints them in fading strokes. Showing, hiding
 * and a change of the reduce motion setting all lead to updateTimer(), which works out afresh
 * whether the timer should run. Stopping it leaves m_step as it was, so a still ring is painted
 * while motion is reduced.
 */
#include "design/ui/BillingSpinner.h"

#include <QPainter>

#include "design/ui/Themed.h"
#include "platform/ReduceMotion.h"

namespace varnu {

namespace {
constexpr int kSpinnerSteps = 12;
// Twelve steps of 80 ms make a full turn in 960 ms.
constexpr int kSpinnerFrameMs = 80;
}  // namespace

BillingSpinner::BillingSpinner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("billingSpinner"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_timer.setInterval(kSpinnerFrameMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kSpinnerSteps;
        update();
    });
    connect(&ReduceMotion::current(), &ReduceMotion::changed, this, &BillingSpinner::updateTimer);
    followTheme(this);
}

void BillingSpinner::updateTimer() {
    if (isVisible() && !ReduceMotion::current().isOn())
        m_timer.start();
    else
        m_timer.stop();
}

void BillingSpinner::showEvent(QShowEvent*) {
    updateTimer();
}

void BillingSpinner::hideEvent(QHideEvent*) {
    updateTimer();
}

void BillingSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = currentPalette().textDim;
    const QPointF c = QRectF(rect()).center();
    const qreal outer = std::min(width(), height()) / 2.0 - 1;
    for (int i = 0; i < kSpinnerSteps; ++i) {
        // Spokes fade behind the leading one.
        const int age = (m_step - i + kSpinnerSteps) % kSpinnerSteps;
        // With m_step at 2, spoke 2 has age 0 and full alpha, spoke 1 has age 1 and 11/12 of it,
        // and spoke 3 has age 11 and 1/12.
        QPen pen(withAlpha(colour, colour.alphaF() * (1.0 - age / qreal(kSpinnerSteps))), 1.6,
                 Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.save();
        p.translate(c);
        p.rotate(i * 360.0 / kSpinnerSteps);
        p.drawLine(QPointF(0, -outer * 0.45), QPointF(0, -outer));
        p.restore();
    }
}

}  // namespace varnu
