#pragma once

#include <QtGlobal>
#include <algorithm>
#include <numeric>
#include <vector>

namespace varnu {

// The indexes 0..n-1 in the order of their keys, equal keys keeping the order of their
// indexes, for keys that compare only as wholes behind a pointer (a locale's collation key):
// `less(a, b)` says whether the key of index a sorts before that of b.
//
// A plain sort of a large list compares keys scattered across the heap in every pass, and
// each comparison waits for memory: past what the caches hold, ten times the keys cost far
// more than ten times. Here the keys are first dealt into buckets by a sorted sample of them,
// which stays in the cache, reading the keys in the order they lie in memory; each bucket is
// then sorted on its own, a few hundred keys that the cache holds.
template <typename Less>
std::vector<qsizetype> sortedIndexes(qsizetype n, Less less) {
    std::vector<qsizetype> out(std::size_t(std::max<qsizetype>(n, 0)));
    constexpr qsizetype kSmall = 4096;
    constexpr qsizetype kPerBucket = 128;
    constexpr qsizetype kMostBuckets = 2048;
    if (n <= kSmall) {
        std::iota(out.begin(), out.end(), qsizetype(0));
        std::stable_sort(out.begin(), out.end(), less);
        return out;
    }
    const qsizetype buckets = std::min(kMostBuckets, n / kPerBucket);
    // Evenly spaced indexes, sorted: the bounds between the buckets.
    std::vector<qsizetype> bounds;
    bounds.reserve(std::size_t(buckets - 1));
    for (qsizetype b = 1; b < buckets; ++b)
        bounds.push_back(b * n / buckets);
    std::sort(bounds.begin(), bounds.end(), less);
    // Each index goes to the bucket after every bound its key does not sort before: equal keys
    // share a bucket, so the buckets in turn are the order.
    std::vector<quint32> bucketOf(out.size());
    std::vector<qsizetype> start(std::size_t(buckets) + 1, 0);
    for (qsizetype i = 0; i < n; ++i) {
        const auto after = std::upper_bound(bounds.begin(), bounds.end(), i, less);
        const auto b = quint32(after - bounds.begin());
        bucketOf[std::size_t(i)] = b;
        ++start[std::size_t(b) + 1];
    }
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<qsizetype> at(start.begin(), start.end() - 1);
    for (qsizetype i = 0; i < n; ++i)
        out[std::size_t(at[bucketOf[std::size_t(i)]]++)] = i;
    for (qsizetype b = 0; b < buckets; ++b)
        std::stable_sort(out.begin() + start[std::size_t(b)],
                         out.begin() + start[std::size_t(b) + 1], less);
    return out;
}

}  // namespace varnu
