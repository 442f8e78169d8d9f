#pragma once

#include <QtGlobal>
#include <vector>

namespace varnu {

// The indexes 0..n-1 in the byte order of their keys, equal keys keeping the order of their
// indexes. Key i is bytes[ends[i-1] .. ends[i]) (from 0 for the first); a key that another
// begins with sorts before it, and the bytes are unsigned.
//
// The keys are sorted by their bytes, eight at a time, never by comparing two of them whole:
// each round deals the items by the next eight bytes of their keys, held beside the index
// (a radix sort, every pass a straight walk), and only items still tied go on to the next
// eight. The time grows with the bytes that set the keys apart, in step with their number,
// and the walks stay in the cache where comparisons would chase keys across memory.
// The working memory (32 bytes a key) is kept by the thread for its next sort: a list sorted
// again and again, as the hosts are at every poll, would otherwise have every page of it
// handed over fresh by the system each time, which costs more than the sort once the list
// is long.
// At most 2^32 - 1 keys.
std::vector<quint32> sortedByBytes(const char* bytes, const std::vector<qsizetype>& ends);

}  // namespace varnu
