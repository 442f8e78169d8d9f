#pragma once

#include <thread>

namespace varnu {

// Loads fontconfig's configuration and font caches on a thread of its own. Their first load is
// the largest single cost of the first frame, and it needs nothing of Qt: made before the
// application object, it runs while that object is built. `wait()` must come before Qt's font
// database is first used, so the two never load the same caches side by side.
class FontCacheWarmUp {
public:
    FontCacheWarmUp();
    ~FontCacheWarmUp();
    FontCacheWarmUp(const FontCacheWarmUp&) = delete;
    FontCacheWarmUp& operator=(const FontCacheWarmUp&) = delete;

    // Returns once the caches are loaded; at once after the first call.
    void wait();

private:
    std::thread m_thread;
};

}  // namespace varnu
