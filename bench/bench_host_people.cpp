// A host's people against the development control plane, with 1,000 and 10,000 people mapped
// on the demo host: the app's own services and shell models read them as the app reads them,
// and a real host page shows them in a window on screen. Figures: the first show (the page
// made in the shown window with the people listed, laid out and painted), one UI turn
// (somebody suspended or restored elsewhere and the people read again: the page takes each of
// the store's changes through its own slots, the read starting and the read answered, up to
// the painted frame), the page's own memory (arenas and mapped blocks alike), and the worst
// scroll frame of the list; and how each grows from 1,000 to 10,000 people (time and memory at
// most twelve times, the scroll frame flat).
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <cstdio>

#include "SignedInStage.h"
#include "devserver/HostSimulation.h"
#include "devserver/LongListSeed.h"
#include "features/hosts/HostsModel.h"
#include "features/hosts/ui/HostDetailView.h"
#include "features/hosts/ui/HostPeopleList.h"

namespace {

using namespace varnu;

constexpr int kHostPeopleWidth = 1100;
constexpr int kHostPeopleHeight = 700;
constexpr int kHostPeopleRounds = 5;

QString demoHost() {
    return QString::fromLatin1(dev::DemoState::kDemoHostId);
}

// Turns the event loop until the store has been still for `quietMs`: what a shown page
// fetches on its own (its orphan sessions, its invitations) has landed.
void settleStore(HostsModel& hosts, int quietMs = 150) {
    QElapsedTimer still;
    still.start();
    const QMetaObject::Connection c =
        QObject::connect(&hosts, &HostsModel::changed, &hosts, [&still] { still.restart(); });
    while (still.elapsed() < quietMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QObject::disconnect(c);
}

// The demo host with `people` more people mapped, its owner signed in, the host's people,
// roots and coding agents read.
struct Host {
    bench::SignedInStage stage;
    bench::TurnClock clock;

    explicit Host(int people)
        : stage(
              [people](dev::DevServer& server) {
                  dev::LongLists sizes;
                  sizes.hostPeople = people;
                  dev::seedLongLists(server, sizes);
              },
              QSize(kHostPeopleWidth, kHostPeopleHeight)) {
        // Before any page connects: the turn starts as the store announces its change.
        clock.startOn(&hosts(), &HostsModel::changed);
        if (!hosts().host(demoHost())) {
            std::fprintf(stderr, "the demo host is not listed\n");
            std::abort();
        }
        bench::waitFor(hosts().loadUsers(demoHost(), true));
        bench::waitFor(hosts().loadRoots(demoHost(), true));
        bench::waitFor(hosts().loadCLIs(demoHost(), true));
        if (int(hosts().usersOf(demoHost()).rows.size()) < people) {
            std::fprintf(stderr, "the host listed %d people\n",
                         int(hosts().usersOf(demoHost()).rows.size()));
            std::abort();
        }
    }
    HostsModel& hosts() const { return stage.scope->hosts(); }
};

// A host page made in the shown window and shown whole, timed with what it allocated.
struct Shown {
    Host& host;
    bench::TimedShow<HostDetailView> show;
    HostDetailView* page = show.view;

    explicit Shown(Host& h)
        : host(h), show(h.stage, [&h] {
              return new HostDetailView(h.hosts(), SystemClock::shared(), demoHost());
          }) {
        if (!list() || !list()->isVisible() || list()->height() <= 0) {
            std::fprintf(stderr, "the host page shows no people list\n");
            std::exit(1);
        }
        settleStore(host.hosts());
    }
    ~Shown() { settleStore(host.hosts()); }
    // The list of the moment (a page made again may take it over or make another).
    HostPeopleList* list() const { return page->findChild<HostPeopleList*>(); }
    // Scrolls the page so that the list is in view, as a person scrolls to it to watch it.
    void scrollToList() {
        auto* pageScroll = page->findChild<QScrollArea*>(QStringLiteral("hostDetailScroll"));
        if (!pageScroll) {
            std::fprintf(stderr, "the host page has no scroll area\n");
            std::exit(1);
        }
        pageScroll->verticalScrollBar()->setValue(
            list()->mapTo(pageScroll->widget(), QPoint(0, 0)).y());
        bench::finishUiTurn(page);
        const QRect shown(list()->mapTo(&host.stage.window, QPoint(0, 0)), list()->size());
        if (!shown.intersects(host.stage.window.rect())) {
            std::fprintf(stderr, "the people list is not in view\n");
            std::exit(1);
        }
    }
    // The list scrolls itself in the page: its own bar moves, the window is painted.
    std::vector<double> scrollPass() {
        scrollToList();
        return bench::paintedScrollPass(*list()->verticalScrollBar(), list(), page,
                                        "the host's people");
    }
};

bench::ViewFigures measure(int people) {
    Host host(people);
    std::vector<double> shows, mibs;
    bench::timedShows<Shown>(host, kHostPeopleRounds, shows, mibs);
    Shown shown(host);
    // The change is watched where it shows: the people list in view.
    shown.scrollToList();
    std::vector<double> turns;
    const QString changed = QStringLiteral("au_seed_%1").arg(people / 2 + 1);
    for (int round = 0; round < kHostPeopleRounds; ++round) {
        const QString status = round % 2 ? QStringLiteral("active") : QStringLiteral("disabled");
        dev::setHostPersonStatus(host.stage.server, demoHost(), changed, status);
        host.clock.arm(shown.page, shown.page);
        // Started as the Reload link starts it: its first turn ends with the click.
        bench::waitFor(host.hosts().loadUsers(demoHost(), true),
                       [&host] { host.clock.finishPending(); });
        turns.push_back(host.clock.disarm(2, "somebody suspended or restored"));
        bool shownChanged = false;
        for (const AgentUserRow& row : shown.list()->rows())
            shownChanged = shownChanged || (row.id == changed && row.status == status);
        if (!shownChanged) {
            std::fprintf(stderr, "the page does not show the changed status\n");
            std::exit(1);
        }
    }
    return {shows, turns, shown.scrollPass(), mibs};
}

}  // namespace

int main(int argc, char** argv) {
    return bench::runViewBench(
        argc, argv, measure,
        {"host people", "people", "one UI turn (somebody suspended, page to painted frame)", 16},
        "memory of the page");
}
