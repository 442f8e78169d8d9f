#include <gtest/gtest.h>

#include <vector>

#include "features/organisation/ui/ActivityEventList.h"

namespace varnu {
namespace {

ActivityRow row(const QString& actor, const QString& verb, std::optional<QString> detail) {
    return {actor + verb, actor, verb, std::move(detail), std::nullopt, QString()};
}

// The height of each row of `rows` in a list of its own, at `width`.
std::vector<int> heightsAlone(const std::vector<ActivityRow>& rows, int width) {
    std::vector<int> heights;
    for (const ActivityRow& r : rows) {
        ActivityEventList alone;
        alone.setRows({r});
        heights.push_back(alone.heightForWidth(width));
    }
    return heights;
}

// Rows repeat their sentences and details, and each distinct text is measured once per layout:
// a repeated text must get the height it has alone, in its own font, also where a detail repeats
// a sentence word for word.
TEST(ActivityEventListTest, RepeatedTextsKeepTheHeightsTheyHaveAlone) {
    const QString longVerb = QStringLiteral(
        "changed the role of a member of the organisation from member to "
        "administrator, then back again, then to owner, and asked the rest of "
        "the organisation to review what every host of theirs may run");
    const QString sentence = QStringLiteral("Ada ") + longVerb;
    const std::vector<ActivityRow> distinct = {
        row(QStringLiteral("Ada"), longVerb, std::nullopt),
        row(QStringLiteral("You"), QStringLiteral("started a workspace"), sentence),
        row(QStringLiteral("You"), QStringLiteral("started a workspace"), QStringLiteral("short")),
        row(QStringLiteral("You"), QStringLiteral("started a workspace"), std::nullopt),
    };
    for (const int width : {260, 420, 900}) {
        const std::vector<int> alone = heightsAlone(distinct, width);
        std::vector<ActivityRow> trail;
        for (int i = 0; i < 12; ++i)
            trail.push_back(distinct[std::size_t(i % 4)]);
        ActivityEventList list;
        list.setRows(trail);
        list.resize(width, list.heightForWidth(width));
        int total = 0;
        for (int i = 0; i < int(trail.size()); ++i) {
            const QRect rect = list.rowRect(i);
            EXPECT_EQ(rect.top(), total) << "row " << i << " at width " << width;
            // Each row's own height plus the hairline under every row but the last.
            const int own = alone[std::size_t(i % 4)];
            EXPECT_EQ(rect.height(), own) << "row " << i << " at width " << width;
            total += own + (i + 1 < int(trail.size()) ? 1 : 0);
        }
        EXPECT_EQ(list.heightForWidth(width), total) << "at width " << width;
    }
}

}  // namespace
}  // namespace varnu
