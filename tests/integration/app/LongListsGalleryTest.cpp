// The long lists in the main window against the development control plane seeded large: the
// team tab with 10,000 members and the news page with 1,000 announcements, each shown as one
// painted list, drawn in light and dark at 1100 by 700 to be looked at.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>

#include "app/ui/WorkspaceListView.h"
#include "devserver/LongListSeed.h"
#include "features/settings/SettingsTab.h"
#include "features/settings/ui/SettingsDetail.h"
#include "features/support/ui/NewsList.h"
#include "features/support/ui/NewsView.h"
#include "features/team/ui/TeamMemberList.h"
#include "support/RenderChecks.h"
#include "support/ScopedTheme.h"
#include "support/SignedInFixture.h"

namespace varnu {
namespace {

using test::spinUntil;

constexpr QSize kLongListsShot{1100, 700};
// Ten thousand members read and decoded under the sanitizers, beside other tests: ample time.
constexpr int kLongListsWaitMs = 60'000;

class LongListsGalleryTest : public test::SignedInFixture,
                             public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        SignedInFixture::SetUp();
        themed = std::make_unique<test::ScopedTheme>(GetParam());
        dev::seedLongLists(*server, {10'000, 1'000, 0});
        bootServices();
        showShell(kLongListsShot);
        // The one-time offer to turn notifications on would sit over the pages.
        if (auto* notNow = shell->findChild<QAbstractButton*>("consentNotNow"))
            notNow->click();
    }
    void TearDown() override {
        SignedInFixture::TearDown();
        themed.reset();
    }
    static QScrollArea* pageOf(QWidget* list) {
        for (QWidget* w = list->parentWidget(); w; w = w->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(w))
                return area;
        }
        return nullptr;
    }
    // Scrolls the page holding `list` so its middle is in view, and the list to its middle,
    // then writes the window.
    void shoot(PaintedList* list, const QString& name) {
        if (QScrollArea* area = pageOf(list))
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 2);
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const QString out =
            QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("long-lists-gallery");
        QDir().mkpath(out);
        const QImage shot = shell->grab().toImage();
        EXPECT_GT(test::distinctColours(shot), 8);
        EXPECT_TRUE(shot.save(
            QStringLiteral("%1/%2-%3.png")
                .arg(out, name, GetParam() ? QStringLiteral("dark") : QStringLiteral("light"))));
    }
    std::unique_ptr<test::ScopedTheme> themed;
};

TEST_P(LongListsGalleryTest, TenThousandMembersShowAsOnePaintedList) {
    shell->openSettings(SettingsTab::team);
    auto* detail = qobject_cast<SettingsDetail*>(shell->page());
    ASSERT_NE(detail, nullptr);
    TeamMemberList* list = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            list = detail->findChild<TeamMemberList*>("teamMemberList");
            return list && list->count() > 10'000;
        },
        kLongListsWaitMs));
    EXPECT_TRUE(list->isVisible());
    // Every member is laid out, none is a widget.
    EXPECT_LT(detail->findChildren<QWidget*>().size(), 400);
    shoot(list, QStringLiteral("team-10000"));

    // The last member is reached, painted and under the pointer: the page scrolled to its end,
    // then the list (a page holding every row at full height cut the roster off near 7,600).
    QScrollArea* page = pageOf(list);
    ASSERT_NE(page, nullptr);
    page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QApplication::processEvents();
    const int last = list->count() - 1;
    const QRect rect = list->rowRect(last);
    EXPECT_TRUE(list->visibleRegion().boundingRect().contains(rect))
        << "last row " << rect.top() << ".." << rect.bottom() << " in a list " << list->height()
        << " tall";
    EXPECT_EQ(list->rowAt(rect.center()), last);
    EXPECT_GT(test::distinctColours(list->grab(rect).toImage()), 3);
    const AccountMember& member = list->members().back();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(face, nullptr);
    ASSERT_EQ(face->childCount(), list->count());
    EXPECT_TRUE(
        face->child(last)->text(QAccessible::Name).startsWith(TeamMemberList::shownName(member)));
    EXPECT_FALSE(face->child(last)->state().offscreen);
}

TEST_P(LongListsGalleryTest, AThousandAnnouncementsShowAsOnePaintedList) {
    shell->tabs().setActive(VarnuTab::news());
    NewsList* list = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            auto* page = qobject_cast<NewsView*>(shell->page());
            list = page ? page->list() : nullptr;
            return list && list->count() > 1'000;
        },
        kLongListsWaitMs));
    EXPECT_TRUE(list->isVisible());
    ASSERT_TRUE(spinUntil([&] { return list->height() == list->heightForWidth(list->width()); }));
    shoot(list, QStringLiteral("news-1000"));
}

INSTANTIATE_TEST_SUITE_P(Themes, LongListsGalleryTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "dark" : "light"; });

}  // namespace
}  // namespace varnu
