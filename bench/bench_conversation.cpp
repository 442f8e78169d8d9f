// The agent conversation (its Markdown is measured in bench_markdown): the first grouping of
// 50,000 events (< 100 ms), a reconnect that appends the 2,000 new events of its page to the
// 48,000 already grouped (< 50 ms; against merging and grouping them all again), and the pane
// with 5,000 events: its first paint (< 100 ms) and every frame of scrolling it end to end
// (< 16 ms). Figures are medians of this thread's processor time, except the worst scroll frame.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QThread>

#include "BenchFigure.h"

#include "features/conversation/ConversationBlocks.h"
#include "features/conversation/ConversationMerge.h"
#include "features/conversation/ConversationModel.h"
#include "features/conversation/TranscriptEvent.h"
#include "features/conversation/ui/ConversationList.h"
#include "platform/Clock.h"

namespace {

using namespace varnu;

QJsonArray recording() {
    QFile file(QStringLiteral(VARNU_SOURCE_DIR "/tools/devserver/fixtures/transcript.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no transcript fixture\n");
        std::exit(1);
    }
    return QJsonDocument::fromJson(file.readAll()).array();
}

// `count` events: the recording over and over, every round with ids of its own.
std::vector<TranscriptEvent> events(const QJsonArray& rec, int count) {
    const std::vector<TranscriptEvent> base = TranscriptEvent::list(rec);
    std::vector<TranscriptEvent> out;
    out.reserve(size_t(count));
    for (int i = 0; out.size() < size_t(count); ++i) {
        TranscriptEvent e = base[size_t(i) % base.size()];
        const int round = i / int(base.size());
        if (round > 0) {
            e.id += QStringLiteral("-r%1").arg(round);
            if (e.tool)
                e.tool.edit().id += QStringLiteral("-r%1").arg(round);
            if (e.result)
                e.result.edit().toolUseId += QStringLiteral("-r%1").arg(round);
        }
        out.push_back(std::move(e));
    }
    return out;
}

void mergeFigure(const QJsonArray& rec) {
    const std::vector<TranscriptEvent> all = events(rec, 50000);
    // A reconnect: the held 48,000 events and a reset page of the last 2,500 arriving.
    const std::vector<TranscriptEvent> prev(all.begin(), all.begin() + 48000);
    const std::vector<TranscriptEvent> page(all.begin() + 47500, all.end());
    size_t sink = 0;
    // Before: the page merged into a new list, which the pane grouped again from the start.
    const double before = bench::medianMsOf(9, [&] {
        const Conversation::ResetResult merged = Conversation::applyReset(prev, page);
        sink += Conversation::blocks(merged.events).size();
    });
    // Now: the page is found to extend the held events, which take only its new ones, and
    // the grouping kept from the frames before takes only those.
    Conversation::Grouping heldGrouping;
    heldGrouping.reserve(prev.size());
    QSet<QString> heldIds;
    for (const TranscriptEvent& e : prev) {
        heldGrouping.add(e);
        heldIds.insert(e.id);
    }
    Conversation::Grouping grouping;
    std::vector<TranscriptEvent> held;
    QSet<QString> ids;
    std::vector<TranscriptEvent> incoming;
    const double after = bench::medianMsOf(
        9,
        [&] {
            std::optional<Conversation::Extension> more =
                Conversation::extension(held, ids, incoming);
            if (!more) {
                std::fprintf(stderr, "the reconnect's page did not extend the held events\n");
                std::exit(1);
            }
            for (TranscriptEvent& e : more->added) {
                ids.insert(e.id);
                held.push_back(std::move(e));
                grouping.add(held.back());
            }
            sink += grouping.blocks().size();
        },
        [&] {
            grouping = heldGrouping;
            held = prev;
            ids = heldIds;
            ids.detach();
            incoming = page;
        });
    // The first grouping of the whole conversation, as a pane opened on it does.
    const double first = bench::medianMsOf(9, [&] {
        Conversation::Grouping whole;
        whole.reserve(all.size());
        for (const TranscriptEvent& e : all)
            whole.add(e);
        sink += whole.blocks().size();
    });
    std::printf("merge: %zu blocks; before (grouped again whole) %.1f ms, now %.1f ms\n", sink / 27,
                before, after);
    bench::figure("conversation, 50,000 events: first grouping (all grouped from none)", "< 100 ms",
                  first < 100, "%.1f ms", first);
    bench::figure("conversation reconnect: 2,000 new events appended to 48,000 grouped", "< 50 ms",
                  after < 50, "%.1f ms, %.2fx of merging and grouping all again (%.1f ms)", after,
                  after / std::max(before, 1e-3), before);
}

void paneFigures(const QJsonArray& rec) {
    // The model takes the events as the agent sends them: one reset page.
    QJsonArray json;
    for (int i = 0; i < 5000; ++i) {
        QJsonObject o = rec.at(i % rec.size()).toObject();
        o.insert("id", o.value("id").toString() + QStringLiteral("-%1").arg(i));
        json.append(o);
    }
    const QString frame = QString::fromUtf8(
        QJsonDocument(QJsonObject{{"type", "transcript_page"},
                                  {"body", QJsonObject{{"events", json}, {"reset", true}}}})
            .toJson(QJsonDocument::Compact));
    ConversationModel model(SystemClock::shared());
    model.ingest(frame);
    while (model.framesWaiting() > 0) {  // a page this large is read on a worker
        QThread::usleep(200);
        QCoreApplication::processEvents();
    }

    QImage canvas(1100, 800, QImage::Format_ARGB32_Premultiplied);
    const double first = bench::medianMsOf(7, [&] {
        ConversationList list(model);
        list.resize(canvas.size());
        QPainter p(&canvas);
        list.render(&p);
    });
    bench::figure("conversation pane first paint, 5,000 events", "< 100 ms", first < 100, "%.1f ms",
                  first);

    ConversationList list(model);
    list.resize(canvas.size());
    {
        QPainter p(&canvas);
        list.render(&p);
    }
    double worst = 0;
    int frames = 0;
    QScrollBar* bar = list.verticalScrollBar();
    for (int y = bar->maximum(); y >= 0; y -= 120) {
        const double start = bench::threadCpuMs();
        bar->setValue(y);
        QPainter p(&canvas);
        list.render(&p);
        worst = std::max(worst, bench::threadCpuMs() - start);
        ++frames;
    }
    std::printf("scroll: %d frames, %d pictures in the last\n", frames, list.laidOutCount());
    bench::figure("conversation pane scroll end to end, worst frame", "< 16 ms", worst < 16,
                  "%.1f ms", worst);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QJsonArray rec = recording();
    mergeFigure(rec);
    paneFigures(rec);
    return 0;
}
