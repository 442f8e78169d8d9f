// The sidebar under the pointer, against the development control plane: a refresh that
// would slide another row under a resting pointer waits until the person has pressed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include "app/ui/WorkspaceListView.h"
#include "devserver/WorkspaceAttention.h"
#include "features/shell/TabsModel.h"
#include "features/shell/ui/Sidebar.h"
#include "state/AppContext.h"
#include "state/AppModel.h"
#include "state/NavigationFeed.h"
#include "support/RunTask.h"
#include "support/SignedInFixture.h"

namespace varnu {
namespace {

class SidebarPointerTest : public test::SignedInFixture {
protected:
    void SetUp() override {
        SignedInFixture::SetUp();
        bootServices();
        // Rows that changed state move only when the test says so.
        services->navigation().setSettleInterval(60'000);
        showShell(QSize(1200, 800));
        QCoreApplication::processEvents();
        list = shell->findChild<Sidebar*>("sidebar")->list();
        ASSERT_NE(list, nullptr);
    }
    // Two workspace rows one above the other in one host group: (upper, lower).
    std::pair<QString, QString> neighbours() const {
        const QList<SidebarItem>& items = list->list().items;
        const SidebarItem* upper = nullptr;
        for (const SidebarItem& item : items) {
            if (item.kind == SidebarItem::Kind::groupHeader)
                upper = nullptr;
            if (item.kind != SidebarItem::Kind::workspaceRow)
                continue;
            if (upper && upper->group == item.group)
                return {upper->workspace->id, item.workspace->id};
            upper = &item;
        }
        return {};
    }
    QPoint rowPoint(const QString& id) const {
        for (qsizetype i = 0; i < list->list().items.size(); ++i) {
            const SidebarItem& item = list->list().items[i];
            if (item.kind == SidebarItem::Kind::workspaceRow && item.workspace->id == id)
                return list->itemRect(i).center() - QPoint(30, 0);
        }
        return {};
    }
    bool inRecovered(const QString& id) const {
        for (const SidebarItem& item : list->list().items)
            if (item.kind == SidebarItem::Kind::recoveredRow && item.workspace->id == id)
                return true;
        return false;
    }
    // The upper workspace fails: once the list settles it leaves its group for "Recovered",
    // and the lower one slides up into its place.
    void failAndSettle(const QString& id) {
        ASSERT_TRUE(dev::setWorkspaceAttention(*server, id, WorkspaceStatus::failed, true));
        test::runTask(services->model().refreshWorkspaces());
        services->navigation().settle();
        QCoreApplication::processEvents();
    }

    SidebarListView* list = nullptr;
};

TEST_F(SidebarPointerTest, ARefreshUnderTheRestingPointerWaitsAndTheClickOpensTheRowItRestsOn) {
    const auto [upper, lower] = neighbours();
    ASSERT_FALSE(upper.isEmpty());
    const QPoint onLower = rowPoint(lower);
    const QPoint onUpper = rowPoint(upper);
    ASSERT_FALSE(onLower.isNull());

    // The pointer reaches the lower row; before the press a refresh moves the upper row away,
    // which would slide the row after it under the pointer.
    QTest::mouseMove(list->viewport(), onLower);
    failAndSettle(upper);
    EXPECT_TRUE(list->holdsNewerList());
    EXPECT_EQ(rowPoint(lower), onLower);  // still drawn where the pointer found it
    EXPECT_FALSE(inRecovered(upper));

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onLower);
    EXPECT_EQ(shell->tabs().active(), VarnuTab::workspace(lower));

    // The person acted: the newer list comes in, the failed one under "Recovered".
    ASSERT_TRUE(test::spinUntil([&] { return !list->holdsNewerList(); }));
    EXPECT_TRUE(inRecovered(upper));
    EXPECT_EQ(rowPoint(lower), onUpper);
}

TEST_F(SidebarPointerTest, ARefreshBetweenPressAndReleaseOpensTheRowThatWasPressed) {
    const auto [upper, lower] = neighbours();
    ASSERT_FALSE(upper.isEmpty());
    const QPoint onLower = rowPoint(lower);
    ASSERT_FALSE(onLower.isNull());

    // The button goes down on the lower row, the list reorders before it comes up, and the
    // release lands where the upper row's neighbour would now be drawn.
    QTest::mouseMove(list->viewport(), onLower);
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, onLower);
    failAndSettle(upper);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, onLower);
    QCoreApplication::processEvents();
    EXPECT_EQ(shell->tabs().active(), VarnuTab::workspace(lower));
    EXPECT_FALSE(shell->tabs().open().contains(VarnuTab::workspace(upper)));
}

TEST_F(SidebarPointerTest, ARefreshThatLeavesTheSameRowUnderThePointerComesInAtOnce) {
    const auto [upper, lower] = neighbours();
    ASSERT_FALSE(upper.isEmpty());
    // Resting on the upper row: the lower one failing moves nothing under the pointer.
    QTest::mouseMove(list->viewport(), rowPoint(upper));
    failAndSettle(lower);
    EXPECT_FALSE(list->holdsNewerList());
    EXPECT_TRUE(inRecovered(lower));
}

}  // namespace
}  // namespace varnu
