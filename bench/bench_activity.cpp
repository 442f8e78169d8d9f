// The activity tab's trail with 10,000 audit events, scrolled from top to bottom one wheel
// step at a time: each frame moves the trail's own scroll bar and paints the page's viewport. The
// goal is no frame over 16 ms; the fair baseline is the same pane with 100 events, whose
// median frame the long trail must not exceed by more than half. Its first whole show (the
// rows given to a new list in a shown page, laid out and painted) must stay under 100 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>

#include "ListBench.h"

#include "features/organisation/ui/ActivityEventList.h"
#include "features/settings/ui/SettingsPane.h"
#include "wire/JSONValue.h"

namespace {

using namespace varnu;

constexpr int kWidth = 1100;
constexpr int kHeight = 820;
constexpr int kWheelStep = 120;

std::vector<ActivityRow> trail(int count) {
    const char* actions[] = {"workspace.spawned", "membership.role_changed", "agent.enrolled",
                             "workspace.deleted", "agent_host.upgrade_forced"};
    // Forty people and five actions make two hundred distinct sentences, and every detail is
    // distinct (each names its own workspace): the layout measures each distinct text once,
    // so a trail that repeated itself more would flatter it.
    const char* actors[] = {"You", "Ada Lovelace", "An agent", "Varnu", "Someone"};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::vector<ActivityRow> rows;
    rows.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        AuditEvent e;
        e.id = QStringLiteral("ev_%1").arg(i);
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
        const int person = (i / 5) % 40;
        rows.push_back(ActivityRow::of(e, person < 5 ? QString::fromLatin1(actors[person])
                                                     : QStringLiteral("Member %1").arg(person)));
    }
    return rows;
}

struct Stage {
    SettingsPane pane;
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
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // The first layout of the long trail: every row placed at the pane's width, as a single
    // line each; a row is wrapped and measured exactly when it first comes into view, which
    // the first show and every scroll frame below pay for.
    double layoutMs = 0;
    {
        const std::vector<ActivityRow> rows = trail(10000);
        ActivityEventList list;
        list.setRows(rows);
        const double start = bench::threadCpuMs();
        benchmark::DoNotOptimize(list.heightForWidth(kWidth - 48));
        layoutMs = bench::threadCpuMs() - start;
    }
    // The first whole show of the long trail: the rows handed to a new list in a shown page,
    // the page's layout settled and the first frame painted.
    std::vector<double> shows;
    {
        const std::vector<ActivityRow> rows = trail(10000);
        for (int round = 0; round < 5; ++round) {
            SettingsPane pane;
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
    bench::figure("activity, 10,000 events: first layout (rows placed, measured in view)",
                  "< 100 ms", layoutMs < 100, "%.1f ms", layoutMs);
    bench::figure("activity, 10,000 events: first whole show (list, page layout, first frame)",
                  "< 100 ms", showMs < 100, "%.1f ms", showMs);
    return 0;
}
