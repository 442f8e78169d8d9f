#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

class QWidget;

namespace varnu {

class ReduceMotion;

// Drives the slow pulse of the attention dots: while at least one widget that shows a dot
// is registered and reduce motion is off, it repaints them a few dozen times a second and
// answers the dots' opacity; otherwise the dots stay at full opacity. The main window shell
// keeps one for its dots, so they all breathe together.
class AttentionPulse : public QObject {
    Q_OBJECT
public:
    // `motion` outlives the pulse.
    explicit AttentionPulse(ReduceMotion& motion, QObject* parent = nullptr);

    // Registers or unregisters a widget that paints a pulsing dot.
    void setPulsing(QWidget* widget, bool pulsing);
    qreal opacity() const;

private:
    void sync();

    ReduceMotion& m_motion;
    QSet<QWidget*> m_widgets;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

}  // namespace varnu
