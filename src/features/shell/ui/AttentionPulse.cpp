#include "features/shell/ui/AttentionPulse.h"

#include <QWidget>
#include <chrono>

#include "design/WorkspaceSignal.h"
#include "platform/ReduceMotion.h"

namespace varnu {
namespace {

constexpr int kFrameMs = 50;

}  // namespace

AttentionPulse& AttentionPulse::shared() {
    static AttentionPulse* pulse = new AttentionPulse;  // lives as long as the app
    return *pulse;
}

AttentionPulse::AttentionPulse() {
    clock_.start();
    timer_.setInterval(kFrameMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        for (QWidget* w : std::as_const(widgets_))
            w->update();
    });
    connect(&ReduceMotion::shared(), &ReduceMotion::changed, this, [this] { sync(); });
}

void AttentionPulse::setPulsing(QWidget* widget, bool pulsing) {
    if (pulsing && !widgets_.contains(widget)) {
        widgets_.insert(widget);
        connect(widget, &QObject::destroyed, this, [this, widget] {
            widgets_.remove(widget);
            sync();
        });
    } else if (!pulsing && widgets_.remove(widget)) {
        disconnect(widget, &QObject::destroyed, this, nullptr);
    }
    sync();
}

qreal AttentionPulse::opacity() const {
    if (ReduceMotion::shared().isOn())
        return 1.0;
    return Breathing::opacityAt(std::chrono::milliseconds(clock_.elapsed()));
}

void AttentionPulse::sync() {
    const bool run = !widgets_.isEmpty() && !ReduceMotion::shared().isOn();
    if (run && !timer_.isActive())
        timer_.start();
    else if (!run)
        timer_.stop();
}

}  // namespace varnu
