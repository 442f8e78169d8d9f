// Quick open over 10,000 workspaces: each keystroke re-ranks every workspace and redraws the
// panel (the field, the list's rows in view, the count). The figure is the slowest
// keystroke of a typed query and its erasure, as the median of several rounds of this
// thread's processor time; the goal is a frame, 16 ms.
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <cstdio>

#include "ListBench.h"
#include "devserver/DemoState.h"
#include "devserver/DevServer.h"
#include "features/native/ui/NativeQuickOpenPanel.h"
#include "platform/Clock.h"
#include "platform/SecretStore.h"
#include "state/AppModel.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace {

using namespace varnu;

constexpr int kWorkspaces = 10'000;
constexpr int kRounds = 7;

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    dev::DevServer server;
    if (server.listen(0) == 0)
        return 1;
    Endpoints::setApiBaseForTesting(QUrl(server.baseUrl()));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const WorkspaceStatus statuses[] = {WorkspaceStatus::running, WorkspaceStatus::idle,
                                        WorkspaceStatus::awaitingInput, WorkspaceStatus::completed,
                                        WorkspaceStatus::failed};
    std::vector<Workspace>& seeded = dev::demo(server).workspaces;
    for (int i = 0; i < kWorkspaces; ++i) {
        Workspace w;
        w.id = QStringLiteral("wq-%1").arg(i);
        w.name = QStringLiteral("project-%1").arg(i % 997);
        w.projectName = QStringLiteral("service-%1").arg(i % 61);
        w.branch = QStringLiteral("feature/task-%1").arg(i);
        w.path = QStringLiteral("/home/dev/src/project-%1").arg(i);
        w.status = statuses[i % 5];
        w.agentHostId = QString::fromLatin1(dev::DemoState::kDemoHostId);
        w.agentHostHostname = QStringLiteral("studio.lan");
        w.cliAgent = i % 3 ? QStringLiteral("claude-code") : QStringLiteral("codex");
        w.e2eEnabled = i % 4 == 0;
        w.needsAttention = i % 50 == 0;
        w.lastActivity = now.addSecs(-(i % 500) * 60);
        seeded.push_back(w);
    }

    MemorySecretStore secrets;
    APIClient api(secrets, SystemClock::shared());
    bench::waitFor(api.logIn(QString::fromLatin1(dev::DemoState::kDemoEmail),
                             QString::fromLatin1(dev::DemoState::kDemoPassword)));
    AppModel model(api);
    bench::waitFor(model.reload());
    if (model.workspaces().size() < kWorkspaces) {
        std::fprintf(stderr, "the reload listed %d workspaces\n", int(model.workspaces().size()));
        return 1;
    }

    // Opening prepares the search (every workspace's texts folded once): printed beside the
    // figure, so that work moved off the keystrokes onto the opening shows.
    QImage canvas(NativeQuickOpenPanel::kSize, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> openings;
    for (int round = 0; round <= kRounds; ++round) {
        const double start = bench::threadCpuMs();
        {
            NativeQuickOpenPanel opened(model, SystemClock::shared(), {}, {});
            opened.show();
            opened.render(&canvas);
        }
        if (round > 0)
            openings.push_back(bench::threadCpuMs() - start);
    }
    std::printf("quick open, 10,000 workspaces: opening (built, shown, drawn, closed) %.2f ms\n",
                bench::median(openings));

    NativeQuickOpenPanel panel(model, SystemClock::shared(), {}, {});
    panel.show();
    QLineEdit* field = panel.searchField();
    const QString typed = QStringLiteral("project-42");
    QStringList steps;
    for (int i = 1; i <= typed.size(); ++i)
        steps << typed.left(i);
    for (int i = typed.size() - 1; i >= 0; --i)
        steps << typed.left(i);

    std::vector<double> slowest;
    double built = 0;
    for (int round = 0; round <= kRounds; ++round) {
        double worst = 0;
        for (const QString& query : steps) {
            const double start = bench::threadCpuMs();
            field->setText(query);
            panel.render(&canvas);
            worst = std::max(worst, bench::threadCpuMs() - start);
            built = std::max<double>(built, panel.builtRowCount());
        }
        if (round > 0)  // the first round warms fonts and caches
            slowest.push_back(worst);
    }
    const double ms = bench::median(slowest);
    bench::figure("quick open, 10,000 workspaces: slowest keystroke", "< 16 ms", ms < 16,
                  "%.2f ms (rows built at most: %.0f)", ms, built);
    return 0;
}
