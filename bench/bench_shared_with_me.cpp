// The sidebar's "Shared with me" section with 1,000 and 10,000 conversations shared with the
// person (beside a few hundred workspaces): the first show (the shares handed to the sidebar,
// laid out and painted), one UI turn (one share accepted: a new list with one row changed,
// painted) and every frame of scrolling through them. Goals: a first show under 100 ms, a
// turn and every frame under 16 ms; ten times the shares at most twelve times the first show,
// and the same scroll frame (at most 1.5 times).
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>

#include "ListBench.h"

#include "features/shell/ui/AttentionPulse.h"
#include "features/shell/ui/Sidebar.h"
#include "features/shell/ui/SidebarListView.h"
#include "platform/ReduceMotion.h"
#include "state/AppModel.h"

namespace {

using namespace varnu;

constexpr int kSharedBenchHeight = 700;
constexpr int kSharedBenchWorkspaces = 300;
constexpr int kSharedBenchRounds = 7;

QList<SharedConversation> shares(int count) {
    QList<SharedConversation> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        SharedConversation s;
        s.id = QStringLiteral("ts-%1").arg(i);
        s.workspaceId = QStringLiteral("w-shared-%1").arg(i);
        s.title = QStringLiteral("fix the flaky test %1").arg(i);
        s.sharedBy = QStringLiteral("Person %1").arg(i % 97);
        s.pending = i % 3 == 0;
        s.openable = !s.pending;
        out << s;
    }
    return out;
}

NavigationData workspacesData() {
    NavigationData data;
    AgentHost host;
    host.id = QStringLiteral("host-1");
    host.hostname = QStringLiteral("studio.lan");
    host.status = QStringLiteral("online");
    data.hosts = AppModel::sortedHosts({host});
    for (int i = 0; i < kSharedBenchWorkspaces; ++i) {
        Workspace w;
        w.id = QStringLiteral("ws-%1").arg(i);
        w.name = QStringLiteral("project-%1").arg(i);
        w.status = WorkspaceStatus::idle;
        w.agentHostId = host.id;
        w.agentHostHostname = host.hostname;
        data.workspaces << w;
    }
    data.hasLoadedWorkspaces = true;
    return data;
}

struct SharedStage {
    QTemporaryDir dir;
    QSettings settings{dir.filePath("bench.ini"), QSettings::IniFormat};
    TabsModel tabs{settings};
    AttentionPulse pulse{ReduceMotion::current()};
    Sidebar sidebar{tabs, {}, pulse};
    QList<SharedConversation> list;
    QImage canvas{Sidebar::kFullWidth, kSharedBenchHeight, QImage::Format_ARGB32_Premultiplied};

    explicit SharedStage(int count) : list(shares(count)) {
        sidebar.resize(Sidebar::kFullWidth, kSharedBenchHeight);
        sidebar.show();
        sidebar.setData(workspacesData());
        QApplication::processEvents();
    }
    double firstShow() {
        sidebar.setShares({});
        sidebar.render(&canvas);
        QList<SharedConversation> fresh = list;
        fresh.detach();
        const double start = bench::threadCpuMs();
        sidebar.setShares(fresh);
        sidebar.render(&canvas);
        return bench::threadCpuMs() - start;
    }
    // One share accepted: the same list with one row changed, as the next poll hands it.
    double turn(int round) {
        QList<SharedConversation> next = list;
        next.detach();
        SharedConversation& s = next[next.size() / 2];
        s.pending = round % 2 == 0;
        s.openable = !s.pending;
        const double start = bench::threadCpuMs();
        sidebar.setShares(next);
        sidebar.render(&canvas);
        return bench::threadCpuMs() - start;
    }
    std::vector<double> scrollPass() {
        return bench::scrollPass(
            *sidebar.list()->verticalScrollBar(),
            [this] { sidebar.list()->viewport()->render(&canvas); }, "the shares");
    }
};

bench::ListFigures measure(int count) {
    SharedStage stage(count);
    return bench::measureList(stage, kSharedBenchRounds);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::ListFigures small = measure(1'000);
    const bench::ListFigures large = measure(10'000);
    bench::listFigures({"shared with me", "shares", "one UI turn (one accepted)", 16}, "1,000",
                       small, "10,000", large);
    return 0;
}
