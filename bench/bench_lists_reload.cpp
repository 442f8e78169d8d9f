// A reload of 10,000 workspaces as the app runs it: the answers come over a real loopback
// socket from a server on its own thread; the app model fetches and decodes them and commits,
// and the navigation feed hands the lists to the sidebar and the dashboard, side by side in a
// shown window as the main window holds them, which lay out and then repaint what changed in
// the window's paint event, an event of its own as on screen. The figure is the longest single
// event on the UI thread while reloads run (its processor time, so a busy machine's preemptions do
// not count); goal: under one frame, 16 ms. For comparison, the same run with the lists decoded on
// the UI thread, as they were before the decode moved to a worker.
#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHash>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>

#include "BenchFigure.h"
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

constexpr int kWorkspaces = 10'000;
constexpr int kHosts = 40;
constexpr int kReloads = 6;

// Times every top-level event of the UI thread.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        // The server's thread passes here too; only the UI thread's events count.
        if (QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        if (m_depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        const double start = bench::threadCpuMs();
        m_wall.start();
        const char* kind = receiver->metaObject()->className();
        const int type = int(event->type());
        const bool handled = QApplication::notify(receiver, event);
        const double took = bench::threadCpuMs() - start;
        longestWall = std::max(longestWall, double(m_wall.nsecsElapsed()) / 1e6);
        if (took > longest) {
            longest = took;
            longestReceiver = kind;
            longestType = type;
        }
        --m_depth;
        return handled;
    }
    double longest = 0;                // processor time of the UI thread in one event
    double longestWall = 0;            // the same event's wall time: what the person waits
    const char* longestReceiver = "";  // the class of the longest event's receiver
    int longestType = 0;

private:
    int m_depth = 0;
    QElapsedTimer m_wall;
};

QByteArray answer(int round) {
    WorkspaceListResponse list;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < kWorkspaces; ++i) {
        Workspace w;
        w.id = QStringLiteral("w_%1").arg(i);
        w.name = QStringLiteral("feature-%1@varnu-demo").arg(i);
        w.status = i % 3 ? WorkspaceStatus::running : WorkspaceStatus::idle;
        w.branch = QStringLiteral("feature-%1").arg(i);
        w.cliAgent = QStringLiteral("claude-code");
        w.path = QStringLiteral("/home/demo/projects/varnu-demo");
        w.isGit = true;
        w.mode = QStringLiteral("worktree");
        w.agentHostId = QStringLiteral("h_%1").arg(i % kHosts);
        w.agentHostHostname = QStringLiteral("machine-%1").arg(i % kHosts);
        w.projectName = QStringLiteral("varnu-demo");
        // Each round differs, so every reload really changes the lists.
        w.lastOutput = QStringLiteral("Compiling %1 files").arg(round);
        w.createdAt = now.addSecs(-i * 60);
        w.lastActivity = now.addSecs(-i);
        w.lastOutputAt = now.addSecs(-i % 300);
        list.workspaces.push_back(w);
    }
    return Wire::encode(list);
}

QByteArray hostsAnswer() {
    AgentHostsResponse hosts;
    for (int h = 0; h < kHosts; ++h) {
        AgentHost host;
        host.id = QStringLiteral("h_%1").arg(h);
        host.hostname = QStringLiteral("machine-%1").arg(h);
        host.status = QStringLiteral("online");
        hosts.hosts << host;
    }
    return Wire::encode(hosts);
}

QByteArray meAnswer() {
    MeResponse me;
    me.user.id = QStringLiteral("u_1");
    me.user.email = QStringLiteral("demo@example.com");
    me.user.profileComplete = true;
    AccountSummary account;
    account.id = QStringLiteral("a_1");
    me.currentAccount = account;
    me.accounts = {account};
    return Wire::encode(me);
}

// A loopback HTTP/1.1 server with canned answers, on its own thread, so serving them costs
// the UI thread nothing.
class CannedServer : public QTcpServer {
public:
    CannedServer() {
        m_answers.insert("/me", meAnswer());
        m_answers.insert("/agent/hosts", hostsAnswer());
        m_lists[0] = answer(0);
        m_lists[1] = answer(1);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection())
                serve(socket);
        });
    }

private:
    void serve(QTcpSocket* socket) {
        auto* buffer = new QByteArray;
        connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
            delete buffer;
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            qsizetype end;
            while ((end = buffer->indexOf("\r\n\r\n")) >= 0) {
                const QByteArray head = buffer->left(end);
                buffer->remove(0, end + 4);
                const QList<QByteArray> line = head.left(head.indexOf("\r\n")).split(' ');
                const QByteArray path = line.size() > 1 ? line[1] : QByteArray();
                QByteArray body;
                for (auto it = m_answers.cbegin(); it != m_answers.cend(); ++it)
                    if (path.endsWith(it.key()))
                        body = it.value();
                if (path.endsWith("/workspaces"))
                    body = m_lists[m_round++ % 2];
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                    "Content-Length: " +
                    QByteArray::number(body.size()) + "\r\n\r\n" + body);
            }
        });
    }

    QHash<QByteArray, QByteArray> m_answers;
    QByteArray m_lists[2];
    int m_round = 0;
};

struct Run {
    double longest = 0;
    double longestWall = 0;
    double reloadMs = 0;
    const char* receiver = "";
    int type = 0;
};

Run measure(TimedApplication& app, bool decodeOnUiThread) {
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
    QObject::connect(&feed, &NavigationFeed::changed, &feed, [&] {
        sidebar->setData(feed.data());
        dashboard->setData(feed.data());
    });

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
        if (model.workspaces().size() != kWorkspaces) {
            std::fprintf(stderr, "the reload did not load %d workspaces\n", kWorkspaces);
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
    TimedApplication app(argc, argv);

    QThread serverThread;
    auto* server = new CannedServer;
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
