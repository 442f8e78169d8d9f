#pragma once

// Timing a real view's turns as a person has them: a model's change taken by the view's own
// slots, then what the event loop's next pass runs for it (the view's queued calls, polish,
// layout, the window painted through its backing store, deferred deletions), up to the
// frame. Network replies and other posted work wait meanwhile: they are not the view's turn.
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QThread>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "BenchFigure.h"
#include "ListBench.h"

namespace varnu::bench {

// Counts the paint events that reach `watched` or a widget inside it while it lives, so a
// bench can tell a painted turn from one that only marked itself dirty.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget* watched) : m_watched(watched) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::Paint && receiver->isWidgetType() && m_watched &&
            (receiver == m_watched || m_watched->isAncestorOf(static_cast<QWidget*>(receiver))))
            ++m_count;
        return false;
    }

private:
    QPointer<QWidget> m_watched;
    int m_count = 0;
};

// Runs what the next pass of the event loop runs for `view` after a change, until nothing of
// it is left: the calls it queued to itself, then the polish and layout requests, the paint
// of the window and the deferred deletions of every widget.
inline void finishUiTurn(QObject* view) {
    for (int pass = 0; pass < 8; ++pass) {
        QCoreApplication::sendPostedEvents(view, QEvent::MetaCall);
        for (const QEvent::Type type :
             {QEvent::PolishRequest, QEvent::LayoutRequest, QEvent::UpdateLater,
              QEvent::UpdateRequest, QEvent::DeferredDelete})
            QCoreApplication::sendPostedEvents(nullptr, type);
    }
}

// An application that runs `afterEvent` each time the UI thread's outermost event returns to
// the loop: what that event set off for the UI is finished there, as the loop's next pass
// would.
class TurnApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        ++m_depth;
        const bool handled = QApplication::notify(receiver, event);
        if (m_depth == 1 && afterEvent)
            afterEvent();
        --m_depth;
        return handled;
    }
    static TurnApplication* instance() { return static_cast<TurnApplication*>(qApp); }
    std::function<void()> afterEvent;

private:
    int m_depth = 0;
};

// One scroll pass of `list` (scrollPass) in a shown window, each frame finished as the loop
// would finish it for `view`; exits when most frames painted nothing of the list, which a list
// scrolled out of the window's view would do. Between frames, untimed, the rest of the posted
// events go as the loop's pass sends them: only a pass for every receiver and type takes the
// events already sent out of the queue, and every filtered pass walks what is left, so without
// it each frame would cost more than the one before and a longer pass would look slower.
inline std::vector<double> paintedScrollPass(QScrollBar& bar, QWidget* list, QObject* view,
                                             const char* what) {
    PaintCounter paints(list);
    std::vector<double> frames = scrollPass(
        bar, [view] { finishUiTurn(view); }, what, 120, 4000,
        [] { QCoreApplication::sendPostedEvents(); });
    if (paints.count() < int(frames.size()) / 2) {
        std::fprintf(stderr, "%s: %d paints over %zu frames\n", what, paints.count(),
                     frames.size());
        std::exit(1);
    }
    return frames;
}

// The UI turns a model's signal sets off in a view. A slot connected before the view's own
// (`startOn`, made before the view exists) starts a turn at the first announcement; once the
// event that carried it has returned to the loop (or, for a change made outside any event,
// at `finishPending`), the view's turn is finished as the loop would finish it and timed to
// its end. Several announcements in one event are one turn, as they are for a person. While
// armed, it adds up every turn and counts the paints of the watched widget.
class TurnClock {
public:
    TurnClock() {
        TurnApplication::instance()->afterEvent = [this] { finishPending(); };
    }
    ~TurnClock() { TurnApplication::instance()->afterEvent = {}; }

    template <class Sender, class Signal>
    void startOn(Sender* sender, Signal signal) {
        QObject::connect(
            sender, signal, &m_context,
            [this] {
                if (m_view && !m_pending) {
                    m_pending = true;
                    m_start = threadCpuMs();
                }
            },
            Qt::DirectConnection);
    }
    void arm(QWidget* view, QWidget* watched) {
        m_view = view;
        m_ms = 0;
        m_turns = 0;
        m_paints = std::make_unique<PaintCounter>(watched);
    }
    void finishPending() {
        if (!m_pending || !m_view)
            return;
        m_pending = false;
        finishUiTurn(m_view);
        m_ms += threadCpuMs() - m_start;
        ++m_turns;
    }
    // The processor time of the turns since arm(); exits when there were fewer than
    // `turns`, or they painted nothing of the watched widget.
    double disarm(int turns, const char* what) {
        finishPending();
        m_view = nullptr;
        const int paints = m_paints->count();
        m_paints.reset();
        if (m_turns < turns || paints == 0) {
            std::fprintf(stderr, "%s: %d turns (not %d), %d paints\n", what, m_turns, turns,
                         paints);
            std::exit(1);
        }
        return m_ms;
    }
    int turns() const { return m_turns; }

private:
    QObject m_context;
    QPointer<QWidget> m_view;
    bool m_pending = false;
    double m_start = 0;
    double m_ms = 0;
    int m_turns = 0;
    std::unique_ptr<PaintCounter> m_paints;
};

}  // namespace varnu::bench
