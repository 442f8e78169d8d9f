// A host's page in the real shell, against the development control plane: it opens from
// the sidebar's host row, every control on it can be reached and named, and the sidebar's
// "Add agent" puts up the enrolment sheet.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/AppServices.h"
#include "app/ui/WorkspaceListView.h"
#include "design/ui/SheetHost.h"
#include "design/ui/ThemedLabel.h"
#include "design/ui/VarnuField.h"
#include "design/ui/VarnuSegment.h"
#include "devserver/DemoState.h"
#include "features/hosts/HostsModel.h"
#include "features/hosts/ui/HostDetailView.h"
#include "features/hosts/ui/HostEnrolSheet.h"
#include "features/hosts/ui/HostsButton.h"
#include "features/hosts/ui/HostsKeyValue.h"
#include "features/hosts/ui/HostsRule.h"
#include "features/shell/ui/Sidebar.h"
#include "features/shell/ui/SidebarListView.h"
#include "platform/SecretStore.h"
#include "state/AppModel.h"
#include "state/NavigationData.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"
#include "support/SignedInFixture.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu {
namespace {

using test::spinUntil;

class HostPageTest : public test::SignedInFixture {
protected:
    void SetUp() override {
        clock.setNow(QDateTime::currentDateTimeUtc());
        SignedInFixture::SetUp();
        bootServices();
        showShell(QSize(1200, 900));
        ASSERT_TRUE(spinUntil([&] { return shell->hosts().hasLoaded(); }));
        // The hosts and "Add agent" are in the sidebar's agents list.
        shell->findChild<Sidebar*>("sidebar")->setMode(SidebarMode::agents);
        QCoreApplication::processEvents();
    }
    SidebarListView* sidebarList() const { return shell->findChild<Sidebar*>("sidebar")->list(); }
    qsizetype itemOf(SidebarItem::Kind kind, qsizetype index = -1) const {
        const auto& items = sidebarList()->list().items;
        for (qsizetype i = 0; i < items.size(); ++i)
            if (items[i].kind == kind && (index < 0 || items[i].index == index))
                return i;
        return -1;
    }
};

TEST_F(HostPageTest, TheHostRowOpensItsPageWhereEveryControlIsNamedAndReachable) {
    sidebarList()->refresh(sidebarList()->state(), clock.now());
    const HostList& hosts = shell->hosts().hosts();
    qsizetype demo = -1;
    for (qsizetype i = 0; i < hosts.size(); ++i)
        if (hosts[i].id == dev::DemoState::kDemoHostId)
            demo = i;
    ASSERT_GE(demo, 0);
    const qsizetype row = itemOf(SidebarItem::Kind::hostRow, demo);
    ASSERT_GE(row, 0);
    ASSERT_TRUE(sidebarList()->press(row, SidebarListView::Action::openHost));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* page = qobject_cast<HostDetailView*>(shell->page());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->hostId(), dev::DemoState::kDemoHostId);

    // The first loads and the orphan poll fill the sections in.
    ASSERT_TRUE(spinUntil([&] {
        return page->findChild<QWidget*>("hostPeopleCard") &&
               page->findChild<QWidget*>("hostOrphans");
    }));
    auto* title = page->findChild<ThemedLabel*>("hostTitle");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), hostDisplayName(*shell->hosts().host(page->hostId())));

    // Every control has a name a screen reader reads and takes keyboard focus.
    const QList<QAbstractButton*> buttons = page->findChildren<QAbstractButton*>();
    ASSERT_GT(buttons.size(), 8);
    for (QAbstractButton* b : buttons) {
        if (!b->isVisibleTo(page))
            continue;
        EXPECT_FALSE(b->accessibleName().isEmpty()) << b->objectName().toStdString();
        EXPECT_TRUE(b->focusPolicy() & Qt::TabFocus) << b->objectName().toStdString();
    }

    // Key-value rows read as lines: the label and the value's first text share a baseline,
    // and a tool's path that fits the row is not broken at its slashes.
    // The page rebuilds its sections as loads land: look the section up each time.
    const auto tools = [&] { return page->findChild<QWidget*>("hostCodingAgents"); };
    ASSERT_TRUE(
        spinUntil([&] { return tools() && !tools()->findChildren<HostsKeyValue*>().isEmpty(); }));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const auto baseline = [](const QLabel* label, const QWidget* to) {
        return label->mapTo(to, QPoint(0, label->contentsRect().top())).y() +
               label->fontMetrics().ascent();
    };
    const QList<HostsKeyValue*> rows = page->findChildren<HostsKeyValue*>();
    ASSERT_FALSE(rows.isEmpty());
    for (HostsKeyValue* kv : rows) {
        const QLabel* first = nullptr;
        for (const QWidget* w = kv->value(); w && !first;) {
            first = qobject_cast<const QLabel*>(w);
            w = w->layout() && w->layout()->count() ? w->layout()->itemAt(0)->widget() : nullptr;
        }
        if (!first || !kv->isVisibleTo(page))
            continue;
        EXPECT_NEAR(baseline(kv->label(), kv), baseline(first, kv), 1)
            << kv->label()->text().toStdString();
    }
    for (HostsKeyValue* kv : tools()->findChildren<HostsKeyValue*>()) {
        for (const QLabel* path : kv->value()->findChildren<QLabel*>()) {
            if (path->text().startsWith(u'/') && path->isVisibleTo(page)) {
                EXPECT_GE(path->width(), path->fontMetrics().horizontalAdvance(path->text()))
                    << path->text().toStdString();
                EXPECT_LT(path->height(), 2 * path->fontMetrics().lineSpacing())
                    << path->text().toStdString();
            }
        }
    }

    // Rename opens its sheet over the window; Escape takes it down.
    QTest::mouseClick(page->findChild<HostsButton*>("hostRename"), Qt::LeftButton);
    ASSERT_TRUE(page->sheet());
    EXPECT_EQ(page->sheet()->objectName(), "hostRenameSheet");
    QTest::keyClick(page->sheet(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(page->sheet());

    // A ping lands in the agent section.
    QTest::mouseClick(page->findChild<HostsButton*>("hostPing"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return page->findChild<QWidget*>("hostPingOutcome"); }));
}

// The page's sections grow with the window: they fill the page's width up to one long
// column (they stopped at 720 px, half of a maximised window).
TEST_F(HostPageTest, TheSectionsGrowWithTheWindow) {
    shell->tabs().openHost(dev::DemoState::kDemoHostId);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* page = qobject_cast<HostDetailView*>(shell->page());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(spinUntil([&] { return page->findChild<QWidget*>("hostColumn"); }));
    const auto columnWidth = [&](QSize window) {
        shell->resize(window);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        auto* column = page->findChild<QWidget*>("hostColumn");
        return column ? column->width() : 0;
    };
    const int atDefault = columnWidth({1100, 700});
    const int atWide = columnWidth({1600, 900});
    const int atMaximised = columnWidth({1920, 1080});
    EXPECT_GT(atDefault, 720);
    EXPECT_GE(atWide - atDefault, 300);
    EXPECT_GE(atMaximised, 1100);
    EXPECT_GE(page->width() - atMaximised, 0);
}

TEST_F(HostPageTest, AddAgentOpensTheEnrolmentSheet) {
    const qsizetype add = itemOf(SidebarItem::Kind::addAgent);
    ASSERT_GE(add, 0);
    ASSERT_TRUE(sidebarList()->press(add, SidebarListView::Action::enrol));
    ASSERT_TRUE(shell->enrolSheet());
    auto* sheet = qobject_cast<HostEnrolSheet*>(shell->enrolSheet()->card());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->door(), EnrolTexts::Door::machine);
    EXPECT_EQ(sheet->doorPicker()->optionCount(), 2);  // no host tab is active
}

}  // namespace
}  // namespace varnu
