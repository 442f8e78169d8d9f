#pragma once

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define VARNU_HEAP_WATCH 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARNU_HEAP_WATCH 1
#endif
#endif

#ifdef VARNU_HEAP_WATCH
// The sanitizer runtime's allocator interface (GCC installs no header for it).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                  std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* ptr);
}
#endif

namespace varnu::test {

// The process's live heap, exact, from the sanitizer's allocator hooks: bytes allocated
// and not yet freed since `start`, and the highest that figure reached. Only in a build
// under AddressSanitizer (`available()`); elsewhere every figure is zero.
class HeapWatch {
public:
    static bool available() {
#ifdef VARNU_HEAP_WATCH
        return true;
#else
        return false;
#endif
    }

    HeapWatch() {
#ifdef VARNU_HEAP_WATCH
        static const bool installed = [] {
            __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree);
            return true;
        }();
        (void)installed;
        s_live.store(0);
        s_peak.store(0);
        s_on.store(true);
#endif
    }
    ~HeapWatch() {
        s_on.store(false);
    }
    HeapWatch(const HeapWatch&) = delete;
    HeapWatch& operator=(const HeapWatch&) = delete;

    long long live() const {
        return s_live.load();
    }
    long long peak() const {
        return s_peak.load();
    }

private:
#ifdef VARNU_HEAP_WATCH
    static void onMalloc(const volatile void*, std::size_t size) {
        if (!s_on.load(std::memory_order_relaxed))
            return;
        const long long now = s_live.fetch_add((long long)size) + (long long)size;
        long long peak = s_peak.load(std::memory_order_relaxed);
        while (now > peak && !s_peak.compare_exchange_weak(peak, now)) {
        }
    }
    static void onFree(const volatile void* ptr) {
        if (!s_on.load(std::memory_order_relaxed) || !ptr)
            return;
        s_live.fetch_sub((long long)__sanitizer_get_allocated_size(ptr));
    }
#endif
    static inline std::atomic<long long> s_live{0};
    static inline std::atomic<long long> s_peak{0};
    static inline std::atomic<bool> s_on{false};
};

}  // namespace varnu::test
