/*
 * Reduces a workspace's state to one signal, then turns that signal into a label, colours and
 * gradient stops. derive ranks the inputs; the other WorkspaceSignals functions take its result,
 * so the pill, bar and wash agree. Breathing stands apart and maps elapsed time to an opacity.
 * Nothing here watches a clock: callers pass the time in and must ask again as it moves on.
 */
#include "design/WorkspaceSignal.h"

namespace varnu {

WorkspaceSignal WorkspaceSignals::derive(bool needsAttention, bool failed, bool sessionExists,
                                         const std::optional<QDateTime>& lastOutputAt,
                                         const QDateTime& now) {
    if (needsAttention)
        return WorkspaceSignal::Attention;
    if (failed)
        return WorkspaceSignal::Failed;
    if (sessionExists) {
        if (!lastOutputAt || !lastOutputAt->isValid())
            return WorkspaceSignal::Live;
        // Positive when the output lies in the past. A silence of exactly 60000 ms is still Live
        // and 60001 ms is Still; a future time gives a negative count and stays Live.
        const qint64 silentMs = lastOutputAt->msecsTo(now);
        const qint64 windowMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(kLiveWindow).count();
        return silentMs > windowMs ? WorkspaceSignal::Still : WorkspaceSignal::Live;
    }
    return WorkspaceSignal::Ended;
}

QString WorkspaceSignals::pillLabel(WorkspaceSignal signal) {
    switch (signal) {
        case WorkspaceSignal::Attention:
            return QStringLiteral("needs you");
        case WorkspaceSignal::Failed:
            return QStringLiteral("failed");
        case WorkspaceSignal::Live:
            return QStringLiteral("live");
        case WorkspaceSignal::Still:
            return QStringLiteral("quiet");
        case WorkspaceSignal::Ended:
            return QStringLiteral("ended");
    }
    return {};
}

QColor WorkspaceSignals::pillColor(WorkspaceSignal signal, const Palette& p) {
    switch (signal) {
        case WorkspaceSignal::Attention:
            return p.warning;
        case WorkspaceSignal::Failed:
            return p.danger;
        case WorkspaceSignal::Live:
            return p.success;
        case WorkspaceSignal::Still:
            return p.textDim;
        case WorkspaceSignal::Ended:
            return p.textFaint;
    }
    return p.textFaint;
}

QColor WorkspaceSignals::barColor(WorkspaceSignal signal, const Palette& p) {
    // The bar takes the pill's colour, except that an ended workspace shows no bar.
    if (signal == WorkspaceSignal::Ended)
        return Qt::transparent;
    return pillColor(signal, p);
}

namespace {
QColor withOpacity(QColor c, qreal alpha) {
    c.setAlphaF(float(alpha));
    return c;
}
}  // namespace

QGradientStops WorkspaceSignals::wash(WorkspaceSignal signal, bool selected, const Palette& p) {
    QColor base;
    qreal strength = 0;
    switch (signal) {
        case WorkspaceSignal::Attention:
            base = p.warning, strength = 0.34;
            break;
        case WorkspaceSignal::Failed:
            base = p.danger, strength = 0.28;
            break;
        case WorkspaceSignal::Live:
            base = p.success, strength = 0.20;
            break;
        case WorkspaceSignal::Still:
        case WorkspaceSignal::Ended: {
            // The hover colour's own alpha is scaled here, not replaced: at 0.05, a selected row
            // runs from 0.08 to 0.045. An alpha above 0.625 would pass 1 when selected.
            const qreal a = p.surfaceHover.alphaF();
            return {{0.0, withOpacity(p.surfaceHover, a * (selected ? 1.6 : 1.0))},
                    {1.0, withOpacity(p.surfaceHover, a * (selected ? 0.9 : 0.5))}};
        }
    }
    // Selected Attention starts at 0.34 × 1.9 = 0.646, falls to about 0.248 at 0.52 and ends near
    // 0.16.
    const qreal s = selected ? strength * 1.9 : strength;
    return {{0.0, withOpacity(base, s)},
            {0.52, withOpacity(base, s / 2.6)},
            {1.0, withOpacity(base, s * 0.25)}};
}

qreal Breathing::opacityAt(std::chrono::milliseconds elapsed) {
    static const QEasingCurve curve = VarnuMotion::easeInOut();
    const qint64 half = VarnuMotion::breathe().duration.count();
    // The remainder keeps the sign of a negative time, so one full cycle is added below: with a
    // half of 1000 ms, -250 becomes 1750.
    qint64 t = elapsed.count() % (2 * half);
    if (t < 0)
        t += 2 * half;
    // First half fades towards dimmed, second half comes back (the animation reverses).
    const qreal progress = t < half ? curve.valueForProgress(qreal(t) / qreal(half))
                                    : 1.0 - curve.valueForProgress(qreal(t - half) / qreal(half));
    // Progress 0 gives 1.0, 0.5 gives 0.725 and 1 gives 0.45.
    return 1.0 - (1.0 - kDimmed) * progress;
}

}  // namespace varnu
