#include <gtest/gtest.h>

#include "wire/SystemReachability.h"

namespace varnu {
namespace {

// Start-up loads the backend once its window is up; a request that asks before then loads it
// itself, so no answer ever comes from anything but the backend.
TEST(SystemReachability, LoadsItsBackendWhenFirstAskedAtTheLatest) {
    SystemReachability reachability;
    EXPECT_FALSE(reachability.isLoaded());
    const bool online = reachability.isOnline();
    EXPECT_TRUE(reachability.isLoaded());
    reachability.load();
    EXPECT_EQ(reachability.isOnline(), online);
}

}  // namespace
}  // namespace varnu
