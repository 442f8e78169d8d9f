#include <gtest/gtest.h>

#include <QAccessible>
#include <QTimeZone>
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
        alone.resize(width, 100);
        // A row asked for is measured (the list lays its rows out first with a guess).
        heights.push_back(alone.rowRect(0).height());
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

// A screen reader reads the trail event by event: one item per row, with its sentence, detail
// and time, at the row's place, and the items follow when the trail changes.
TEST(ActivityEventListTest, AScreenReaderReadsEachEvent) {
    const QDateTime now(QDate(2026, 6, 1), QTime(12, 0), QTimeZone::utc());
    std::vector<ActivityRow> trail = {
        row(QStringLiteral("Ada"), QStringLiteral("started a workspace"), QStringLiteral("api")),
        row(QStringLiteral("You"), QStringLiteral("revoked a device key"), std::nullopt),
    };
    trail[0].occurredAt = now.addSecs(-120);
    trail[0].raw = QStringLiteral("workspace.spawned\nworkspace w_api");
    ActivityEventList list;
    list.setNow(now);
    list.setRows(trail);
    list.resize(500, list.heightForWidth(500));
    list.show();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&list);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::List);
    ASSERT_EQ(face->childCount(), 2);
    QAccessibleInterface* first = face->child(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->role(), QAccessible::ListItem);
    EXPECT_EQ(first->text(QAccessible::Name), "Ada started a workspace");
    EXPECT_EQ(first->text(QAccessible::Description), "api");
    EXPECT_FALSE(first->text(QAccessible::Value).isEmpty());
    EXPECT_EQ(first->text(QAccessible::Help), "workspace.spawned\nworkspace w_api");
    EXPECT_EQ(first->parent(), face);
    EXPECT_EQ(face->indexOfChild(first), 0);
    EXPECT_EQ(face->child(1)->text(QAccessible::Name), "You revoked a device key");
    const QRect second = face->child(1)->rect();
    EXPECT_FALSE(second.isEmpty());
    EXPECT_EQ(face->childAt(second.center().x(), second.center().y()), face->child(1));

    list.setRows({trail[1]});
    EXPECT_EQ(face->childCount(), 1);
    EXPECT_EQ(face->child(0)->text(QAccessible::Name), "You revoked a device key");
}

}  // namespace
}  // namespace varnu
