// The UI thread on a machine with no processor to spare: a busy loop runs on every core, in a
// program of its own, while a terminal streams a coloured listing through a real loopback WebSocket
// (the agent's side on a thread of its own) and the 10,000-workspace list reloads from a loopback
// server, again as soon as the last reload is shown; the sidebar and the terminal side by side in
// one shown window, as the main window holds them.
//  - the longest stall: the longest a key press or the next frame would have waited, the
//    larger of two views of it: the longest gap between two ticks of a timer of the UI thread
//    that ticks every millisecond (timers wait behind other work), and the longest wait of an
//    event posted to the UI thread every millisecond from another thread, as input comes in;
//    goal under two frames, 32 ms;
//  - the UI thread's own processor time in one turn of its event loop, which the busy cores
//    stretch in wall time; goal 8 ms.
// The baseline is the same window under the same load with nothing streaming or reloading:
// the stall the scheduler alone makes.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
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

// A busy loop on every core, in a program of its own started in a session of its own, as a
// build the person started in a terminal would be. Threads of this process would share the UI
// thread's scheduling group: where the kernel groups processes by session, the UI thread would
// get a ninth of whatever that one group gets against every other session of the machine, a
// share no person's app meets, and the figure would follow whatever else the machine ran.
// Made before any thread of this process is: the child only waits on a pipe and spins.
class BusyCores {
public:
    BusyCores() {
        const unsigned n = std::max(1u, std::thread::hardware_concurrency());
        m_cores = n;
        int control[2];
        if (::pipe(control) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(control[1]);
            ::setsid();
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            char go = 0;
            if (::read(control[0], &go, 1) != 1)
                ::_exit(0);
            std::vector<std::thread> spinners;
            for (unsigned i = 0; i < n; ++i)
                spinners.emplace_back([] {
                    volatile double sink = 1;
                    for (;;)
                        sink = sink * 1.0000001 + 1e-9;
                });
            while (::read(control[0], &go, 1) > 0) {
            }  // ends once the parent closes its end
            ::_exit(0);
        }
        ::close(control[0]);
        m_control = control[1];
    }
    ~BusyCores() { stop(); }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;
    bool made() const { return m_pid > 0; }
    void start() { m_started = m_control >= 0 && ::write(m_control, "g", 1) == 1; }
    void stop() {
        if (m_control < 0)
            return;
        ::close(m_control);
        m_control = -1;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    size_t cores() const { return m_started ? m_cores : 0; }

private:
    pid_t m_pid = -1;
    int m_control = -1;
    unsigned m_cores = 0;
    bool m_started = false;
};

// The UI thread's turns. A turn is one pass of the event loop: it begins when the loop is
// about to wait or wakes without waiting, as the turn's budget (TurnBudget) counts them; its
// work is the thread's processor time until the next one begins. A timer that ticks every
// millisecond sees the stalls: the longest wall time between two ticks.
class TurnWatch {
public:
    TurnWatch() {
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(1);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            longestGapMs = std::max(longestGapMs, double(m_gap.nsecsElapsed()) / 1e6);
            m_gap.restart();
        });
        QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
        const auto turn = [this] {
            const double now = bench::threadCpuMs();
            if (m_ticker.isActive())
                longestTurnMs = std::max(longestTurnMs, now - m_turnSince);
            m_turnSince = now;
        };
        QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, &m_ticker, turn,
                         Qt::DirectConnection);
        QObject::connect(loop, &QAbstractEventDispatcher::awake, &m_ticker, turn,
                         Qt::DirectConnection);
    }
    void start() {
        longestGapMs = longestTurnMs = 0;
        m_gap.start();
        m_turnSince = bench::threadCpuMs();
        m_ticker.start();
    }
    void stop() { m_ticker.stop(); }

    double longestGapMs = 0;   // wall time between two ticks
    double longestTurnMs = 0;  // the UI thread's processor time in one turn

private:
    QTimer m_ticker;
    QElapsedTimer m_gap;
    double m_turnSince = 0;
};

// Events posted to the UI thread from a thread of their own every millisecond, as input comes
// in: the longest wait of one between its posting and its handling.
class PostedProbe final : public QObject {
public:
    static constexpr QEvent::Type kType = QEvent::Type(QEvent::User + 66);
    struct Probe : QEvent {
        explicit Probe(qint64 at) : QEvent(kType), postedNs(at) {}
        qint64 postedNs;
    };
    PostedProbe() {
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (m_on.load())
                    QCoreApplication::postEvent(this, new Probe(bench::nowNs()));
            }
        });
    }
    ~PostedProbe() override {
        m_stop = true;
        m_thread.join();
        QCoreApplication::removePostedEvents(this);
    }
    void start() {
        longestMs = 0;
        m_on = true;
    }
    void stop() { m_on = false; }
    double longestMs = 0;

protected:
    void customEvent(QEvent* event) override {
        if (event->type() == kType && m_on.load())
            longestMs = std::max(
                longestMs, double(bench::nowNs() - static_cast<Probe*>(event)->postedNs) / 1e6);
    }

private:
    std::atomic<bool> m_stop{false}, m_on{false};
    std::thread m_thread;
};

// Runs the event loop as the app's does, waiting for events, until `done()` or `ms` pass (the
// overload of processEvents with a time limit would not wait: it would spin the UI thread). A
// timer wakes the loop now and then so the time limit is seen.
template <typename Pred>
bool spin(Pred done, int ms) {
    QElapsedTimer t;
    t.start();
    QTimer wake;
    wake.start(5);
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return done();
}

void idle(int ms) {
    spin([] { return false; }, ms);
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
    double gapMs = 0;     // between two ticks
    double postedMs = 0;  // a posted event's wait
    double turnMs = 0;
    double eventMs = 0;  // the longest single event, processor time
    const char* receiver = "";
    int type = 0;
};

}  // namespace

int main(int argc, char** argv) {
    BusyCores load;  // before any thread of this process starts
    if (!load.made()) {
        std::fprintf(stderr, "the busy program could not start\n");
        return 1;
    }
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

    load.start();
    idle(300);
    TurnWatch watch;
    PostedProbe probe;

    // The baseline: the same window, nothing coming in.
    watch.start();
    probe.start();
    app.resetTimes();
    idle(kBaselineMs);
    watch.stop();
    probe.stop();
    const Stall baseline{watch.longestGapMs, probe.longestMs,     watch.longestTurnMs,
                         app.longest,        app.longestReceiver, app.longestType};

    // The stream and the reloads.
    const qint64 streamedBefore = bench::TerminalAgentServer::streamed.load();
    QMetaObject::invokeMethod(agent, [agent, listing] { agent->stream(listing); });
    idle(200);
    watch.start();
    probe.start();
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
    probe.stop();
    const Stall loaded{watch.longestGapMs, probe.longestMs,     watch.longestTurnMs,
                       app.longest,        app.longestReceiver, app.longestType};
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

    const double stall = std::max(loaded.gapMs, loaded.postedMs);
    const double baselineStall = std::max(baseline.gapMs, baseline.postedMs);
    std::printf(
        "busy loops on %zu cores; %d reloads of %d workspaces in %.1f s while %.1f MB of "
        "terminal output streamed\n"
        "longest stall: %.1f ms between ticks, %.1f ms for a posted event; UI thread's work in "
        "one turn %.1f ms; the longest event %.1f ms (type %d to a %s)\n"
        "baseline, the same window idle under the same load: stall %.1f ms between ticks, "
        "%.1f ms for a posted event, turn %.1f ms\n",
        load.cores(), reloads, bench::kReloadWorkspaces, seconds, streamedMb, loaded.gapMs,
        loaded.postedMs, loaded.turnMs, loaded.eventMs, loaded.type, loaded.receiver,
        baseline.gapMs, baseline.postedMs, baseline.turnMs);
    bench::figure(
        "longest UI stall, terminal streaming + 10,000-workspace reloads, every core busy",
        "< 32 ms", stall < 32, "%.1f ms (idle window, same load: %.1f ms)", stall, baselineStall);
    bench::figure("UI thread's CPU in one turn, same load", "< 8 ms", loaded.turnMs < 8,
                  "%.1f ms (idle window, same load: %.1f ms)", loaded.turnMs, baseline.turnMs);

    load.stop();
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
