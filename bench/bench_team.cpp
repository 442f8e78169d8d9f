// The team tab against the development control plane, with 1,000 and 10,000 members: the
// app's own services and shell models read the roster as the app reads it, and a real team
// tab shows it in a window on screen. Figures: the first show (the tab made in the shown
// window, polished, laid out and painted), one UI turn (another admin changed one member's
// role and the roster is read again: the tab takes both of the model's changes, the roster
// being read and the roster read, each through its own slots up to the painted frame), the
// tab's own memory (what the allocator handed out, arenas and mapped blocks alike), and the
// worst scroll frame; and how each grows from 1,000 to 10,000 members (time and memory at
// most twelve times, the scroll frame flat).
#include <QApplication>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstdio>
#include <memory>

#include "HeapInUse.h"
#include "ListBench.h"
#include "ViewTurns.h"
#include "app/AppServices.h"
#include "app/ShellScope.h"
#include "devserver/DemoState.h"
#include "devserver/DevServer.h"
#include "devserver/LongListSeed.h"
#include "features/settings/ui/SettingsPaneContext.h"
#include "features/team/TeamModel.h"
#include "features/team/ui/TeamMemberList.h"
#include "features/team/ui/TeamTab.h"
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

// One organisation of `members` people, signed in as the app is after an earlier start: the
// app's services booted on the stored session, the shell's models made, the roster read.
struct Org {
    dev::DevServer server;
    QTemporaryDir dir;
    MemorySecretStore secrets;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<ShellScope> scope;
    std::unique_ptr<SettingsPaneContext> context;
    bench::TurnClock clock;
    // The window the tab is shown in, up before anything is timed.
    QWidget window;
    QVBoxLayout* column = new QVBoxLayout(&window);

    explicit Org(int members) {
        if (server.listen(0) == 0)
            std::abort();
        Endpoints::setApiBaseForTesting(QUrl(server.baseUrl()));
        dev::seedLongLists(server, {members, 0, 0});
        {
            APIClient first(secrets, SystemClock::shared());
            bench::waitFor(first.logIn(QString::fromLatin1(dev::DemoState::kDemoEmail),
                                       QString::fromLatin1(dev::DemoState::kDemoPassword)));
        }
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("d.ini")),
                                               QSettings::IniFormat);
        services = std::make_unique<AppServices>(
            AppServices::System{*settings, SystemClock::shared(), secrets});
        bench::waitFor(services->model().boot());
        scope = services->makeShellScope();
        context = std::make_unique<SettingsPaneContext>(SettingsPaneContext{
            services->context(), scope->settings(), scope->settingsSelection(), {}});
        // Before any tab connects: the turn starts as the model announces its change.
        clock.startOn(&team(), &TeamModel::changed);
        bench::waitFor(team().load(true));
        const AccountMembersResponse* roster = team().roster().value();
        if (!roster || int(roster->members.size()) < members) {
            std::fprintf(stderr, "the roster listed %d members\n",
                         roster ? int(roster->members.size()) : -1);
            std::abort();
        }
        column->setContentsMargins(0, 0, 0, 0);
        window.resize(kTeamBenchWidth, kTeamBenchHeight);
        window.show();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    TeamModel& team() const { return scope->team(); }
};

// A team tab made in the shown window and shown whole, timed with what it allocated.
struct Shown {
    Org& org;
    TeamTab* tab = nullptr;
    double firstShowMs = 0;
    double bytes = 0;

    explicit Shown(Org& o) : org(o) {
        const std::size_t before = bench::heapInUse();
        const double start = bench::threadCpuMs();
        tab = new TeamTab(*org.context, org.team());
        org.column->addWidget(tab);
        bench::finishUiTurn(tab);
        firstShowMs = bench::threadCpuMs() - start;
        bytes = double(bench::heapInUse()) - double(before);
        if (!list() || !list()->isVisible() || list()->height() <= 0) {
            std::fprintf(stderr, "the team tab shows no member list\n");
            std::exit(1);
        }
    }
    ~Shown() {
        delete tab;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TeamMemberList* list() const { return tab->findChild<TeamMemberList*>(); }
    // The list scrolls itself in the tab: its own bar moves, the window is painted.
    std::vector<double> scrollPass() {
        return bench::paintedScrollPass(*list()->verticalScrollBar(), list(), tab, "the team list");
    }
};

struct TeamFigures {
    bench::ListFigures list;
    double mib = 0;
};

TeamFigures measure(int members) {
    Org org(members);
    std::vector<double> shows, mibs;
    // One untimed show for the fonts and caches.
    { Shown warm(org); }
    for (int round = 0; round < kTeamBenchRounds; ++round) {
        Shown shown(org);
        shows.push_back(shown.firstShowMs);
        mibs.push_back(shown.bytes / (1024.0 * 1024.0));
    }
    Shown shown(org);
    std::vector<double> turns;
    dev::DemoState& state = dev::demo(org.server);
    const QString changed = QStringLiteral("u_seed_%1").arg(members / 2);
    for (int round = 0; round < kTeamBenchRounds; ++round) {
        for (dev::DemoMembership& m : state.memberships) {
            if (m.userId == changed) {
                m.role = round % 2 ? QStringLiteral("member") : QStringLiteral("admin");
                break;
            }
        }
        org.clock.arm(shown.tab, shown.list());
        // Started as the Refresh button starts it: its first turn ends with the press.
        bench::waitFor(org.team().load(true), [&org] { org.clock.finishPending(); });
        turns.push_back(org.clock.disarm(2, "a role changed"));
        const int row = shown.list()->indexOf(changed);
        if (row < 0 || shown.list()->members()[std::size_t(row)].role !=
                           (round % 2 ? QStringLiteral("member") : QStringLiteral("admin"))) {
            std::fprintf(stderr, "the tab does not show the changed role\n");
            std::exit(1);
        }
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
    bench::TurnApplication app(argc, argv);
    const TeamFigures small = measure(1'000);
    const TeamFigures large = measure(10'000);
    bench::listFigures(
        {"team", "members", "one UI turn (a role changed, tab to painted frame)", 16}, "1,000",
        small.list, "10,000", large.list);
    for (const auto& [name, f] : {std::pair{"1,000", small}, std::pair{"10,000", large}})
        bench::figure((std::string("team, ") + name + " members: memory of the tab").c_str(),
                      "< +16 MiB", f.mib < 16, "+%.2f MiB", f.mib);
    const double memRatio = large.mib / std::max(1e-3, small.mib);
    bench::figure("team tab memory: 10,000 vs 1,000 members", "<= 12x", memRatio <= 12,
                  "%.2fx (%.2f vs %.2f MiB)", memRatio, large.mib, small.mib);
    return 0;
}
