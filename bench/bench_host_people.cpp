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
#include "devserver/HostSimulation.h"
#include "devserver/LongListSeed.h"
#include "features/hosts/HostsModel.h"
#include "features/hosts/ui/HostDetailView.h"
#include "features/hosts/ui/HostPeopleList.h"
#include "platform/Clock.h"
#include "platform/SecretStore.h"
#include "state/AppModel.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"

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

// The demo host with `people` more people mapped, its owner signed in as the app is after an
// earlier start: the services booted on the stored session, the shell's models made, the
// host's people, roots and coding agents read.
struct Host {
    dev::DevServer server;
    QTemporaryDir dir;
    MemorySecretStore secrets;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<ShellScope> scope;
    bench::TurnClock clock;
    QWidget window;
    QVBoxLayout* column = new QVBoxLayout(&window);

    explicit Host(int people) {
        if (server.listen(0) == 0)
            std::abort();
        Endpoints::setApiBaseForTesting(QUrl(server.baseUrl()));
        dev::LongLists sizes;
        sizes.hostPeople = people;
        dev::seedLongLists(server, sizes);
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
        column->setContentsMargins(0, 0, 0, 0);
        window.resize(kHostPeopleWidth, kHostPeopleHeight);
        window.show();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    HostsModel& hosts() const { return scope->hosts(); }
};

// A host page made in the shown window and shown whole, timed with what it allocated.
struct Shown {
    Host& host;
    HostDetailView* page = nullptr;
    double firstShowMs = 0;
    double bytes = 0;

    explicit Shown(Host& h) : host(h) {
        const std::size_t before = bench::heapInUse();
        const double start = bench::threadCpuMs();
        page = new HostDetailView(host.hosts(), SystemClock::shared(), demoHost());
        host.column->addWidget(page);
        bench::finishUiTurn(page);
        firstShowMs = bench::threadCpuMs() - start;
        bytes = double(bench::heapInUse()) - double(before);
        if (!list() || !list()->isVisible() || list()->height() <= 0) {
            std::fprintf(stderr, "the host page shows no people list\n");
            std::exit(1);
        }
        settleStore(host.hosts());
    }
    ~Shown() {
        delete page;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settleStore(host.hosts());
    }
    // The page is made again on each change: the list of the moment.
    HostPeopleList* list() const { return page->findChild<HostPeopleList*>(); }
    // The list scrolls itself in the page: its own bar moves, the window is painted. The page
    // is scrolled first so that the list is in view, as a person scrolls to it.
    std::vector<double> scrollPass() {
        auto* pageScroll = page->findChild<QScrollArea*>(QStringLiteral("hostDetailScroll"));
        if (!pageScroll) {
            std::fprintf(stderr, "the host page has no scroll area\n");
            std::exit(1);
        }
        pageScroll->verticalScrollBar()->setValue(
            list()->mapTo(pageScroll->widget(), QPoint(0, 0)).y());
        bench::finishUiTurn(page);
        const QRect shown(list()->mapTo(&host.window, QPoint(0, 0)), list()->size());
        if (!shown.intersects(host.window.rect())) {
            std::fprintf(stderr, "the people list is not in view\n");
            std::exit(1);
        }
        return bench::paintedScrollPass(*list()->verticalScrollBar(), list(), page,
                                        "the host's people");
    }
};

struct HostPeopleFigures {
    bench::ListFigures list;
    double mib = 0;
};

HostPeopleFigures measure(int people) {
    Host host(people);
    std::vector<double> shows, mibs;
    // One untimed show for the fonts and caches.
    { Shown warm(host); }
    for (int round = 0; round < kHostPeopleRounds; ++round) {
        Shown shown(host);
        shows.push_back(shown.firstShowMs);
        mibs.push_back(shown.bytes / (1024.0 * 1024.0));
    }
    Shown shown(host);
    std::vector<double> turns;
    const QString changed = QStringLiteral("au_seed_%1").arg(people / 2 + 1);
    for (int round = 0; round < kHostPeopleRounds; ++round) {
        const QString status = round % 2 ? QStringLiteral("active") : QStringLiteral("disabled");
        dev::setHostPersonStatus(host.server, demoHost(), changed, status);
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
    HostPeopleFigures f;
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
    const HostPeopleFigures small = measure(1'000);
    const HostPeopleFigures large = measure(10'000);
    bench::listFigures(
        {"host people", "people", "one UI turn (somebody suspended, page to painted frame)", 16},
        "1,000", small.list, "10,000", large.list);
    for (const auto& [name, f] : {std::pair{"1,000", small}, std::pair{"10,000", large}})
        bench::figure((std::string("host people, ") + name + " people: memory of the page").c_str(),
                      "< +16 MiB", f.mib < 16, "+%.2f MiB", f.mib);
    const double memRatio = large.mib / std::max(1e-3, small.mib);
    bench::figure("host people page memory: 10,000 vs 1,000 people", "<= 12x", memRatio <= 12,
                  "%.2fx (%.2f vs %.2f MiB)", memRatio, large.mib, small.mib);
    return 0;
}
