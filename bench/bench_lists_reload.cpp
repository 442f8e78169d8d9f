// A reload of 10,000 workspaces as the app runs it: the answers come over a real loopback
// socket from a server on its own thread; the app model fetches and decodes them and commits,
// and the navigation feed hands the lists to the sidebar and the dashboard (each following it
// as the shell makes it follow: the dashboard a turn later), side by side in a shown window as
// the main window holds them, which lay out and then repaint what changed in the window's
// paint event, an event of its own as on screen. One workspace in ten changes its state from
// one reload to the next, so the rows the lists draw do change. The figure is the longest single
// event on the UI thread while reloads run (its processor time, so a busy machine's preemptions do
// not count); goal: under one frame, 16 ms. For comparison, the same run with the lists decoded on
// the UI thread, as they were before the decode moved to a worker.
#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>

#include "BenchFigure.h"
#include "CannedWorkspaceServer.h"
#include "TimedApplication.h"
#include "features/shell/TabsModel.h"
#include "features/shell/ui/AttentionPulse.h"
#include "features/shell/ui/OverviewDashboard.h"
#include "features/shell/ui/Sidebar.h"
#include "platform/Clock.h"
#include "platform/ReduceMotion.h"
#include "platform/SecretStore.h"
#include "state/AppModel.h"
#include "state/NavigationFeed.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"
#include "wire/TokenStore.h"
#include "wire/Wire.h"

namespace {

using namespace varnu;

constexpr int kReloads = 6;

struct Run {
    double longest = 0;
    double longestWall = 0;
    double reloadMs = 0;
    const char* receiver = "";
    int type = 0;
};

Run measure(bench::TimedApplication& app, bool decodeOnUiThread) {
    MemorySecretStore secrets;
    const QDateTime later = QDateTime::currentDateTimeUtc().addDays(30);
    TokenStore(secrets).save(StoredSession{QStringLiteral("token"), later,
                                           QStringLiteral("refresh"), later, QStringLiteral("u_1"),
                                           QStringLiteral("demo@example.com")});
    APIClient api(secrets, SystemClock::shared());
    AppModel model(api);
    if (decodeOnUiThread)
        model.setListDecoder([](std::function<void()> job) { job(); });
    NavigationFeed feed(model);

    QTemporaryDir dir;
    QSettings settings(dir.filePath("bench.ini"), QSettings::IniFormat);
    TabsModel tabs(settings);
    AttentionPulse pulse(ReduceMotion::current());
    // Side by side in one shown window, as the main window holds them: after new data, the
    // window's paint event repaints what changed, in an event of its own, as on screen.
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* sidebar = new Sidebar(tabs, {}, pulse);
    sidebar->setFixedWidth(Sidebar::kFullWidth);
    auto* dashboard = new OverviewDashboard;
    row->addWidget(sidebar);
    row->addWidget(dashboard, 1);
    window.resize(Sidebar::kFullWidth + 1200, 900);
    window.show();
    // Each follows the feed as the shell makes it follow.
    QObject::connect(&feed, &NavigationFeed::changed, &feed,
                     [&] { sidebar->setData(feed.data()); });
    dashboard->follow(feed);

    // The first reload warms the caches (fonts, layouts); the rest are measured.
    double started = 0;
    for (int i = 0; i <= kReloads; ++i) {
        if (i == 1) {
            app.longest = 0;
            app.longestWall = 0;
            started = bench::threadCpuMs();
        }
        bool done = false;
        auto reload = [](AppModel* m, bool* flag) -> QCoro::Task<> {
            co_await m->reload();
            *flag = true;
        };
        reload(&model, &done);
        // Waits as the app's event loop does (the overload with a time limit ignores
        // WaitForMoreEvents and would spin the UI thread while the worker decodes).
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
        if (i == 0) {
            // The warming reload's own work ends with its first paints, which wait behind the
            // views' refreshes (the dashboard's comes a turn later, its paint later still):
            // let them all happen before the measured reloads start.
            QElapsedTimer settling;
            settling.start();
            while (settling.elapsed() < 300)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        if (model.workspaces().size() != bench::kReloadWorkspaces) {
            std::fprintf(stderr, "the reload did not load %d workspaces\n",
                         bench::kReloadWorkspaces);
            std::exit(1);
        }
    }
    Run run;
    run.longest = app.longest;
    run.longestWall = app.longestWall;
    run.receiver = app.longestReceiver;
    run.type = app.longestType;
    run.reloadMs = (bench::threadCpuMs() - started) / kReloads;
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::TimedApplication app(argc, argv);

    QThread serverThread;
    auto* server = new bench::CannedServer;
    server->moveToThread(&serverThread);
    serverThread.start();
    quint16 port = 0;
    QMetaObject::invokeMethod(
        server,
        [server, &port] {
            server->listen(QHostAddress::LocalHost, 0);
            port = server->serverPort();
        },
        Qt::BlockingQueuedConnection);
    Endpoints::setApiBaseForTesting(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));

    const Run worker = measure(app, false);
    const Run inline_ = measure(app, true);
    std::printf(
        "10,000-workspace reload, longest UI event: %.1f ms with the decode on a worker, "
        "%.1f ms with it on the UI thread; UI thread per reload %.1f vs %.1f ms; the longest "
        "event: type %d to a %s\n",
        worker.longest, inline_.longest, worker.reloadMs, inline_.reloadMs, worker.type,
        worker.receiver);
    varnu::bench::figure("10,000-workspace reload: UI thread's own CPU in one turn", "< 8 ms",
                         worker.longest < 8, "%.1f ms (decoding on the UI thread: %.1f ms)",
                         worker.longest, inline_.longest);
    varnu::bench::figure("10,000-workspace reload: longest UI stall (wall)", "< 16 ms",
                         worker.longestWall < 16, "%.1f ms (decoding on the UI thread: %.1f ms)",
                         worker.longestWall, inline_.longestWall);

    QMetaObject::invokeMethod(
        server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return 0;
}
