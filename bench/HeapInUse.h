#pragma once

// The bytes the allocator has handed out and not taken back: the arenas' blocks in use and
// the large blocks it mapped on their own. A list's rows and caches often reach the mapped
// side (anything over the mmap threshold), which the arenas' count alone would miss.
#include <malloc.h>

#include <cstddef>

namespace varnu::bench {

inline std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

}  // namespace varnu::bench
