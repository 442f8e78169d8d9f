#pragma once

// What the long-list benches share: waiting on a task in the event loop, waiting for a list's
// height to settle, one pass of wheel steps through a scrolling list, the rounds that time a
// list's first show and UI turn, and the figures of one list at two sizes: first show, one UI
// turn and the scroll frame at each, then how the first show and the frame grow.
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "BenchFigure.h"

namespace varnu::bench {

// `started`, when given, runs once the task has run up to its first wait.
inline void waitFor(QCoro::Task<> task, const std::function<void()>& started = {}) {
    bool done = false;
    auto run = [](QCoro::Task<> t, bool* flag) -> QCoro::Task<> {
        co_await std::move(t);
        *flag = true;
    };
    run(std::move(task), &done);
    if (started)
        started();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

// Turns the event loop until `list` is as tall as it asks to be at its width: a new height
// reaches the scroll area over a few turns (the list, its column, the page).
template <class List>
void settleHeight(const List& list) {
    for (int turn = 0; turn < 50 && list.height() != list.heightForWidth(list.width()); ++turn)
        QCoreApplication::processEvents();
}

// Every frame of one pass from the top to the bottom, one wheel step and `paint` each, in ms
// of this thread's processor time; `between`, when given, runs untimed after each frame. Exits
// when the page does not scroll: a still frame timed over and over would pass for a fast list.
inline std::vector<double> scrollPass(QScrollBar& bar, const std::function<void()>& paint,
                                      const char* what, int wheel = 120, int maxFrames = 4000,
                                      const std::function<void()>& between = {}) {
    bar.setValue(0);
    std::vector<double> samples;
    const int frames = std::min(maxFrames, bar.maximum() / wheel + 1);
    for (int i = 0; i < frames; ++i) {
        const double start = threadCpuMs();
        bar.setValue(bar.value() + wheel);
        paint();
        samples.push_back(threadCpuMs() - start);
        if (between)
            between();
    }
    if (samples.size() < 10) {
        std::fprintf(stderr, "%s did not scroll (%zu frames)\n", what, samples.size());
        std::exit(1);
    }
    return samples;
}

// One list at one size.
struct ListFigures {
    double show = 0;  // first show, median ms
    double turn = 0;  // one UI turn, median ms
    std::vector<double> frames;
    double worst() const {
        return frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
    }
    double medianFrame() const { return median(frames); }
};

// The figures of one list from a stage that shows it (`firstShow`), takes one UI turn
// (`turn(round)`) and scrolls it (`scrollPass`): one untimed show for the fonts and caches,
// then `rounds` shows and turns in alternation, and one pass of scrolling.
template <class Stage>
ListFigures measureList(Stage& stage, int rounds) {
    stage.firstShow();
    std::vector<double> shows, turns;
    for (int round = 0; round < rounds; ++round) {
        shows.push_back(stage.firstShow());
        turns.push_back(stage.turn(round));
    }
    ListFigures f;
    f.show = median(shows);
    f.turn = median(turns);
    f.frames = stage.scrollPass();
    return f;
}

struct ListGoals {
    const char* list;      // "team", "news"...
    const char* unit;      // "members", "items"...
    const char* turnWhat;  // "one UI turn (a role changed)"
    double turnMs = 16;
};

// The figures of both sizes, then the growth from the small to the large one: the first show
// at most twelve times for ten times the rows, the median frame at most 1.5 times.
inline void listFigures(const ListGoals& goals, const char* smallName, const ListFigures& small,
                        const char* largeName, const ListFigures& large) {
    char goal[32];
    std::snprintf(goal, sizeof goal, "< %.0f ms", goals.turnMs);
    for (const auto& [name, f] : {std::pair{smallName, &small}, std::pair{largeName, &large}}) {
        const std::string n = std::string(goals.list) + ", " + name + " " + goals.unit + ": ";
        figure((n + "first show").c_str(), "< 100 ms", f->show < 100, "%.1f ms", f->show);
        figure((n + goals.turnWhat).c_str(), goal, f->turn < goals.turnMs, "%.2f ms", f->turn);
        figure((n + "worst scroll frame").c_str(), "< 16 ms", f->worst() < 16,
               "%.2f ms over %zu frames", f->worst(), f->frames.size());
    }
    const std::string sizes = std::string(largeName) + " vs " + smallName + " " + goals.unit;
    const double show = large.show / std::max(1e-3, small.show);
    const double frame = large.medianFrame() / std::max(1e-3, small.medianFrame());
    figure((std::string(goals.list) + " first show: " + sizes).c_str(), "<= 12x", show <= 12,
           "%.2fx (%.1f vs %.1f ms)", show, large.show, small.show);
    figure((std::string(goals.list) + " scroll frame: " + sizes + " (median)").c_str(), "<= 1.5x",
           frame <= 1.5, "%.2fx (%.2f vs %.2f ms)", frame, large.medianFrame(),
           small.medianFrame());
}

// The memory of one view at both sizes (`what`: "memory of the tab"), each at most 16 MiB
// more, then how it grows: at most twelve times for ten times the rows.
inline void memoryFigures(const ListGoals& goals, const char* what, const char* smallName,
                          double smallMib, const char* largeName, double largeMib) {
    for (const auto& [name, mib] : {std::pair{smallName, smallMib}, {largeName, largeMib}}) {
        const std::string n =
            std::string(goals.list) + ", " + name + " " + goals.unit + ": " + what;
        figure(n.c_str(), "< +16 MiB", mib < 16, "+%.2f MiB", mib);
    }
    const double ratio = largeMib / std::max(1e-3, smallMib);
    const std::string n = std::string(goals.list) + " " + what + ": " + largeName + " vs " +
                          smallName + " " + goals.unit;
    figure(n.c_str(), "<= 12x", ratio <= 12, "%.2fx (%.2f vs %.2f MiB)", ratio, largeMib, smallMib);
}

}  // namespace varnu::bench
