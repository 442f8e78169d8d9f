/*
 * Runs one repaint timer and one clock for all registered widgets, so their dots share a phase.
 * Whatever changes the set of widgets or the motion setting ends in sync, which alone starts or
 * stops the timer.
 */
#include "features/shell/ui/AttentionPulse.h"

#include <QWidget>
#include <chrono>

#include "design/WorkspaceSignal.h"
#include "platform/ReduceMotion.h"

namespace varnu {
namespace {

constexpr int kFrameMs = 50;

}  // namespace

AttentionPulse::AttentionPulse(ReduceMotion& motion, QObject* parent)
    : QObject(parent), m_motion(motion) {
    m_clock.start();
    m_timer.setInterval(kFrameMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        for (QWidget* w : std::as_const(m_widgets))
            w->update();
    });
    connect(&m_motion, &ReduceMotion::changed, this, [this] { sync(); });
}

void AttentionPulse::setPulsing(QWidget* widget, bool pulsing) {
    if (pulsing && !m_widgets.contains(widget)) {
        m_widgets.insert(widget);
        // A widget destroyed while registered must leave the set, or the next tick would call
        // update on a dangling pointer.
        connect(widget, &QObject::destroyed, this, [this, widget] {
            m_widgets.remove(widget);
            sync();
        });
    } else if (!pulsing && m_widgets.remove(widget)) {
        // Without this, registering the widget again would add a second handler.
        disconnect(widget, &QObject::destroyed, this, nullptr);
    }
    sync();
}

qreal AttentionPulse::opacity() const {
    if (m_motion.isOn())
        return 1.0;
    // The clock runs on while the timer is stopped.
    return Breathing::opacityAt(std::chrono::milliseconds(m_clock.elapsed()));
}

void AttentionPulse::sync() {
    const bool run = !m_widgets.isEmpty() && !m_motion.isOn();
    if (run && !m_timer.isActive())
        m_timer.start();
    else if (!run)
        m_timer.stop();
}

}  // namespace varnu
