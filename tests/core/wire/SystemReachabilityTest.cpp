#include <gtest/gtest.h>

#include "support/DevServerFixture.h"
#include "wire/SystemReachability.h"

namespace varnu {
namespace {

// Start-up loads the backend once its window is up; a request that asks before then loads it
// itself, so no answer ever comes from anything but the backend.
TEST(SystemReachability, LoadsItsBackendWhenFirstAskedAtTheLatest) {
    SystemReachability reachability;
    EXPECT_FALSE(reachability.isReady());
    const bool online = reachability.isOnline();
    EXPECT_TRUE(reachability.isReady());
    reachability.load();
    EXPECT_EQ(reachability.isOnline(), online);
}

// A request waiting for the report has it loaded from the event loop, never inside the
// request, and hears once it is ready.
TEST(SystemReachability, PreparingLoadsFromTheEventLoopThenSaysReady) {
    SystemReachability reachability;
    int ready = 0;
    QObject::connect(&reachability, &Reachability::ready, [&] { ++ready; });
    reachability.prepare();
    reachability.prepare();
    EXPECT_FALSE(reachability.isReady());
    ASSERT_TRUE(test::spinUntil([&] { return ready == 1; }));
    EXPECT_TRUE(reachability.isReady());
    test::runEventsFor(20);
    EXPECT_EQ(ready, 1);
}

}  // namespace
}  // namespace varnu
