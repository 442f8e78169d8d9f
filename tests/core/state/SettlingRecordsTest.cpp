#include <gtest/gtest.h>

#include <QList>

#include "state/SettlingRecords.h"
#include "support/NavFixtures.h"

namespace varnu {
namespace {

Workspace record(const char* id, WorkspaceStatus status) {
    return test::workspace(id, status);
}

QList<Workspace> rows() {
    return {record("a", WorkspaceStatus::running), record("b", WorkspaceStatus::idle),
            record("c", WorkspaceStatus::running)};
}

// Rows of the indexed list are answered by their place, any other record by its id, and
// whatever changes the records after the index keeps the answers right.
TEST(SettlingRecords, AnswersEveryRowAsItsIdWould) {
    const QList<Workspace> list = rows();
    SettlingRecords held;
    held.insert("b", record("b", WorkspaceStatus::running));
    held.index(list, {false, true, false});

    auto statusOf = [&held](const Workspace& w) -> std::optional<WorkspaceStatus> {
        const Workspace* r = held.find(w);
        return r ? std::optional(r->status) : std::nullopt;
    };
    EXPECT_EQ(statusOf(list[0]), std::nullopt);
    EXPECT_EQ(statusOf(list[1]), WorkspaceStatus::running);
    EXPECT_EQ(statusOf(list[2]), std::nullopt);

    // The same rows elsewhere in memory (another list) are looked up by id.
    const QList<Workspace> copy(list.cbegin(), list.cend());
    ASSERT_FALSE(copy.isSharedWith(list));
    EXPECT_EQ(statusOf(copy[1]), WorkspaceStatus::running);
    EXPECT_EQ(statusOf(copy[0]), std::nullopt);

    // A record added after the index is found for its row of the indexed list too.
    held.insert("a", record("a", WorkspaceStatus::failed));
    EXPECT_EQ(statusOf(list[0]), WorkspaceStatus::failed);
    held.index(list, {true, true, false});

    // A record let go leaves its row with none, though the index still marks it.
    held.remove("b");
    EXPECT_EQ(statusOf(list[1]), std::nullopt);
    EXPECT_EQ(statusOf(list[0]), WorkspaceStatus::failed);

    // A list placed alike takes the index; one of another length drops it, and ids answer.
    const QList<Workspace> alike(list.cbegin(), list.cend());
    held.reindex(alike);
    EXPECT_EQ(statusOf(alike[0]), WorkspaceStatus::failed);
    const QList<Workspace> longer = rows() << record("d", WorkspaceStatus::idle);
    held.reindex(longer);
    EXPECT_EQ(statusOf(longer[0]), WorkspaceStatus::failed);
    EXPECT_EQ(statusOf(longer[3]), std::nullopt);

    held.clear();
    EXPECT_TRUE(held.isEmpty());
    EXPECT_EQ(statusOf(list[0]), std::nullopt);
}

// An index that does not match its list (a count of marks apart) is not taken.
TEST(SettlingRecords, AnIndexOfAnotherLengthIsNotTaken) {
    const QList<Workspace> list = rows();
    SettlingRecords held;
    held.insert("c", record("c", WorkspaceStatus::idle));
    held.index(list, {false, false});
    ASSERT_NE(held.find(list[2]), nullptr);
    EXPECT_EQ(held.find(list[2])->status, WorkspaceStatus::idle);
}

}  // namespace
}  // namespace varnu
