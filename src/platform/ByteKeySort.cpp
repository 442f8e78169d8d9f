#include "platform/ByteKeySort.h"

#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace varnu {
namespace {

struct KeyedIndex {
    quint64 prefix;  // eight bytes of the key from the round's depth, big-endian, zero-padded
    quint32 index;
};

struct KeyBytes {
    const unsigned char* bytes;
    const std::vector<qsizetype>& ends;

    qsizetype begin(quint32 i) const { return i == 0 ? 0 : ends[i - 1]; }
    qsizetype length(quint32 i) const { return ends[i] - begin(i); }

    quint64 prefixAt(quint32 i, qsizetype depth) const {
        const qsizetype from = begin(i) + depth;
        const qsizetype left = ends[i] - from;
        quint64 out = 0;
        if (left >= 8) {
            std::memcpy(&out, bytes + from, 8);
            return qFromBigEndian(out);
        }
        for (qsizetype k = 0; k < 8; ++k)
            out = (out << 8) | (k < left ? bytes[from + k] : 0u);
        return out;
    }

    // The whole order, from `depth` on (the bytes before it are equal): bytes, then length,
    // then index.
    bool less(quint32 a, quint32 b, qsizetype depth) const {
        const qsizetype la = length(a) - depth;
        const qsizetype lb = length(b) - depth;
        const qsizetype common = std::max<qsizetype>(0, std::min(la, lb));
        if (common > 0) {
            const int c = std::memcmp(bytes + begin(a) + depth, bytes + begin(b) + depth,
                                      std::size_t(common));
            if (c != 0)
                return c < 0;
        }
        if (la != lb)
            return la < lb;
        return a < b;
    }
};

// Ranges this small are sorted by comparing: a radix pass's counts would cost more.
constexpr std::ptrdiff_t kByteSortCompareBelow = 48;

// A stable sort of the items by their prefixes, a byte per pass from the lowest; a byte all
// the items share is not passed over. The result is back in `items`.
void radixByPrefix(KeyedIndex* items, KeyedIndex* spare, std::ptrdiff_t n) {
    std::array<std::array<std::ptrdiff_t, 256>, 8> counts{};
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const quint64 p = items[i].prefix;
        for (int d = 0; d < 8; ++d)
            ++counts[std::size_t(d)][(p >> (8 * d)) & 0xff];
    }
    KeyedIndex* from = items;
    KeyedIndex* to = spare;
    for (int d = 0; d < 8; ++d) {
        auto& count = counts[std::size_t(d)];
        const quint64 first = (from[0].prefix >> (8 * d)) & 0xff;
        if (count[first] == n)
            continue;
        std::ptrdiff_t at = 0;
        for (std::ptrdiff_t& c : count) {
            const std::ptrdiff_t here = c;
            c = at;
            at += here;
        }
        for (std::ptrdiff_t i = 0; i < n; ++i)
            to[count[(from[i].prefix >> (8 * d)) & 0xff]++] = from[i];
        std::swap(from, to);
    }
    if (from != items)
        std::copy(from, from + n, items);
}

}  // namespace

std::vector<quint32> sortedByBytes(const char* bytes, const std::vector<qsizetype>& ends) {
    const std::size_t n = ends.size();
    Q_ASSERT(n <= std::numeric_limits<quint32>::max());
    std::vector<quint32> out(n);
    const KeyBytes keys{reinterpret_cast<const unsigned char*>(bytes), ends};
    // Items, then as many spare places for the passes to deal them into.
    thread_local std::vector<KeyedIndex> kept;
    if (kept.size() < 2 * n)
        kept.resize(2 * n);
    KeyedIndex* const items = kept.data();
    KeyedIndex* const spare = kept.data() + n;
    for (std::size_t i = 0; i < n; ++i)
        items[i].index = quint32(i);

    // Ranges still to sort, all of whose keys agree before `depth`; kept on a list rather
    // than in recursion, as keys that share a long beginning would nest it deep.
    struct Range {
        std::ptrdiff_t from, to;
        qsizetype depth;
    };
    std::vector<Range> pending{{0, std::ptrdiff_t(n), 0}};
    while (!pending.empty()) {
        const Range r = pending.back();
        pending.pop_back();
        KeyedIndex* const first = items + r.from;
        const std::ptrdiff_t count = r.to - r.from;
        if (count < kByteSortCompareBelow) {
            std::sort(first, first + count, [&keys, &r](const KeyedIndex& a, const KeyedIndex& b) {
                return keys.less(a.index, b.index, r.depth);
            });
            continue;
        }
        for (std::ptrdiff_t i = 0; i < count; ++i)
            first[i].prefix = keys.prefixAt(first[i].index, r.depth);
        KeyedIndex* const rangeSpare = spare + r.from;
        radixByPrefix(first, rangeSpare, count);
        // Runs of equal prefixes are still tied. In a run, keys that end within these eight
        // bytes come first, shortest first: each is the beginning of every longer one. The
        // longer ones, still in the order of their indexes, go on to the next eight bytes.
        const qsizetype next = r.depth + 8;
        for (std::ptrdiff_t a = 0; a < count;) {
            std::ptrdiff_t b = a + 1;
            while (b < count && first[b].prefix == first[a].prefix)
                ++b;
            if (b - a > 1) {
                // A stable partition through the run's spare places, which the passes are
                // done with.
                KeyedIndex* const run = first + a;
                KeyedIndex* const aside = rangeSpare + a;
                std::ptrdiff_t ending = 0;
                std::ptrdiff_t longer = 0;
                for (std::ptrdiff_t k = 0; k < b - a; ++k) {
                    if (keys.length(run[k].index) <= next)
                        run[ending++] = run[k];
                    else
                        aside[longer++] = run[k];
                }
                std::copy(aside, aside + longer, run + ending);
                std::sort(run, run + ending, [&keys](const KeyedIndex& x, const KeyedIndex& y) {
                    const qsizetype lx = keys.length(x.index);
                    const qsizetype ly = keys.length(y.index);
                    return lx != ly ? lx < ly : x.index < y.index;
                });
                if (longer > 1)
                    pending.push_back({r.from + a + ending, r.from + b, next});
            }
            a = b;
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        out[i] = items[i].index;
    return out;
}

}  // namespace varnu
