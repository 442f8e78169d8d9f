// The live terminal path end to end, through a real loopback WebSocket: a server on a
// thread of its own sends what an agent would; the session receives, decodes and parses it
// and a terminal view paints it.
//  1. echo: an output frame leaves the server -> the view has painted it (median);
//  2. keystroke: a key press on the view -> the input frame reaches the server (median);
//  3. the longest stall of the UI thread's event loop while a 20 MB burst, sent at once in
//     64 KiB frames, is received, decoded, parsed and painted, and the UI thread's own
//     processor time in its longest turn meanwhile;
//  4. one full repaint of the coloured listing the burst leaves on screen (median), recorded.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <vector>

#include "BenchFigure.h"
#include "TerminalAgentServer.h"
#include "attach/WorkspaceSession.h"
#include "e2e/EncryptionDriver.h"
#include "platform/Clock.h"
#include "platform/ui/TerminalView.h"

namespace {

using namespace std::chrono_literals;

using varnu::bench::nowNs;
using Server = varnu::bench::TerminalAgentServer;
using varnu::bench::outputFrame;

class TimedView final : public varnu::TerminalView {
public:
    using TerminalView::TerminalView;
    qint64 lastPaintNs = 0;
    double lastPaintCpuMs = 0;  // the UI thread's processor time in the last paint
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        const double start = varnu::bench::threadCpuMs();
        TerminalView::paintEvent(event);
        lastPaintCpuMs = varnu::bench::threadCpuMs() - start;
        lastPaintNs = nowNs();
        ++paints;
    }
};

template <typename Pred>
bool spin(Pred done, int ms = 60000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return done();
}

void idle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// 20 MB of a coloured listing, then the line that ends it.
QStringList burstFrames() {
    QStringList frames = varnu::bench::listingFrames(20 * 1024 * 1024);
    frames << outputFrame(QStringLiteral("\r\nburst-end\r\n"));
    return frames;
}

void run() {
    // The server and its sockets are made on their own thread.
    QThread thread;
    thread.start();
    auto* home = new QObject;
    home->moveToThread(&thread);
    Server* server = nullptr;
    quint16 port = 0;
    QMetaObject::invokeMethod(
        home,
        [&] {
            server = new Server;
            port = server->listen();
        },
        Qt::BlockingQueuedConnection);

    varnu::bench::NoAuth auth;
    varnu::WorkspaceSession session(auth, std::make_unique<varnu::PassThroughDriver>(),
                                    varnu::SystemClock::shared());
    session.setAttachUrl([port](const QString&) {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1/attach").arg(port));
    });
    TimedView view(session.terminal()->emulator(), varnu::SystemClock::shared());
    view.resize(1000, 700);
    view.show();
    session.open(varnu::AttachTarget{"bench", false, false, {}});
    if (!spin([&] { return session.state().kind == varnu::WorkspaceSession::State::Kind::ready; },
              10000)) {
        std::fprintf(stderr, "the session never attached\n");
        std::exit(1);
    }
    idle(200);

    // 1. Echo.
    std::vector<double> echo;
    for (int i = 0; i < 60; ++i) {
        idle(40);
        const int before = view.paints;
        const QStringList one{outputFrame(QStringLiteral("x"))};
        QMetaObject::invokeMethod(server, [server, one] { server->send(one); });
        spin([&] { return view.paints > before; }, 2000);
        echo.push_back(double(view.lastPaintNs - Server::sentNs.load()) / 1e6);
    }
    const double echoMs = varnu::bench::median(echo);
    varnu::bench::figure("echo: output frame arrives -> painted (median)", "< 5 ms", echoMs < 5.0,
                         "%.2f ms", echoMs);

    // 2. Keystroke to the wire.
    std::vector<double> keys;
    for (int i = 0; i < 60; ++i) {
        idle(5);
        const int before = Server::inputs.load();
        const qint64 t0 = nowNs();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(&view, &press);
        spin([&] { return Server::inputs.load() > before; }, 2000);
        keys.push_back(double(Server::lastInputNs.load() - t0) / 1e6);
    }
    const double keyMs = varnu::bench::median(keys);
    varnu::bench::figure("keystroke -> frame on the socket, in process (median)", "< 1 ms",
                         keyMs < 1.0, "%.3f ms", keyMs);

    // 3. The burst.
    const QStringList frames = burstFrames();
    idle(100);
    qint64 longest = 0;
    // The UI thread's own processor time between two turns of the loop: on a busy machine a
    // wall-clock stall also counts the time other processes held the processor, this only
    // the work of the steps that ran.
    double longestBusy = 0, busySince = varnu::bench::threadCpuMs();
    QElapsedTimer gap;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, gap.restart());
        const double now = varnu::bench::threadCpuMs();
        longestBusy = std::max(longestBusy, now - busySince);
        busySince = now;
    });
    QElapsedTimer total;
    total.start();
    gap.start();
    ticker.start();
    QMetaObject::invokeMethod(server, [server, frames] { server->send(frames); });
    varnu::TerminalEmulator& emulator = session.terminal()->emulator();
    const bool done = spin(
        [&] {
            return !emulator.hasQueuedInput() && emulator.screenText().contains("burst-end") &&
                   !view.framePending();
        },
        120000);
    const int paintsBefore = view.paints;
    spin([&] { return view.paints > paintsBefore; }, 200);  // the last frame drawn
    ticker.stop();
    std::printf(
        "20 MB burst through a socket: %s in %.0f ms, longest stall %lld ms, longest UI "
        "thread work between two turns of the loop %.1f ms\n",
        done ? "shown" : "NOT shown", double(total.elapsed()), qint64(longest), longestBusy);
    varnu::bench::figure("20 MB burst through a real socket: longest UI stall", "< 16 ms",
                         done && longest < 16, "%lld ms (UI thread's own work: %.1f ms)",
                         qint64(longest), longestBusy);
    varnu::bench::figure("20 MB burst through a real socket: UI thread's own CPU in one turn",
                         "< 8 ms", done && longestBusy < 8.0, "%.1f ms", longestBusy);

    // 4. A full repaint of the listing now on screen: the larger part of a burst's turn.
    idle(100);
    std::vector<double> repaints;
    for (int i = 0; i < 200; ++i) {
        view.repaint();
        repaints.push_back(view.lastPaintCpuMs);
    }
    const double repaintMs = varnu::bench::median(repaints);
    varnu::bench::figure("full repaint of a coloured listing at 1000x700 (median)", "record", true,
                         "%.2f ms", repaintMs);

    session.teardown();
    QMetaObject::invokeMethod(
        server,
        [server, home] {
            delete server;
            delete home;
        },
        Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    run();
    std::fflush(stdout);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
