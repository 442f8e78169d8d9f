#include <gtest/gtest.h>

#include "platform/FontCacheWarmUp.h"

namespace varnu {

// The app waits for the warm-up before its first font, and again (through the destructor) on the
// way out, also when it yielded to another copy and never waited at all.
TEST(FontCacheWarmUpTest, WaitingTwiceOrNeverIsSafe) {
    {
        FontCacheWarmUp warmUp;
        warmUp.wait();
        warmUp.wait();
    }
    { FontCacheWarmUp neverAwaited; }
    SUCCEED();
}

}  // namespace varnu
