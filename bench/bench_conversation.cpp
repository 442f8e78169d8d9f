// The agent conversation: the Markdown parsers against md4c on the recorded session's prose
// (within 2x), 50,000 events merged and grouped (< 50 ms), and the pane with 5,000 events:
// its first paint (< 100 ms) and every frame of scrolling it end to end (< 16 ms).
// Figures are medians of this thread's processor time, except the worst scroll frame.
#include <md4c.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QScrollBar>

#include "BenchFigure.h"

#include "design/MarkdownInline.h"
#include "features/conversation/ConversationBlocks.h"
#include "features/conversation/ConversationMerge.h"
#include "features/conversation/ConversationModel.h"
#include "features/conversation/MarkdownLite.h"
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
                e.tool->id += QStringLiteral("-r%1").arg(round);
            if (e.result)
                e.result->toolUseId += QStringLiteral("-r%1").arg(round);
        }
        out.push_back(std::move(e));
    }
    return out;
}

int md4cEnter(MD_BLOCKTYPE, void*, void*) {
    return 0;
}
int md4cLeave(MD_BLOCKTYPE, void*, void*) {
    return 0;
}
int md4cSpanEnter(MD_SPANTYPE, void*, void*) {
    return 0;
}
int md4cSpanLeave(MD_SPANTYPE, void*, void*) {
    return 0;
}
int md4cText(MD_TEXTTYPE, const MD_CHAR*, MD_SIZE size, void* sum) {
    *static_cast<size_t*>(sum) += size;
    return 0;
}

void markdownFigure(const QJsonArray& rec) {
    QStringList texts;
    for (const TranscriptEvent& e : TranscriptEvent::list(rec)) {
        if (e.role == u"assistant" && e.text && !e.kind.size())
            texts << *e.text;
    }
    const QString prose = texts.join(QStringLiteral("\n\n"));
    const QByteArray utf8 = prose.toUtf8();
    size_t sink = 0;
    const double ours = bench::medianMsOf(15, [&] {
        for (const MarkdownLite::Block& b : MarkdownLite::blocks(prose)) {
            sink += size_t(MarkdownInline::parse(b.text).size());
            for (const QString& item : b.items)
                sink += size_t(MarkdownInline::parse(item).size());
            for (const QString& cell : b.head)
                sink += size_t(MarkdownInline::parse(cell).size());
            for (const QStringList& row : b.rows)
                for (const QString& cell : row)
                    sink += size_t(MarkdownInline::parse(cell).size());
        }
    });
    MD_PARSER parser{};
    parser.flags = MD_DIALECT_GITHUB;
    parser.enter_block = md4cEnter;
    parser.leave_block = md4cLeave;
    parser.enter_span = md4cSpanEnter;
    parser.leave_span = md4cSpanLeave;
    parser.text = md4cText;
    const double md4c = bench::medianMsOf(
        15, [&] { md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, &sink); });
    const double ratio = ours / md4c;
    std::printf("markdown: %lld KB of prose, ours %.2f ms, md4c %.2f ms (sink %zu)\n",
                static_cast<long long>(utf8.size() / 1024), ours, md4c, sink);
    bench::figure("conversation Markdown vs md4c", "within 2x", ratio <= 2.0, "%.2fx", ratio);
}

void mergeFigure(const QJsonArray& rec) {
    const std::vector<TranscriptEvent> all = events(rec, 50000);
    // A reconnect: the held 48,000 events and a reset page of the last 2,500 arriving.
    const std::vector<TranscriptEvent> prev(all.begin(), all.begin() + 48000);
    const std::vector<TranscriptEvent> page(all.begin() + 47500, all.end());
    size_t sink = 0;
    const double ms = bench::medianMsOf(9, [&] {
        const Conversation::ResetResult merged = Conversation::applyReset(prev, page);
        sink += Conversation::blocks(merged.events).size();
    });
    std::printf("merge: %zu blocks\n", sink / 9);
    bench::figure("conversation 50,000 events merged and grouped", "< 50 ms", ms < 50, "%.1f ms",
                  ms);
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
    markdownFigure(rec);
    mergeFigure(rec);
    paneFigures(rec);
    return 0;
}
