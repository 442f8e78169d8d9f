#include "design/ui/FocusRing.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

#include "design/Shapes.h"
#include "design/ui/Themed.h"

namespace varnu {

namespace {

QPointer<FocusRing>& theRing() {
    static QPointer<FocusRing> ring;
    return ring;
}

bool& installed() {
    static bool done = false;
    return done;
}

}  // namespace

void FocusRing::install() {
    if (installed())
        return;
    installed() = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* focused) {
        QPointer<FocusRing>& ring = theRing();
        QWidget* now = focused ? ringTarget(focused) : nullptr;
        if (!now || !wantsRing(focused) || !wantsRing(now)) {
            delete ring.data();
            return;
        }
        if (ring && ring->parentWidget() == now->window()) {
            ring->follow(now);
            return;
        }
        delete ring.data();
        ring = new FocusRing(now);
    });
}

FocusRing* FocusRing::current() {
    return theRing();
}

QWidget* FocusRing::ringTarget(QWidget* focused) {
    // A composite control (a field's frame around its text input) hands its focus to an
    // inner widget through its focus proxy: the ring goes round the control a person sees.
    QWidget* target = focused;
    while (QWidget* parent = target->parentWidget()) {
        if (parent->isWindow() || parent->focusProxy() != target)
            break;
        target = parent;
    }
    return target;
}

bool FocusRing::wantsRing(const QWidget* widget) {
    // A widget as big as a pane (a scrolled page, a conversation) shows focus quietly, in its
    // own header; a heavy outline around half the window reads as an error.
    const bool pane =
        widget->width() >= kPaneSize.width() && widget->height() >= kPaneSize.height();
    return !widget->isWindow() && !pane && !widget->property(kNoRingProperty).toBool() &&
           (widget->focusPolicy() != Qt::NoFocus || widget->focusProxy());
}

FocusRing::FocusRing(QWidget* target) : QWidget(target->window()) {
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    followTheme(this);
    follow(target);
}

void FocusRing::follow(QWidget* target) {
    if (m_target)
        m_target->removeEventFilter(this);
    for (QWidget* w = m_target; w && !w->isWindow(); w = w->parentWidget())
        w->removeEventFilter(this);
    m_target = target;
    // Every ancestor too: a scroll or a layout change moves the target without moving it
    // inside its parent.
    for (QWidget* w = target; w && !w->isWindow(); w = w->parentWidget())
        w->installEventFilter(this);
    place();
}

void FocusRing::place() {
    if (!m_target || !m_target->isVisible() || !m_target->hasFocus()) {
        hide();
        return;
    }
    // The part of the target its ancestors do not cut off, in window coordinates.
    QWidget* window = parentWidget();
    const QRect full(m_target->mapTo(window, QPoint(0, 0)), m_target->size());
    QRect visible = full;
    for (QWidget* w = m_target->parentWidget(); w && w != window; w = w->parentWidget())
        visible &= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    const int grow = kOutset + int(kWidth);
    const QRect ring = full.adjusted(-grow, -grow, grow, grow);
    const QRect shown = visible.isEmpty() ? QRect() : visible.adjusted(-grow, -grow, grow, grow);
    if (shown.isEmpty()) {
        hide();
        return;
    }
    setGeometry(shown);
    m_ring = ring.translated(-shown.topLeft());
    raise();
    show();
    update();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::FocusOut:
        case QEvent::FocusIn:
            place();
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(m_ring);
    qreal radius = kRadius;
    if (m_target) {
        const QVariant r = m_target->property(kRadiusProperty);
        if (r.isValid())
            radius = r.toReal();
    }
    Shapes::strokeInside(p, ring, radius + kOutset + kWidth, currentPalette().accent, kWidth);
}

}  // namespace varnu
