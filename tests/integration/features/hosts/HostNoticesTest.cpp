// The hosts store's notices that belong to no machine, against the development control plane:
// accepting a host invitation from the agents list (and its refusal) and removing a machine
// say what happened in the agents list, where the invitation was; no host's page shows them.
#include <gtest/gtest.h>

#include "HostPageFixture.h"
#include "features/hosts/ui/HostsRule.h"
#include "wire/WireAgentUsers.h"

namespace varnu {
namespace {

using test::runTask;
using test::spinUntil;

class HostNoticesTest : public test::HostPageFixture {
protected:
    SidebarListView* agentsList() {
        auto* sidebar = shell->findChild<Sidebar*>("sidebar");
        sidebar->setMode(SidebarMode::agents);
        return sidebar->list();
    }
    // The agents list's item for the store's notice, or -1.
    qsizetype noticeRule() {
        SidebarListView* list = agentsList();
        list->refresh(list->state(), clock.now());
        const auto& items = list->list().items;
        for (qsizetype i = 0; i < items.size(); ++i)
            if (items[i].kind == SidebarItem::Kind::rule &&
                items[i].index == SidebarList::kHostsNoticeRule)
                return i;
        return -1;
    }
    // The notice reads `text` in the agents list, on screen with a size, and the host's page
    // shows no banner of it.
    void expectShown(const QString& text, bool failed) {
        qsizetype rule = -1;
        ASSERT_TRUE(spinUntil([&] {
            rule = noticeRule();
            return rule >= 0 && agentsList()->list().items[rule].text() == text;
        })) << "wanted: "
            << text.toStdString() << "\nstore: "
            << (hosts().notice() ? hosts().notice()->text.toStdString() : std::string("none"));
        SidebarListView* list = agentsList();
        const SidebarItem& item = list->list().items[rule];
        EXPECT_EQ(item.failed, failed) << text.toStdString();
        EXPECT_TRUE(list->isVisible());
        const QRect shown = list->itemRect(rule);
        EXPECT_GT(shown.height(), 0);
        EXPECT_GT(shown.width(), 0);
        EXPECT_TRUE(list->viewport()->rect().intersects(shown)) << text.toStdString();
        EXPECT_FALSE(list->partRect(rule, SidebarListView::Action::ruleAction).isEmpty());
        for (HostsRule* banner : page->findChildren<HostsRule*>())
            EXPECT_FALSE(banner->isVisible() && banner->text() == text) << text.toStdString();
    }
    void dismiss() {
        const qsizetype rule = noticeRule();
        ASSERT_GE(rule, 0);
        ASSERT_TRUE(agentsList()->press(rule, SidebarListView::Action::ruleAction));
        EXPECT_FALSE(hosts().notice().has_value());
        ASSERT_TRUE(spinUntil([&] { return noticeRule() < 0; }));
    }
    void invite(const QString& unixUser) {
        runTask(
            sendAgentInvitation(services->api(), demoHost().id,
                                SendAgentInvitationRequest{dev::DemoState::kDemoEmail, unixUser}));
        runTask(hosts().refresh());
    }
};

TEST_F(HostNoticesTest, AcceptedRefusedAndRemovedShowInTheAgentsList) {
    invite("ci");
    ASSERT_EQ(hosts().myInvites().size(), 1);

    // A refused acceptance says why, where the invitation is still listed.
    server->failNext("POST", "agent/invitations/{token}/accept", 409, "invitation_used",
                     "That invitation was already used.");
    pressInvitation(0);
    ASSERT_TRUE(spinUntil([&] { return hosts().notice().has_value(); }));
    ASSERT_EQ(hosts().notice()->tone, HostsTone::failed);
    expectShown(hosts().notice()->text + (hosts().notice()->detail
                                              ? QStringLiteral(" ") + *hosts().notice()->detail
                                              : QString()),
                true);
    dismiss();
    ASSERT_EQ(hosts().myInvites().size(), 1);

    pressInvitation(0);
    expectShown("You can now work on Dev box as ci.", false);
    dismiss();

    // Removing a machine: it leaves the list, and the list says so.
    const AgentHost laptop = *hosts().host(QStringLiteral("h_laptop"));
    auto removing = test::startTask(hosts().remove(laptop));
    answer(true);
    ASSERT_TRUE(spinUntil([&] { return removing->done; }));
    expectShown(hostDisplayName(laptop) + " removed.", false);
}

}  // namespace
}  // namespace varnu
