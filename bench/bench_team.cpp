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
#include <cstdio>

#include "SignedInStage.h"
#include "devserver/LongListSeed.h"
#include "features/team/TeamModel.h"
#include "features/team/ui/TeamMemberList.h"
#include "features/team/ui/TeamTab.h"

namespace {

using namespace varnu;

constexpr int kTeamBenchWidth = 1100;
constexpr int kTeamBenchHeight = 700;
constexpr int kTeamBenchRounds = 5;

// One organisation of `members` people, signed in, the roster read.
struct Org {
    bench::SignedInStage stage;
    bench::TurnClock clock;

    explicit Org(int members)
        : stage(
              [members](dev::DevServer& server) {
                  dev::seedLongLists(server, {members, 0, 0});
              },
              QSize(kTeamBenchWidth, kTeamBenchHeight)) {
        // Before any tab connects: the turn starts as the model announces its change.
        clock.startOn(&team(), &TeamModel::changed);
        bench::waitFor(team().load(true));
        const AccountMembersResponse* roster = team().roster().value();
        if (!roster || int(roster->members.size()) < members) {
            std::fprintf(stderr, "the roster listed %d members\n",
                         roster ? int(roster->members.size()) : -1);
            std::abort();
        }
    }
    TeamModel& team() const { return stage.scope->team(); }
};

// A team tab made in the shown window and shown whole, timed with what it allocated.
struct Shown {
    bench::TimedShow<TeamTab> show;
    TeamTab* tab = show.view;

    explicit Shown(Org& org)
        : show(org.stage, [&org] { return new TeamTab(*org.stage.context, org.team()); }) {
        if (!list() || !list()->isVisible() || list()->height() <= 0) {
            std::fprintf(stderr, "the team tab shows no member list\n");
            std::exit(1);
        }
    }
    TeamMemberList* list() const { return tab->findChild<TeamMemberList*>(); }
    // The list scrolls itself in the tab: its own bar moves, the window is painted.
    std::vector<double> scrollPass() {
        return bench::paintedScrollPass(*list()->verticalScrollBar(), list(), tab, "the team list");
    }
};

bench::ViewFigures measure(int members) {
    Org org(members);
    std::vector<double> shows, mibs;
    bench::timedShows<Shown>(org, kTeamBenchRounds, shows, mibs);
    Shown shown(org);
    std::vector<double> turns;
    dev::DemoState& state = dev::demo(org.stage.server);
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
    return {shows, turns, shown.scrollPass(), mibs};
}

}  // namespace

int main(int argc, char** argv) {
    return bench::runViewBench(
        argc, argv, measure,
        {"team", "members", "one UI turn (a role changed, tab to painted frame)", 16},
        "memory of the tab");
}
