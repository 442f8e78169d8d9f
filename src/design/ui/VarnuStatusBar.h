#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include "design/WorkspaceSignal.h"

namespace varnu {

// A thin vertical bar in the signal's colour (invisible for ended, keeping its width). An
// attention bar breathes between full and 45 % opacity unless reduce motion is on.
class VarnuStatusBar : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kWidth = 3;
    static constexpr qreal kRadius = 1;
    static constexpr qreal kStretchInset = 10;

    // With `stretch` the bar takes the height it is given, less 10 pt at each end.
    VarnuStatusBar(WorkspaceSignal signal, qreal height, bool stretch, QWidget* parent = nullptr);

    void setSignal(WorkspaceSignal signal);
    WorkspaceSignal signal() const { return m_signal; }
    bool isBreathing() const { return m_timer.isActive(); }
    // The bar's current opacity (1 when not breathing).
    qreal opacity() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void updateAnimation();

    WorkspaceSignal m_signal;
    qreal m_height;
    bool m_stretch;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

}  // namespace varnu
