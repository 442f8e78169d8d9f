// A 5 MB text file previewed in the file browser: the host sends its first 512 KiB, which the
// preview opens (text set, laid out and painted once) and scrolls end to end a page at a time,
// each step painted. Goal: no step over 16 ms. Then the worst line a host can send: 512 KiB of
// nothing but combining marks on one line, painted until it is all laid out, against a line of
// as many letters. Goal: no paint over 50 ms. Times are this thread's processor time.
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <algorithm>
#include <vector>

#include "BenchFigure.h"
#include "features/files/ui/FilesTextArea.h"
#include "features/files/ui/FilesTextView.h"

namespace {

using namespace varnu;

// Source-like lines of varied length, as much of them as `bytes`.
QString sourceText(qsizetype bytes) {
    QString out;
    out.reserve(bytes + 200);
    for (int line = 0; out.size() < bytes; ++line)
        out += QStringLiteral("    let value_%1 = compute(%1, \"%2\"); // step %3\n")
                   .arg(line)
                   .arg(QString(line % 40, u'x'))
                   .arg(line * 7);
    out.truncate(bytes);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // What the browser shows of a 5 MB file: its first 512 KiB.
    const QString shown = sourceText(512 * 1024);
    const QSize size(720, 800);
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);

    std::vector<double> opens;
    double worstScroll = 0;
    std::vector<double> scrolls;
    for (int round = 0; round < 5; ++round) {
        FilesTextView view;
        view.resize(size);
        view.show();
        QCoreApplication::processEvents();
        const double start = bench::threadCpuMs();
        view.setText(shown);
        QCoreApplication::processEvents();
        view.render(&canvas);
        opens.push_back(bench::threadCpuMs() - start);

        QScrollBar* bar = view.editor()->verticalScrollBar();
        while (bar->value() < bar->maximum()) {
            const double t = bench::threadCpuMs();
            bar->setValue(bar->value() + bar->pageStep());
            QCoreApplication::processEvents();
            view.render(&canvas);
            const double step = bench::threadCpuMs() - t;
            scrolls.push_back(step);
            worstScroll = std::max(worstScroll, step);
        }
    }
    const double open = bench::median(opens);
    bench::figure("5 MB file preview (first 512 KiB): open, laid out and painted", "< 16 ms",
                  open < 16, "%.1f ms", open);
    std::sort(scrolls.begin(), scrolls.end());
    const double p99 = scrolls.empty() ? 0.0 : scrolls[scrolls.size() * 99 / 100];
    bench::figure("5 MB file preview: slowest page scroll, painted", "< 16 ms", worstScroll < 16,
                  "%.2f ms (99th percentile %.2f ms, %zu steps)", worstScroll, p99, scrolls.size());

    // Marks take no width: every paint reaches no further right, and a paint that laid out
    // until the view was filled would lay out the whole line.
    struct Worst {
        double slowest = 0;
        int paints = 0;
    };
    auto paintUntilLaidOut = [&](const QString& line) {
        Worst worst;
        FilesTextView view;
        view.resize(size);
        view.show();
        QCoreApplication::processEvents();
        double t = bench::threadCpuMs();
        view.setText(line);
        for (;;) {
            view.render(&canvas);
            worst.slowest = std::max(worst.slowest, bench::threadCpuMs() - t);
            ++worst.paints;
            if (view.editor()->piecesLastPaint() == 0 || worst.paints > 100000)
                break;
            QCoreApplication::processEvents();
            t = bench::threadCpuMs();
        }
        return worst;
    };
    const qsizetype units = 512 * 1024 / 2;  // two UTF-8 bytes a mark
    std::vector<double> marksSlowest;
    std::vector<double> lettersSlowest;
    int marksPaints = 0;
    for (int round = 0; round < 3; ++round) {
        const Worst marks = paintUntilLaidOut(QString(units, QChar(0x0301)));
        marksSlowest.push_back(marks.slowest);
        marksPaints = marks.paints;
        lettersSlowest.push_back(paintUntilLaidOut(QString(units, u'x')).slowest);
    }
    const double marks = bench::median(marksSlowest);
    const double letters = bench::median(lettersSlowest);
    bench::figure(
        "a line of 262,144 combining marks: slowest paint", "< 50 ms",
        marks<50, "%.1f ms (%.1fx a line of letters, %.1f ms; %d paints)", marks, letters> 0
            ? marks / letters
            : 0.0,
        letters, marksPaints);
    return 0;
}
