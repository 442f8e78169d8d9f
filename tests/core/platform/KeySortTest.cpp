#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <vector>

#include "platform/KeySort.h"

namespace varnu {
namespace {

// Whatever the keys, the indexes come out as a stable sort puts them: equal keys keep the
// order of their indexes, also across the buckets a large list is dealt into.
TEST(KeySort, OrdersAsAStableSortDoesWithTiesAndAtEverySize) {
    std::mt19937 random(48);
    struct Case {
        const char* name;
        int size;
        std::function<int(int)> key;
    };
    const std::vector<Case> cases = {
        {"empty", 0, [](int) { return 0; }},
        {"one", 1, [](int) { return 0; }},
        {"small, ties", 300, [](int i) { return i % 7; }},
        {"distinct, shuffled", 50'000, [&random](int) { return int(random()); }},
        {"few values, many ties", 50'000, [](int i) { return (i * 7919) % 13; }},
        {"runs of ties", 30'000, [](int i) { return i / 100 * 31 % 97; }},
        {"sorted", 20'000, [](int i) { return i; }},
        {"reversed", 20'000, [](int i) { return -i; }},
        {"all equal", 20'000, [](int) { return 5; }},
        {"one key apart", 9'000, [](int i) { return i == 4500 ? 1 : 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> keys(std::size_t(c.size));
        for (int i = 0; i < c.size; ++i)
            keys[std::size_t(i)] = c.key(i);
        const auto less = [&keys](qsizetype a, qsizetype b) {
            return keys[std::size_t(a)] < keys[std::size_t(b)];
        };
        std::vector<qsizetype> expected(keys.size());
        std::iota(expected.begin(), expected.end(), qsizetype(0));
        std::stable_sort(expected.begin(), expected.end(), less);
        EXPECT_EQ(sortedIndexes(qsizetype(keys.size()), less), expected);
    }
}

}  // namespace
}  // namespace varnu
