#pragma once

#include <QtGlobal>

namespace varnu {

// The time one event-loop turn of a thread gives to work done in slices (receiving output,
// parsing it), shared by every slicer of that thread: each one charges what it spent, and
// all of them yield once the share is used. Slicers that each kept a budget of their own
// would add up within one turn (receive, then parse, then paint) to a stall longer than a
// frame. The account opens afresh each time the thread's event loop starts a new turn.
//
//   TurnBudget::Slice slice;
//   while (work left) { do a piece; if (slice.exhausted()) break; }   // charged on leaving
//
// A slice opened inside another (a receiver that hands a small write to the parser at once)
// shares the outer one's clock, so nothing is counted twice. A coroutine ends its slice
// before it waits: waiting is not work.
class TurnBudget {
public:
    // Short enough that the thread turns to input and timers often while output floods in,
    // though a full frame of the terminal (a few milliseconds) may come on top of it: on a
    // machine with no processor to spare a turn is preempted every few milliseconds of its
    // work, and each preemption keeps input waiting as long again.
    static constexpr int kMs = 3;

    // One slicer's run within the current turn.
    class Slice {
    public:
        Slice();
        ~Slice();
        Slice(const Slice&) = delete;
        Slice& operator=(const Slice&) = delete;
        // True once this turn has no time left: what earlier slices spent counts too.
        bool exhausted() const;
    };

    // What the current turn has spent on slices so far, in nanoseconds.
    static qint64 spentNs();
};

}  // namespace varnu
