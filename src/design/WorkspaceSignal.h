#pragma once

#include <QColor>
#include <QDateTime>
#include <QGradientStops>
#include <QString>
#include <chrono>
#include <optional>

#include "design/Palette.h"

namespace varnu {

// One summary of a workspace, shown as a wash, a bar and a pill.
enum class WorkspaceSignal { Attention, Failed, Live, Still, Ended };

// A session that has been silent longer than this is "quiet".
inline constexpr std::chrono::seconds kLiveWindow{60};

struct WorkspaceSignals {
    // The rule, first match wins: attention, failed, then (while a session exists) live
    // unless the last output is more than 60 s old, else ended. No output yet, or a time in
    // the future, counts as live.
    static WorkspaceSignal derive(bool needsAttention, bool failed, bool sessionExists,
                                  const std::optional<QDateTime>& lastOutputAt,
                                  const QDateTime& now);
    static QString pillLabel(WorkspaceSignal signal);
    static QColor pillColor(WorkspaceSignal signal, const Palette& palette);
    // The status bar's colour (clear for ended: the bar keeps its width, draws nothing).
    static QColor barColor(WorkspaceSignal signal, const Palette& palette);
    static bool pulses(WorkspaceSignal signal) { return signal == WorkspaceSignal::Attention; }

    // The row wash, top-leading to bottom-trailing.
    static QGradientStops wash(WorkspaceSignal signal, bool selected, const Palette& palette);
};

// The attention bar's pulse: full opacity fading to 45 % over 1 s with ease in-out, then
// back, one cycle every 2 s. Returns the opacity `elapsed` into the pulse.
struct Breathing {
    static constexpr qreal kDimmed = 0.45;
    static qreal opacityAt(std::chrono::milliseconds elapsed);
    // Whether a bar pulses: only when active and reduce motion is off.
    static bool animating(bool active, bool reduceMotion) { return active && !reduceMotion; }
};

}  // namespace varnu
