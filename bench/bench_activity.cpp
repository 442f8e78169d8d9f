// The activity tab's trail with 10,000 audit events, scrolled from top to bottom one wheel
// step at a time: each frame moves the trail's own scroll bar and paints the page's viewport. The
// goal is no frame over 16 ms; the fair baseline is the same pane with 100 events, whose
// median frame the long trail must not exceed by more than half. Its first whole show (the
// rows given to a new list in a shown page, laid out and painted) must stay under 100 ms.
// And the organisation activity's first whole show, against the development control plane
// with the app's own services: the tab built in a shown window, then the first page of the
// trail (200 events) read, put into sentences, grouped by day and painted; the network's wait
// is not counted, every UI turn between is. Five samples, min/median/max; under 100 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>

#include "ListBench.h"
#include "SignedInStage.h"

#include "design/ui/BillingPane.h"
#include "devserver/TeamArea.h"
#include "features/hosts/HostsModel.h"
#include "features/organisation/ActivityModel.h"
#include "features/organisation/ui/ActivityEventList.h"
#include "features/organisation/ui/ActivityTab.h"
#include "wire/JSONValue.h"

namespace {

using namespace varnu;

constexpr int kWidth = 1100;
constexpr int kHeight = 820;
constexpr int kWheelStep = 120;
// The settings pane's column: the trail alone in a page as wide as the activity tab's.
constexpr qreal kActivityPageWidth = 560;

// `count` audit events, newest first, as the control plane lists them.
std::vector<AuditEvent> auditEvents(int count) {
    const char* actions[] = {"workspace.spawned", "membership.role_changed", "agent.enrolled",
                             "workspace.deleted", "agent_host.upgrade_forced"};
    // Forty people and five actions make two hundred distinct sentences, and every detail is
    // distinct (each names its own workspace): the layout measures each distinct text once,
    // so a trail that repeated itself more would flatter it.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::vector<AuditEvent> events;
    events.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        AuditEvent e;
        e.id = QStringLiteral("ev_%1").arg(i);
        e.actorType = QStringLiteral("user");
        e.actorId =
            i % 2 ? QStringLiteral("u_ada") : QString::fromLatin1(dev::DemoState::kDemoUserId);
        e.action = QString::fromLatin1(actions[i % 5]);
        e.resourceType = QStringLiteral("workspace");
        e.resourceId = QStringLiteral("w_%1").arg(i);
        e.occurredAt = now.addSecs(-37LL * i);
        if (i % 3)
            e.metadata = JSONValue::object(
                {{"name", JSONValue::string(QStringLiteral("project-%1").arg(i))},
                 {"hostname", JSONValue::string(QStringLiteral("build-%1.lan").arg(i % 13))},
                 // Every seventh detail is long enough to wrap.
                 {"path", JSONValue::string(i % 7 ? QStringLiteral("/home/dev/src")
                                                  : QStringLiteral("/home/dev/src/a/rather/deep/"
                                                                   "folder/of/a/monorepo/with/"
                                                                   "many/levels/below/it"))}});
        events.push_back(e);
    }
    return events;
}

std::vector<ActivityRow> trail(int count) {
    const char* actors[] = {"You", "Ada Lovelace", "An agent", "Varnu", "Someone"};
    std::vector<ActivityRow> rows;
    rows.reserve(std::size_t(count));
    int i = 0;
    for (const AuditEvent& e : auditEvents(count)) {
        const int person = (i++ / 5) % 40;
        rows.push_back(ActivityRow::of(e, person < 5 ? QString::fromLatin1(actors[person])
                                                     : QStringLiteral("Member %1").arg(person)));
    }
    return rows;
}

// The organisation with a long trail, its owner signed in.
struct Organisation {
    bench::SignedInStage stage{
        [](dev::DevServer& server) {
            dev::teamArea(server).audit[QString::fromLatin1(dev::DemoState::kDemoAccountId)] =
                auditEvents(10000);
        },
        QSize(kWidth, kHeight)};

    // One first whole show on a model of its own, as a new shell has: the tab built and shown,
    // then every UI turn of the model's changes until the first page is on screen and the
    // model has been still for a while. Processor time of the UI thread, network waits left out.
    double firstShow() {
        AppContext& app = stage.services->context();
        auto agents = std::make_unique<HostsModel>(app.clock);
        agents->attach(app.model, HostsCalls::live(app.api));
        ActivityModel model(ActivityCalls::live(app.api), std::move(agents), app.model, app.clock);
        bench::TurnClock clock;
        clock.startOn(&model, &ActivityModel::changed);
        clock.startOn(&model, &ActivityModel::auditChanged);
        const double start = bench::threadCpuMs();
        auto* tab = new ActivityTab(*stage.context, model);
        stage.column->addWidget(tab);
        bench::finishUiTurn(tab);
        const double built = bench::threadCpuMs() - start;
        clock.arm(tab, tab->eventList());
        QElapsedTimer still;
        still.start();
        QObject::connect(&model, &ActivityModel::changed, tab, [&still] { still.restart(); });
        QElapsedTimer limit;
        limit.start();
        while ((!model.audit().isLoaded() || still.elapsed() < 150) && limit.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const double turns = clock.disarm(1, "the activity's first page");
        const int turnCount = clock.turns();
        std::printf("activity tab first show: built and shown %.1f ms, then %d turns %.1f ms\n",
                    built, turnCount, turns);
        if (model.readableEvents().size() < std::size_t(ActivityModel::kPageSize) / 2 ||
            !tab->eventList()->isVisible() || tab->eventList()->height() <= 0) {
            std::fprintf(stderr, "the activity tab shows %zu events\n",
                         model.readableEvents().size());
            std::exit(1);
        }
        delete tab;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return built + turns;
    }
};

struct Stage {
    BillingPane pane{kActivityPageWidth};
    ActivityEventList* list = new ActivityEventList;
    QImage canvas{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};

    explicit Stage(int count) {
        pane.addWidget(list);
        pane.resize(kWidth, kHeight);
        pane.show();
        list->setRows(trail(count));
        // Scroll only once the whole trail can be scrolled through.
        bench::settleHeight(*list);
        pane.viewport()->render(&canvas);
    }
    // The trail scrolls itself in the page: its own bar moves, the page's viewport is painted.
    QScrollBar& bar() { return *list->verticalScrollBar(); }
    void paint() { pane.viewport()->render(&canvas); }
    // One frame: a wheel step and the viewport painted.
    void frame() {
        QScrollBar& b = bar();
        b.setValue(b.value() + kWheelStep >= b.maximum() ? 0 : b.value() + kWheelStep);
        paint();
    }
    std::vector<double> pass(int maxFrames) {
        return bench::scrollPass(
            bar(), [this] { paint(); }, "the trail", kWheelStep, maxFrames);
    }
};

void BM_ActivityScroll(benchmark::State& state) {
    Stage stage(int(state.range(0)));
    for (auto _ : state)
        stage.frame();
    state.SetLabel("one wheel step and the viewport painted");
}
BENCHMARK(BM_ActivityScroll)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::TurnApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // The organisation activity's first whole show: one untimed for the fonts and caches.
    std::vector<double> tabShows;
    {
        Organisation organisation;
        organisation.firstShow();
        for (int round = 0; round < 5; ++round)
            tabShows.push_back(organisation.firstShow());
    }
    // The first whole show of the long trail: the rows handed to a new list in a shown page,
    // the page's layout settled and the first frame painted.
    std::vector<double> shows;
    {
        const std::vector<ActivityRow> rows = trail(10000);
        for (int round = 0; round < 5; ++round) {
            BillingPane pane{kActivityPageWidth};
            pane.resize(kWidth, kHeight);
            pane.show();
            QApplication::processEvents();
            QImage canvas(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
            std::vector<ActivityRow> copy = rows;
            const double start = bench::threadCpuMs();
            auto* list = new ActivityEventList;
            list->setRows(std::move(copy));
            pane.addWidget(list);
            bench::settleHeight(*list);
            pane.viewport()->render(&canvas);
            shows.push_back(bench::threadCpuMs() - start);
        }
    }
    const double showMs = bench::median(shows);
    Stage shortTrail(100);
    Stage longTrail(10000);
    const std::vector<double> base = shortTrail.pass(400);
    const std::vector<double> frames = longTrail.pass(4000);
    // A trail that did not scroll would time one still frame.
    if (base.size() < 10 || frames.size() < 1000) {
        std::fprintf(stderr, "the trails did not scroll (%zu and %zu frames)\n", base.size(),
                     frames.size());
        return 1;
    }
    const double worst = *std::max_element(frames.begin(), frames.end());
    const double ratio = bench::median(frames) / std::max(1e-6, bench::median(base));
    bench::figure("activity, 10,000 events: worst scroll frame", "< 16 ms", worst < 16,
                  "%.2f ms over %zu frames", worst, frames.size());
    bench::figure("activity scroll frame: 10,000 vs 100 events (median)", "< 1.5x", ratio < 1.5,
                  "%.2fx (%.2f vs %.2f ms)", ratio, bench::median(frames), bench::median(base));
    const double tabShow = bench::median(tabShows);
    const double tabWorst = *std::max_element(tabShows.begin(), tabShows.end());
    bench::figure(
        "activity tab: first whole show (tab built, first page of 200 events grouped, painted)",
        "< 100 ms", tabShow < 100, "%.1f ms median (min %.1f, max %.1f, %zu samples)", tabShow,
        *std::min_element(tabShows.begin(), tabShows.end()), tabWorst, tabShows.size());
    bench::figure("activity, 10,000 events: first whole show (list, page layout, first frame)",
                  "< 100 ms", showMs < 100, "%.1f ms", showMs);
    return 0;
}
