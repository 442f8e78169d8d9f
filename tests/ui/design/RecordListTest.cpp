// The list of a model's records: the same records in the same order keep their rows and only
// the rows that changed are measured again; other records, another order or a change every
// row's height depends on make every row again.
#include <gtest/gtest.h>

#include <QApplication>
#include <vector>

#include "design/ui/RecordList.h"
#include "support/ScopedTheme.h"

namespace varnu {
namespace {

// A row is matched to its record by id alone, and value is the part that may change while the row
// stays.
struct TestRecord {
    QString id;
    int value = 0;
};

std::vector<TestRecord> records(std::initializer_list<std::pair<const char*, int>> rows) {
    std::vector<TestRecord> out;
    for (const auto& [id, value] : rows)
        out.push_back({QString::fromLatin1(id), value});
    return out;
}

// Rows of a fixed height, counting the rows made, refreshed and measured.
class CountingRecordList : public RecordList<TestRecord> {
public:
    // Clears made and refreshed first, so they describe this call alone. measured is left running,
    // so a test sets it to zero itself when it wants a fresh count.
    void follow(const std::vector<TestRecord>& now, bool relayout = false) {
        made = 0;
        refreshed.clear();
        kept = followRecords(
            now, [](const TestRecord& record) { return record.id; },
            [this](const TestRecord& record) {
                ++made;
                return record;
            },
            [this](TestRecord& row, const TestRecord& record, int index) {
                // The return value tells the list whether the row changed. When b goes from 2 to
                // 20, only index 1 returns true, and only that row is measured again.
                if (row.value == record.value)
                    return false;
                row = record;
                refreshed.push_back(index);
                return true;
            },
            relayout);
    }
    int valueOf(int row) const { return m_rows[std::size_t(row)].value; }

    bool kept = false;
    int made = 0;
    std::vector<int> refreshed;
    // Mutable because rowHeight is const and still has to count its calls.
    mutable int measured = 0;

protected:
    int rowHeight(int, int) const override {
        ++measured;
        return 20;
    }
    void paintRow(QPainter&, int, const QRect&, const PaintedRowState&) const override {}
    QString rowAccessibleName(int row) const override { return m_rows[std::size_t(row)].id; }
};

class RecordListTest : public ::testing::Test {
protected:
    RecordListTest() {
        list.follow(records({{"a", 1}, {"b", 2}, {"c", 3}}));
        list.resize(300, 200);
        list.show();
        QApplication::processEvents();
        // Measures the rows at the width they already have, before the counter is cleared, so that
        // what is counted later comes from the next follow and not from the first layout.
        list.heightForWidth(list.width());
        list.measured = 0;
    }
    test::ScopedTheme themed{false};
    CountingRecordList list;
};

TEST_F(RecordListTest, TheSameRecordsKeepTheirRowsAndMeasureOnlyTheOneThatChanged) {
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.indexOf("c"), 2);
    EXPECT_EQ(list.indexOf("z"), -1);

    list.follow(records({{"a", 1}, {"b", 20}, {"c", 3}}));
    EXPECT_TRUE(list.kept);
    EXPECT_EQ(list.made, 0);
    EXPECT_EQ(list.refreshed, std::vector<int>{1});
    EXPECT_EQ(list.valueOf(1), 20);
    // No events run between follow and this check, so the measurement happens inside the call and
    // does not wait for a paint or a layout pass.
    EXPECT_EQ(list.measured, 1);

    // Nothing changed: nothing refreshed, nothing measured.
    list.follow(records({{"a", 1}, {"b", 20}, {"c", 3}}));
    EXPECT_TRUE(list.kept);
    EXPECT_TRUE(list.refreshed.empty());
    // Still 1 because the counter runs on from the step above; a second measurement would make it
    // 2.
    EXPECT_EQ(list.measured, 1);
}

TEST_F(RecordListTest, OtherRecordsAnotherOrderOrARelayoutMakeEveryRowAgain) {
    struct Case {
        const char* what;
        std::vector<TestRecord> now;
        bool relayout;
    };
    const std::vector<Case> cases{
        {"another order", records({{"b", 2}, {"a", 1}, {"c", 3}}), false},
        {"one fewer", records({{"a", 1}, {"b", 2}}), false},
        {"one more", records({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}}), false},
        {"one other", records({{"a", 1}, {"x", 2}, {"c", 3}}), false},
        {"the same, laid out again", records({{"a", 1}, {"b", 2}, {"c", 3}}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from a, b, c, because the one before left other rows behind. The
        // second follow resets made, so the rows built here are not counted.
        list.follow(records({{"a", 1}, {"b", 2}, {"c", 3}}));
        list.follow(c.now, c.relayout);
        EXPECT_FALSE(list.kept);
        // Every row is made again, including those whose records did not change: "one more" makes
        // 4 rows, not 1.
        EXPECT_EQ(list.made, int(c.now.size()));
        EXPECT_EQ(list.count(), int(c.now.size()));
        for (std::size_t i = 0; i < c.now.size(); ++i)
            EXPECT_EQ(list.indexOf(c.now[i].id), int(i));
        // Only "one fewer" gets here. The dropped id must no longer be found, so a stale index
        // would show.
        if (c.now.size() < 3)
            EXPECT_EQ(list.indexOf("c"), -1);
    }
}

}  // namespace
}  // namespace varnu
