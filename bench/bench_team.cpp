// The team tab's member list against the development control plane, with 1,000 and 10,000
// members: the roster is read through the client and the model as the app reads it, then
// the list is shown in a settings page. Figures: the first show (the list made, laid out and
// its first frame painted), one UI turn (a reload that changes one member's role, followed
// and painted), the list's own memory, and the worst scroll frame; and how each grows from
// 1,000 to 10,000 members (time and memory at most twelve times, the scroll frame flat).
#include <malloc.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <cstdio>
#include <memory>

#include "ListBench.h"
#include "devserver/DemoState.h"
#include "devserver/DevServer.h"
#include "devserver/LongListSeed.h"
#include "features/settings/ui/SettingsPane.h"
#include "features/team/TeamModel.h"
#include "features/team/ui/TeamMemberList.h"
#include "platform/Clock.h"
#include "platform/SecretStore.h"
#include "state/AppModel.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace {

using namespace varnu;

constexpr int kTeamBenchWidth = 1100;
constexpr int kTeamBenchHeight = 700;
constexpr int kTeamBenchRounds = 5;

std::size_t heapInUse() {
    return mallinfo2().uordblks;
}

// One organisation of `members` people read through the client, as the team tab reads it.
struct Org {
    dev::DevServer server;
    MemorySecretStore secrets;
    std::unique_ptr<APIClient> api;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<TeamModel> team;

    explicit Org(int members) {
        if (server.listen(0) == 0)
            std::abort();
        Endpoints::setApiBaseForTesting(QUrl(server.baseUrl()));
        dev::seedLongLists(server, {members, 0, 0});
        api = std::make_unique<APIClient>(secrets, SystemClock::shared());
        bench::waitFor(api->logIn(QString::fromLatin1(dev::DemoState::kDemoEmail),
                                  QString::fromLatin1(dev::DemoState::kDemoPassword)));
        model = std::make_unique<AppModel>(*api);
        bench::waitFor(model->reload());
        team = std::make_unique<TeamModel>(*api, *model, SystemClock::shared());
        bench::waitFor(team->load(true));
        const AccountMembersResponse* roster = team->roster().value();
        if (!roster || int(roster->members.size()) < members) {
            std::fprintf(stderr, "the roster listed %d members\n",
                         roster ? int(roster->members.size()) : -1);
            std::abort();
        }
    }
};

struct Shown {
    SettingsPane pane;
    TeamMemberList* list = nullptr;
    QImage canvas{kTeamBenchWidth, kTeamBenchHeight, QImage::Format_ARGB32_Premultiplied};
    double firstShowMs = 0;
    double bytes = 0;

    explicit Shown(TeamModel& team) {
        pane.resize(kTeamBenchWidth, kTeamBenchHeight);
        pane.show();
        QApplication::processEvents();
        const std::size_t before = heapInUse();
        const double start = bench::threadCpuMs();
        list = new TeamMemberList(team, {});
        pane.addWidget(list);
        bench::settleHeight(*list);
        pane.viewport()->render(&canvas);
        firstShowMs = bench::threadCpuMs() - start;
        bytes = double(heapInUse()) - double(before);
    }
    // The list scrolls itself in the page: its own bar moves, the page's viewport is painted.
    std::vector<double> scrollPass() {
        return bench::scrollPass(
            *list->verticalScrollBar(), [this] { pane.viewport()->render(&canvas); },
            "the team list");
    }
};

struct TeamFigures {
    bench::ListFigures list;
    double mib = 0;
};

TeamFigures measure(int members) {
    Org org(members);
    std::vector<double> shows, mibs;
    for (int round = 0; round < kTeamBenchRounds; ++round) {
        Shown shown(*org.team);
        shows.push_back(shown.firstShowMs);
        mibs.push_back(shown.bytes / (1024.0 * 1024.0));
    }
    Shown shown(*org.team);
    // One UI turn: the roster read again with one member's role changed; the list follows the
    // model's change and the frame is painted.
    std::vector<double> turns;
    dev::DemoState& state = dev::demo(org.server);
    for (int round = 0; round < kTeamBenchRounds; ++round) {
        for (dev::DemoMembership& m : state.memberships) {
            if (m.userId == QStringLiteral("u_seed_%1").arg(members / 2)) {
                m.role = round % 2 ? QStringLiteral("member") : QStringLiteral("admin");
                break;
            }
        }
        double start = 0;
        const QMetaObject::Connection c = QObject::connect(
            org.team.get(), &TeamModel::changed, org.team.get(),
            [&start] { start = bench::threadCpuMs(); }, Qt::DirectConnection);
        bench::waitFor(org.team->load(true));
        QObject::disconnect(c);
        shown.list->follow();
        shown.pane.viewport()->render(&shown.canvas);
        turns.push_back(bench::threadCpuMs() - start);
    }
    TeamFigures f;
    f.list.show = bench::median(shows);
    f.list.turn = bench::median(turns);
    f.list.frames = shown.scrollPass();
    f.mib = bench::median(mibs);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const TeamFigures small = measure(1'000);
    const TeamFigures large = measure(10'000);
    bench::listFigures({"team", "members", "one UI turn (a role changed)", 16}, "1,000", small.list,
                       "10,000", large.list);
    for (const auto& [name, f] : {std::pair{"1,000", small}, std::pair{"10,000", large}})
        bench::figure((std::string("team, ") + name + " members: memory of the list").c_str(),
                      "< +16 MiB", f.mib < 16, "+%.2f MiB", f.mib);
    const double memRatio = large.mib / std::max(1e-3, small.mib);
    bench::figure("team list memory: 10,000 vs 1,000 members", "<= 12x", memRatio <= 12,
                  "%.2fx (%.2f vs %.2f MiB)", memRatio, large.mib, small.mib);
    return 0;
}
