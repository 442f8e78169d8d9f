#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <iterator>

#include "state/HostList.h"

namespace varnu {
namespace {

AgentHost hostWithId(const char* id) {
    AgentHost h;
    h.id = QString::fromLatin1(id);
    h.hostname = h.id + QStringLiteral(".lan");
    return h;
}

QStringList idsOf(const HostList& list) {
    QStringList ids;
    for (const AgentHost& h : list)
        ids << h.id;
    return ids;
}

const QList<AgentHost> kRecords = {hostWithId("a"), hostWithId("b"), hostWithId("c"),
                                   hostWithId("d")};

// Every way of reading a list goes through its order: a range-for, an index, an iterator
// handed to an algorithm, and the list made of it.
TEST(HostList, EveryReadGoesThroughTheOrder) {
    const HostList list(kRecords, {2, 0, 3, 1});
    const QStringList expected = {"c", "a", "d", "b"};
    EXPECT_EQ(idsOf(list), expected);
    ASSERT_EQ(list.size(), 4);
    EXPECT_FALSE(list.isEmpty());
    for (qsizetype i = 0; i < list.size(); ++i)
        EXPECT_EQ(list[i].id, expected[i]);
    EXPECT_EQ(list.first().id, "c");
    const auto d =
        std::find_if(list.begin(), list.end(), [](const AgentHost& h) { return h.id == "d"; });
    EXPECT_EQ(std::distance(list.begin(), d), 2);
    EXPECT_EQ(d->hostname, "d.lan");
    EXPECT_EQ(std::prev(list.end())->id, "b");
    EXPECT_EQ(list.begin()[1].id, "a");
    QStringList fromList;
    for (const AgentHost& h : list.toList())
        fromList << h.id;
    EXPECT_EQ(fromList, expected);
    // A list already in order reads as it lies.
    EXPECT_EQ(idsOf(HostList(kRecords)), (QStringList{"a", "b", "c", "d"}));
    EXPECT_TRUE(HostList().isEmpty());
}

// Two lists are equal when they read the same hosts in the same order, however each holds
// them.
TEST(HostList, EqualWhenTheyReadTheSameHostsInTheSameOrder) {
    const HostList ordered(kRecords, {2, 0, 3, 1});
    QList<AgentHost> changedOne = kRecords;
    changedOne[3].status = QStringLiteral("online");
    struct Case {
        const char* name;
        HostList other;
        bool equal;
    };
    const Case cases[] = {
        {"a copy", ordered, true},
        {"the same hosts laid out in that order",
         HostList({kRecords[2], kRecords[0], kRecords[3], kRecords[1]}), true},
        {"the same order over records laid out otherwise",
         HostList({kRecords[3], kRecords[2], kRecords[1], kRecords[0]}, {1, 3, 0, 2}), true},
        {"the records as they lie", HostList(kRecords), false},
        {"one host fewer", HostList({kRecords[2], kRecords[0], kRecords[3]}), false},
        {"one host changed", HostList(changedOne, {2, 0, 3, 1}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ordered == c.other, c.equal);
        EXPECT_EQ(c.other == ordered, c.equal);
    }
}

// A change to every host leaves the list it came from as it was, and the order as it is.
TEST(HostList, ChangedKeepsTheOrderAndLeavesTheOriginal) {
    const HostList list(kRecords, {2, 0, 3, 1});
    const HostList unknown =
        list.changed([](AgentHost& h) { h.status = QStringLiteral("unknown"); });
    EXPECT_EQ(idsOf(unknown), idsOf(list));
    for (const AgentHost& h : unknown)
        EXPECT_EQ(h.status, "unknown");
    for (const AgentHost& h : list)
        EXPECT_EQ(h.status, "offline");
}

}  // namespace
}  // namespace varnu
