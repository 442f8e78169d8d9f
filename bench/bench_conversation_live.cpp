// The conversation while the agent writes: a very large event (one 5 MB assistant text), read on
// a worker and against reading it on the UI thread, and the live events after it, each taken
// by the model and painted by the pane, no turn of the UI thread over 16 ms; and what one live
// event costs with 50,000 events held against the same with 500 held (the cost of the new events
// only: <= 2x). Figures are this thread's processor time, medians except the worst frames.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QThread>

#include "BenchFigure.h"

#include "features/conversation/ConversationModel.h"
#include "features/conversation/ui/ConversationList.h"
#include "features/conversation/ui/ConversationPane.h"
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

QByteArray frame(const char* type, const QJsonArray& events, bool reset = false) {
    QJsonObject body{{"events", events}};
    if (reset)
        body.insert("reset", true);
    return QJsonDocument(QJsonObject{{"type", type}, {"body", body}})
        .toJson(QJsonDocument::Compact);
}

// `count` recorded events, each round with ids of its own.
QJsonArray recorded(const QJsonArray& rec, int count, const QString& tag) {
    QJsonArray out;
    for (int i = 0; i < count; ++i) {
        QJsonObject o = rec.at(i % rec.size()).toObject();
        const QString round = QStringLiteral("-%1%2").arg(tag).arg(i / rec.size());
        o.insert("id", o.value("id").toString() + round);
        if (o.contains("tool")) {
            QJsonObject t = o.value("tool").toObject();
            t.insert("id", t.value("id").toString() + round);
            o.insert("tool", t);
        }
        if (o.contains("result")) {
            QJsonObject r = o.value("result").toObject();
            r.insert("toolUseId", r.value("toolUseId").toString() + round);
            o.insert("result", r);
        }
        out.append(o);
    }
    return out;
}

// About `bytes` of an agent's prose: paragraphs, now and then a list and a code block.
QString largeProse(qsizetype bytes) {
    QString out;
    out.reserve(bytes + 1024);
    for (int p = 0; out.size() < bytes; ++p) {
        if (p % 40 == 39) {
            out += QStringLiteral("```cpp\n");
            for (int l = 0; l < 20; ++l)
                out += QStringLiteral("    result.push_back(compute(%1, \"value %2\"));\n")
                           .arg(p)
                           .arg(l);
            out += QStringLiteral("```\n\n");
            continue;
        }
        if (p % 10 == 9) {
            for (int l = 0; l < 5; ++l)
                out += QStringLiteral("- item %1 of the list, with `code` and **bold** words\n")
                           .arg(l);
            out += u'\n';
            continue;
        }
        for (int l = 0; l < 6; ++l)
            out += QStringLiteral(
                       "Paragraph %1 explains what changed in the parser and why the tests "
                       "cover it. ")
                       .arg(p);
        out += QStringLiteral("\n\n");
    }
    return out;
}

QJsonObject assistant(const QString& id, const QString& text) {
    return QJsonObject{{"id", id}, {"role", "assistant"}, {"kind", "text"}, {"text", text}};
}

// Lets the frames read on a worker reach the model.
void settle(ConversationModel& model) {
    while (model.framesWaiting() > 0) {
        QThread::usleep(200);
        QCoreApplication::processEvents();
    }
}

struct Stage {
    ConversationModel model{SystemClock::shared()};
    ConversationPane pane{model};
    QImage canvas{1100, 800, QImage::Format_ARGB32_Premultiplied};
    Stage() {
        pane.resize(canvas.size());
        model.show();
    }
    void paint() {
        QPainter p(&canvas);
        pane.render(&p);
    }
    // One turn: the frame arrives, the pane follows the model, the frame is painted.
    double turn(const QByteArray& frame) {
        const double start = bench::threadCpuMs();
        model.ingest(frame);
        paint();
        return bench::threadCpuMs() - start;
    }
};

// What a large frame costs the UI thread: its processor time in all, and the longest of its
// turns (the ingest, then each turn of the event loop until the frame is applied and painted).
struct LargeTurn {
    double total = 0;
    double longest = 0;
};

LargeTurn largeTurn(Stage& stage, const QByteArray& frame) {
    LargeTurn out;
    const auto step = [&out](double ms) {
        out.total += ms;
        out.longest = std::max(out.longest, ms);
    };
    double start = bench::threadCpuMs();
    stage.model.ingest(frame);
    stage.paint();
    step(bench::threadCpuMs() - start);
    while (stage.model.framesWaiting() > 0) {
        QThread::usleep(200);  // waiting costs this thread nothing
        start = bench::threadCpuMs();
        QCoreApplication::processEvents();
        if (stage.model.framesWaiting() == 0)
            stage.paint();
        step(bench::threadCpuMs() - start);
    }
    return out;
}

void largeEventFigures(const QJsonArray& rec) {
    const QString prose = largeProse(5 << 20);
    const QByteArray large =
        frame("transcript_events", QJsonArray{assistant(QStringLiteral("big"), prose)});
    // The unavoidable part, for comparison: reading the frame's JSON.
    const double decode =
        bench::medianMsOf(3, [&] { (void)QJsonDocument::fromJson(large).isObject(); });
    // Before: the frame read on the UI thread, as it was (a worker that runs every job at once
    // on the caller's thread). After: read on a worker of the pool.
    const auto measure = [&](bool readHere, double& worstAfter) {
        Stage stage;
        if (readHere)
            stage.model.setWorker([](std::function<void()> job) { job(); });
        stage.model.ingest(frame("transcript_page", recorded(rec, 3000, "a"), true));
        settle(stage.model);
        stage.paint();
        const LargeTurn turn = largeTurn(stage, large);
        worstAfter = 0;
        for (int i = 0; i < 30; ++i) {
            const QJsonObject e =
                assistant(QStringLiteral("after-%1").arg(i),
                          QStringLiteral("Live reply %1 after the large one.").arg(i));
            worstAfter =
                std::max(worstAfter, stage.turn(frame("transcript_events", QJsonArray{e})));
        }
        return turn;
    };
    double worstBefore = 0;
    double worst = 0;
    const LargeTurn before = measure(true, worstBefore);
    const LargeTurn after = measure(false, worst);
    std::printf(
        "large event, UI thread: read there %.1f ms (longest turn %.1f ms), read on a worker "
        "%.1f ms (longest turn %.1f ms); its JSON alone %.1f ms; later events worst %.2f ms\n",
        before.total, before.longest, after.total, after.longest, decode, worst);
    bench::figure("conversation: one 5 MB assistant event, longest UI-thread turn", "< 16 ms",
                  after.longest < 16, "%.1f ms, %.2fx of reading it on the UI thread (%.1f ms)",
                  after.longest, after.longest / std::max(before.longest, 1e-3), before.longest);
    bench::figure("conversation: each live event after it, worst", "< 16 ms", worst < 16, "%.2f ms",
                  worst);
}

// What one live event costs, with `held` events already in the conversation.
double liveEventMs(const QJsonArray& rec, int held) {
    Stage stage;
    stage.model.ingest(frame("transcript_page", recorded(rec, held, "h"), true));
    settle(stage.model);
    stage.paint();
    const QJsonArray live = recorded(rec, 400, "live");
    int next = 0;
    return bench::medianMsOf(41, [&] {
        stage.turn(frame("transcript_events", QJsonArray{live.at(next++ % live.size())}));
    });
}

void perFrameFigure(const QJsonArray& rec) {
    const double small = liveEventMs(rec, 500);
    const double large = liveEventMs(rec, 50000);
    const double ratio = large / std::max(small, 1e-3);
    bench::figure("conversation: one live event with 50,000 held vs 500 held", "<= 2x", ratio <= 2,
                  "%.1fx (%.2f ms, %.2f ms)", ratio, large, small);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QJsonArray rec = recording();
    perFrameFigure(rec);
    largeEventFigures(rec);
    return 0;
}
