#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "platform/TurnBudget.h"

namespace varnu {
namespace {

constexpr qint64 kBudgetNs = qint64(TurnBudget::kMs) * 1'000'000;

// Spends processor time inside the slices open now until `done`.
template <typename Done>
void work(Done done) {
    while (!done()) {
    }
}

// Receiving and parsing slice the same turn: what one spent, the next cannot; a new turn of
// the event loop gives the whole share again.
TEST(TurnBudget, SlicersOfOneTurnShareItAndTheNextTurnStartsAfresh) {
    QCoreApplication::processEvents();
    {
        const TurnBudget::Slice receiving;
        work([&] { return receiving.exhausted(); });
    }
    EXPECT_GE(TurnBudget::spentNs(), kBudgetNs);
    {
        const TurnBudget::Slice parsing;
        EXPECT_TRUE(parsing.exhausted()) << "a second slicer in the same turn had time of its own";
    }
    QCoreApplication::processEvents();
    EXPECT_LT(TurnBudget::spentNs(), kBudgetNs);
    const TurnBudget::Slice next;
    EXPECT_FALSE(next.exhausted());
}

// A slice opened inside another (a small write parsed at once while receiving) runs on the
// same clock: its time is not counted twice. What the turn spent can never exceed the wall
// time since the outer slice opened; counted twice, it would by the inner slice's length.
// (Compared with a clock of its own, not with the budget: a loaded machine may preempt the
// thread for milliseconds at any point.)
TEST(TurnBudget, ANestedSliceIsNotCountedTwice) {
    QCoreApplication::processEvents();
    QElapsedTimer wall;
    wall.start();
    const TurnBudget::Slice outer;
    {
        const TurnBudget::Slice inner;
        work([] { return TurnBudget::spentNs() >= kBudgetNs * 3 / 5; });
    }
    const qint64 spent = TurnBudget::spentNs();
    const qint64 elapsed = wall.nsecsElapsed();
    EXPECT_LE(spent, elapsed) << spent << " ns spent in " << elapsed << " ns";
}

}  // namespace
}  // namespace varnu
