#pragma once

// The one line each bench prints per figure, which scripts/bench collects into its table:
//   FIGURE <tab> figure <tab> goal <tab> measured <tab> met | not met
// Figures are ratios against a baseline measured in the same run, or times, so a busy
// machine slows both sides alike.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <functional>
#include <utility>
#include <vector>

namespace varnu::bench {

inline void figure(const char* name, const char* goal, bool met, const char* measuredFormat, ...) {
    char measured[256];
    va_list args;
    va_start(args, measuredFormat);
    std::vsnprintf(measured, sizeof measured, measuredFormat, args);
    va_end(args);
    std::printf("FIGURE\t%s\t%s\t%s\t%s\n", name, goal, measured, met ? "met" : "not met");
    std::fflush(stdout);
}

inline double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Processor time of the calling thread: a busy machine preempts a bench, and wall time would
// count the waits.
inline double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

inline double threadCpuMs() {
    return threadCpuSeconds() * 1e3;
}

// The median of `runs` timings of `step`, in milliseconds of this thread's processor time;
// `prepare`, when given, runs untimed before each.
inline double medianMsOf(int runs, const std::function<void()>& step,
                         const std::function<void()>& prepare = {}) {
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        const double start = threadCpuMs();
        step();
        samples.push_back(threadCpuMs() - start);
    }
    return median(samples);
}

// One step of a figure at one size: `prepare` (untimed) then `step` (timed).
struct Stepper {
    std::function<void()> step;
    std::function<void()> prepare = [] {};
};

// Medians of `small` and `large` timed in alternation, round by round: a machine that speeds
// up or slows down during the run moves both sizes alike. Each timed run comes right after an
// untimed run of the same size, so each finds the caches and the heap as its own size leaves
// them, not as the other size did.
inline std::pair<double, double> alternating(int rounds, const Stepper& small,
                                             const Stepper& large) {
    std::vector<double> smallMs, largeMs;
    const auto once = [](const Stepper& s, std::vector<double>* into) {
        s.prepare();
        const double start = threadCpuMs();
        s.step();
        if (into)
            into->push_back(threadCpuMs() - start);
    };
    for (int round = 0; round < rounds; ++round) {
        for (const auto& [stepper, into] : {std::pair{&small, &smallMs}, {&large, &largeMs}}) {
            once(*stepper, nullptr);
            once(*stepper, into);
        }
    }
    return {median(smallMs), median(largeMs)};
}

}  // namespace varnu::bench
