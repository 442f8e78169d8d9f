#pragma once

// An application that times every top-level event of the UI thread: the processor time the
// thread spent in it (a busy machine's preemptions do not count), its wall time (what the
// person waits), and which receiver the longest one went to.
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

#include "BenchFigure.h"

namespace varnu::bench {

class TimedApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        // Other threads pass here too; only the UI thread's events count.
        if (QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        if (m_depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        const double start = threadCpuMs();
        m_wall.start();
        const char* kind = receiver->metaObject()->className();
        const int type = int(event->type());
        const bool handled = QApplication::notify(receiver, event);
        const double took = threadCpuMs() - start;
        longestWall = std::max(longestWall, double(m_wall.nsecsElapsed()) / 1e6);
        if (took > longest) {
            longest = took;
            longestReceiver = kind;
            longestType = type;
        }
        --m_depth;
        return handled;
    }
    // Forgets what was timed so far.
    void resetTimes() {
        longest = 0;
        longestWall = 0;
        longestReceiver = "";
        longestType = 0;
    }
    double longest = 0;                // processor time of the UI thread in one event
    double longestWall = 0;            // the same event's wall time: what the person waits
    const char* longestReceiver = "";  // the class of the longest event's receiver
    int longestType = 0;

private:
    int m_depth = 0;
    QElapsedTimer m_wall;
};

}  // namespace varnu::bench
