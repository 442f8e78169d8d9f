// The UI thread on a machine with no processor to spare: a busy loop runs on every core while
// a terminal streams a coloured listing through a real loopback WebSocket (the agent's side on
// a thread of its own) and the 10,000-workspace list reloads from a loopback server, again as
// soon as the last reload is shown; the sidebar and the terminal side by side in one shown
// window, as the main window holds them. A timer of the UI thread ticks every millisecond:
//  - the longest stall is the longest gap between two ticks, what a key press or the next
//    frame would have waited; goal under two frames, 32 ms;
//  - the UI thread's own processor time between two ticks is one turn's work, which the busy
//    cores stretch in wall time; goal 8 ms.
// The baseline is the same window under the same load with nothing streaming or reloading:
// the stall the scheduler alone makes.
#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "BenchFigure.h"
#include "CannedWorkspaceServer.h"
#include "TerminalAgentServer.h"
#include "TimedApplication.h"
#include "attach/WorkspaceSession.h"
#include "e2e/EncryptionDriver.h"
#include "features/shell/TabsModel.h"
#include "features/shell/ui/AttentionPulse.h"
#include "features/shell/ui/Sidebar.h"
#include "platform/Clock.h"
#include "platform/ReduceMotion.h"
#include "platform/SecretStore.h"
#include "platform/ui/TerminalView.h"
#include "state/AppModel.h"
#include "state/NavigationFeed.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"
#include "wire/TokenStore.h"

namespace {

using namespace varnu;

constexpr int kStallReloads = 8;
constexpr int kBaselineMs = 3000;

// A busy loop on every core until the load goes.
class BusyCores {
public:
    BusyCores() {
        const unsigned n = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i)
            m_threads.emplace_back([this] {
                volatile double sink = 1;
                while (!m_stop.load(std::memory_order_relaxed))
                    sink = sink * 1.0000001 + 1e-9;
            });
    }
    ~BusyCores() {
        m_stop = true;
        for (std::thread& t : m_threads)
            t.join();
    }
    size_t cores() const { return m_threads.size(); }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// The UI thread's turns, seen from a timer that ticks every millisecond.
class TurnWatch {
public:
    TurnWatch() {
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(1);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            longestGapMs = std::max(longestGapMs, double(m_gap.nsecsElapsed()) / 1e6);
            m_gap.restart();
            const double now = bench::threadCpuMs();
            longestBusyMs = std::max(longestBusyMs, now - m_busySince);
            m_busySince = now;
            ++ticks;
        });
    }
    void start() {
        longestGapMs = longestBusyMs = 0;
        ticks = 0;
        m_gap.start();
        m_busySince = bench::threadCpuMs();
        m_ticker.start();
    }
    void stop() { m_ticker.stop(); }

    double longestGapMs = 0;   // wall time between two ticks
    double longestBusyMs = 0;  // the UI thread's processor time between two ticks
    int ticks = 0;

private:
    QTimer m_ticker;
    QElapsedTimer m_gap;
    double m_busySince = 0;
};

// Runs the event loop as the app does, waiting for events, for `ms`.
void idle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

template <typename Pred>
bool spin(Pred done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return done();
}

template <typename T>
T* onThread(QThread& thread, const std::function<T*()>& make) {
    T* made = nullptr;
    auto* home = new QObject;
    home->moveToThread(&thread);
    QMetaObject::invokeMethod(
        home,
        [&] {
            made = make();
            delete home;
        },
        Qt::BlockingQueuedConnection);
    return made;
}

struct Stall {
    double gapMs = 0;
    double busyMs = 0;
    double eventMs = 0;  // the longest single event, processor time
    const char* receiver = "";
    int type = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::TimedApplication app(argc, argv);

    // The two servers, each on a thread of its own.
    QThread listThread, agentThread;
    listThread.start();
    agentThread.start();
    auto* lists = onThread<bench::CannedServer>(listThread, [] {
        auto* s = new bench::CannedServer;
        s->listen(QHostAddress::LocalHost, 0);
        return s;
    });
    quint16 agentPort = 0;
    auto* agent = onThread<bench::TerminalAgentServer>(agentThread, [&] {
        auto* s = new bench::TerminalAgentServer;
        agentPort = s->listen();
        return s;
    });
    Endpoints::setApiBaseForTesting(
        QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(lists->serverPort())));

    // The client: the workspace list and its sidebar, a workspace's terminal beside it.
    MemorySecretStore secrets;
    const QDateTime later = QDateTime::currentDateTimeUtc().addDays(30);
    TokenStore(secrets).save(StoredSession{QStringLiteral("token"), later,
                                           QStringLiteral("refresh"), later, QStringLiteral("u_1"),
                                           QStringLiteral("demo@example.com")});
    APIClient api(secrets, SystemClock::shared());
    AppModel model(api);
    NavigationFeed feed(model);
    QTemporaryDir dir;
    QSettings settings(dir.filePath("bench.ini"), QSettings::IniFormat);
    TabsModel tabs(settings);
    AttentionPulse pulse(ReduceMotion::current());

    bench::NoAuth auth;
    WorkspaceSession session(auth, std::make_unique<PassThroughDriver>(), SystemClock::shared());
    session.setAttachUrl([agentPort](const QString&) {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1/attach").arg(agentPort));
    });

    QWidget window;
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* sidebar = new Sidebar(tabs, {}, pulse);
    sidebar->setFixedWidth(Sidebar::kFullWidth);
    auto* terminal = new TerminalView(session.terminal()->emulator(), SystemClock::shared());
    row->addWidget(sidebar);
    row->addWidget(terminal, 1);
    window.resize(Sidebar::kFullWidth + 1000, 800);
    window.show();
    QObject::connect(&feed, &NavigationFeed::changed, &feed,
                     [&] { sidebar->setData(feed.data()); });

    session.open(AttachTarget{"bench", false, false, {}});
    bool reloaded = false;
    const auto reload = [&] {
        reloaded = false;
        auto run = [](AppModel* m, bool* flag) -> QCoro::Task<> {
            co_await m->reload();
            *flag = true;
        };
        run(&model, &reloaded);
    };
    // Warm: the session attached, one reload shown, a little of the stream painted.
    reload();
    if (!spin(
            [&] {
                return reloaded && session.state().kind == WorkspaceSession::State::Kind::ready;
            },
            30000) ||
        model.workspaces().size() != bench::kReloadWorkspaces) {
        std::fprintf(stderr, "the session did not attach or the list did not load\n");
        return 1;
    }
    const QStringList listing = bench::listingFrames(4 * 1024 * 1024);
    QMetaObject::invokeMethod(agent, [agent, listing] { agent->send(listing); });
    idle(1500);

    BusyCores load;
    idle(300);
    TurnWatch watch;

    // The baseline: the same window, nothing coming in.
    watch.start();
    app.resetTimes();
    idle(kBaselineMs);
    watch.stop();
    const Stall baseline{watch.longestGapMs, watch.longestBusyMs, app.longest, app.longestReceiver,
                         app.longestType};

    // The stream and the reloads.
    const qint64 streamedBefore = bench::TerminalAgentServer::streamed.load();
    QMetaObject::invokeMethod(agent, [agent, listing] { agent->stream(listing); });
    idle(200);
    watch.start();
    app.resetTimes();
    QElapsedTimer wall;
    wall.start();
    int reloads = 0;
    bool failed = false;
    for (; reloads < kStallReloads && !failed; ++reloads) {
        reload();
        failed = !spin([&] { return reloaded; }, 60000) ||
                 model.workspaces().size() != bench::kReloadWorkspaces;
        idle(100);
    }
    watch.stop();
    const Stall loaded{watch.longestGapMs, watch.longestBusyMs, app.longest, app.longestReceiver,
                       app.longestType};
    const double seconds = double(wall.elapsed()) / 1000;
    const double streamedMb =
        double(bench::TerminalAgentServer::streamed.load() - streamedBefore) / 1e6;
    QMetaObject::invokeMethod(agent, [agent] {
        agent->stopStreaming(bench::outputFrame(QStringLiteral("\r\nstream-end\r\n")));
    });
    if (failed) {
        std::fprintf(stderr, "a reload did not finish\n");
        return 1;
    }

    std::printf(
        "busy loops on %zu cores; %d reloads of %d workspaces in %.1f s while %.1f MB of "
        "terminal output streamed (%d ticks)\n"
        "longest stall %.1f ms, UI thread's work in one turn %.1f ms; the longest event %.1f ms "
        "(type %d to a %s)\n"
        "baseline, the same window idle under the same load: stall %.1f ms, turn %.1f ms\n",
        load.cores(), reloads, bench::kReloadWorkspaces, seconds, streamedMb, watch.ticks,
        loaded.gapMs, loaded.busyMs, loaded.eventMs, loaded.type, loaded.receiver, baseline.gapMs,
        baseline.busyMs);
    bench::figure(
        "longest UI stall, terminal streaming + 10,000-workspace reloads, every core busy",
        "< 32 ms", loaded.gapMs < 32, "%.1f ms (idle window, same load: %.1f ms)", loaded.gapMs,
        baseline.gapMs);
    bench::figure("UI thread's CPU in one turn, same load", "< 8 ms", loaded.busyMs < 8,
                  "%.1f ms (idle window, same load: %.1f ms)", loaded.busyMs, baseline.busyMs);

    session.teardown();
    QMetaObject::invokeMethod(
        agent, [agent] { delete agent; }, Qt::BlockingQueuedConnection);
    QMetaObject::invokeMethod(
        lists, [lists] { delete lists; }, Qt::BlockingQueuedConnection);
    agentThread.quit();
    listThread.quit();
    agentThread.wait();
    listThread.wait();
    return 0;
}
