// The worktree diff and the file browser: parsing a 256 KB diff and laying out and painting
// its panel (< 50 ms), and listing a 10,000-entry folder: taking the answer, filtering and
// sorting it for display (< 100 ms). Figures are medians of this thread's processor time.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <functional>

#include "BenchFigure.h"

#include "features/diff/DiffEntry.h"
#include "features/diff/DiffParser.h"
#include "features/diff/ui/DiffListView.h"
#include "features/files/FilesModel.h"
#include "platform/Clock.h"

namespace {

using namespace varnu;

void stepFigure(const char* name, const char* goal, double limit,
                const std::function<void()>& step) {
    const double ms = bench::medianMsOf(15, step);
    bench::figure(name, goal, ms < limit, "%.1f ms", ms);
}

// About 256 KB of git output: 60 files, each a few hunks of code-like lines.
QString bigDiff() {
    QString out;
    int file = 0;
    while (out.size() < 256 * 1024) {
        const QString path = QStringLiteral("src/module%1/file_%2.cpp").arg(file % 7).arg(file);
        out += QStringLiteral("diff --git a/") + path + QStringLiteral(" b/") + path +
               QStringLiteral("\nindex 1111111..2222222 100644\n");
        out += QStringLiteral("--- a/") + path + QStringLiteral("\n+++ b/") + path + u'\n';
        for (int h = 0; h < 8; ++h) {
            out +=
                QStringLiteral("@@ -%1,12 +%1,12 @@ void function_%2()\n").arg(h * 40 + 1).arg(h);
            for (int l = 0; l < 6; ++l)
                out +=
                    QStringLiteral("     auto value_%1 = compute(%1, \"context line\");\n").arg(l);
            for (int l = 0; l < 6; ++l)
                out += QStringLiteral("-    old_call(%1, argument_%1);\n").arg(l);
            for (int l = 0; l < 6; ++l)
                out += QStringLiteral("+    new_call(%1, argument_%1, extra);\n").arg(l);
        }
        ++file;
    }
    return out;
}

// Answers with a copy of the folder every time: a coroutine lambda naming its captured
// folder in co_return could move from it and list nothing after the first time.
QCoro::Task<FSBrowseResponse> answer(const FSBrowseResponse* folder) {
    co_return *folder;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const QString diff = bigDiff();
    DiffListView view;
    view.resize(460, 900);
    QImage canvas(460, 900, QImage::Format_ARGB32_Premultiplied);
    stepFigure("256 KB diff: parse, merge, lay out and paint the panel", "< 50 ms", 50, [&] {
        const DiffParseResult parsed = DiffParser::parse(diff);
        const std::vector<DiffEntry> entries = DiffEntry::merge({}, parsed.chunks);
        QSet<QString> open;
        for (const DiffEntry& e : entries)
            open.insert(e.path);
        view.setContent(entries, open, true, parsed.orphanLines);
        view.viewport()->render(&canvas);
    });

    FSBrowseResponse folder;
    folder.path = QStringLiteral("/srv/big");
    for (int i = 0; i < 10'000; ++i) {
        FSEntry e;
        e.name = QStringLiteral("entry-%1.%2").arg(i * 7919 % 10'000).arg(i % 3 ? "txt" : "rs");
        e.isDir = i % 10 == 0;
        e.size = i * 13;
        e.mtime = QDateTime::currentDateTimeUtc().addSecs(-i);
        folder.entries.push_back(e);
    }
    // The give-up timers are parked on the real clock and never fire within the bench.
    Clock& clock = SystemClock::shared();
    FilesModel::List list = [&folder](FilesRoute, QString, QString) { return answer(&folder); };
    FilesModel::Read read = [](QString, QString) -> QCoro::Task<FSFileResponse> {
        co_return FSFileResponse{};
    };
    const FilesModel::Context context{"h", "host", "/srv/big", FilesIdentity::unmapped()};
    FilesModel model(list, read, clock, context);
    // The model lists nothing until it is started on its folder.
    model.start(context);
    stepFigure("10,000-entry folder: list, filter and sort for display", "< 100 ms", 100, [&] {
        model.refresh();
        // The listing lands through the event loop, as it does in the app.
        for (int i = 0; i < 1000 && model.phase() != FilesModel::Phase::loaded; ++i)
            QCoreApplication::processEvents();
        const std::vector<FSEntry> shown = model.visibleEntries();
        if (shown.size() != 10'000) {
            std::fprintf(stderr, "listed %zu entries, not 10,000\n", shown.size());
            std::abort();
        }
    });
    return 0;
}
