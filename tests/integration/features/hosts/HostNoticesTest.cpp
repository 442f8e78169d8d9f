// The hosts store's notices that belong to no machine, against the development control plane:
// accepting a host invitation from the agents list (and its refusal) and removing a machine
// say what happened in the agents list, where the invitation was; no host's page shows them.
// The list is read as shown, with the pointer resting on it where the person pressed.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <algorithm>

#include "HostPageFixture.h"
#include "features/hosts/ui/HostsRule.h"
#include "wire/WireAgentUsers.h"

namespace varnu {
namespace {

using test::runTask;
using test::spinUntil;

const QString kAccepted = QStringLiteral("You can now work on Dev box as ci.");

class HostNoticesTest : public test::HostPageFixture {
protected:
    // The agents list's item for the store's notice, as shown, or -1.
    qsizetype noticeRule() {
        const auto& items = agentsList()->list().items;
        for (qsizetype i = 0; i < items.size(); ++i)
            if (items[i].kind == SidebarItem::Kind::rule &&
                items[i].index == SidebarList::kHostsNoticeRule)
                return i;
        return -1;
    }
    bool showsNotice(const QString& text) {
        const qsizetype rule = noticeRule();
        return rule >= 0 && agentsList()->list().items[rule].text() == text;
    }
    // The rows of machines the list shows.
    qsizetype hostRows() {
        const auto& items = agentsList()->list().items;
        return std::count_if(items.begin(), items.end(), [](const SidebarItem& item) {
            return item.kind == SidebarItem::Kind::hostRow;
        });
    }
    // The notice reads `text` in the agents list, on screen with a size, and the host's page
    // shows no banner of it.
    void expectShown(const QString& text, bool failed) {
        ASSERT_TRUE(spinUntil([&] { return showsNotice(text); }))
            << "wanted: " << text.toStdString() << "\nstore: "
            << (hosts().notice() ? hosts().notice()->text.toStdString() : std::string("none"));
        SidebarListView* list = agentsList();
        const qsizetype rule = noticeRule();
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
        SidebarListView* list = agentsList();
        click(*list, list->partRect(rule, SidebarListView::Action::ruleAction).center());
        EXPECT_FALSE(hosts().notice().has_value());
        ASSERT_TRUE(spinUntil([&] { return noticeRule() < 0; }));
    }
    // An invitation arrives while the pointer is away from the list (a list that arrives
    // under it waits for it to leave).
    void invite(const QString& unixUser) {
        QTest::mouseMove(page, page->rect().center());
        runTask(
            sendAgentInvitation(services->api(), demoHost().id,
                                SendAgentInvitationRequest{dev::DemoState::kDemoEmail, unixUser}));
        runTask(hosts().refresh());
        ASSERT_TRUE(spinUntil([&] { return invitationRule(*agentsList(), 0) >= 0; }));
    }
    int acceptsSent(size_t from) const {
        int n = 0;
        for (const QString& sent : sentSince(from))
            n += sent.startsWith("POST agent/invitations/") && sent.endsWith("/accept") ? 1 : 0;
        return n;
    }
    // A rule shows its whole text: the text fits the box it is drawn in, and the box lies in
    // the item.
    void expectWhole(qsizetype index) {
        SidebarListView* list = agentsList();
        const std::optional<SidebarListView::ItemText> text = list->itemText(index);
        ASSERT_TRUE(text);
        const int needed = QFontMetrics(text->font)
                               .boundingRect(QRect(0, 0, text->rect.width(), 100000),
                                             Qt::AlignLeft | Qt::TextWordWrap, text->text)
                               .height();
        EXPECT_GE(text->rect.height(), needed) << text->text.toStdString();
        EXPECT_TRUE(list->itemRect(index).contains(text->rect)) << text->text.toStdString();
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
    expectShown(kAccepted, false);
    dismiss();

    // Removing a machine: it leaves the list, and the list says so.
    const AgentHost laptop = *hosts().host(QStringLiteral("h_laptop"));
    auto removing = test::startTask(hosts().remove(laptop));
    answer(true);
    ASSERT_TRUE(spinUntil([&] { return removing->done; }));
    expectShown(hostDisplayName(laptop) + " removed.", false);
}

TEST_F(HostNoticesTest, WhatTheAcceptCausedShowsAtOnceUnderTheRestingPointer) {
    invite("ci");
    SidebarListView* list = agentsList();
    pressInvitation(0);
    // The pointer has not left the list: the notice and the list without the invitation
    // come in as they arrive, and nothing waits for the pointer.
    ASSERT_TRUE(spinUntil([&] { return showsNotice(kAccepted); }));
    ASSERT_TRUE(spinUntil([&] { return invitationRule(*list, 0) < 0; }));
    EXPECT_FALSE(list->holdsNewerList());
    expectShown(kAccepted, false);
    ASSERT_TRUE(spinUntil([&] { return hostRows() == hosts().hosts().size(); }));
    EXPECT_TRUE(list->viewport()->underMouse());
}

TEST_F(HostNoticesTest, AnAcceptInFlightIsBusyAndASecondPressSendsNothing) {
    struct Case {
        const char* name;
        // The answer held back: the acceptance itself, or the invitations it reloads after.
        QString method;
        QString pattern;
    };
    const Case cases[] = {
        {"while the acceptance is out", "POST", "agent/invitations/{token}/accept"},
        {"while its lists come back", "GET", "agent/invitations/mine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        invite("ci");
        SidebarListView* list = agentsList();
        const size_t from = server->requests().size();
        const qsizetype rule = invitationRule(*list, 0);
        ASSERT_GE(rule, 0);
        const QPoint accept = list->partRect(rule, SidebarListView::Action::ruleAction).center();
        server->holdNext(c.method, c.pattern);
        click(*list, accept);
        ASSERT_TRUE(spinUntil([&] { return acceptsSent(from) == 1; }));
        if (c.method == "GET")
            ASSERT_TRUE(spinUntil([&] { return showsNotice(kAccepted); }));
        // The Accept that was pressed is still there, busy: a press on it does nothing.
        const qsizetype stale = invitationRule(*list, 0);
        ASSERT_GE(stale, 0);
        EXPECT_FALSE(
            list->hitAt(list->partRect(stale, SidebarListView::Action::ruleAction).center()));
        click(*list, list->partRect(stale, SidebarListView::Action::ruleAction).center());
        test::runEventsFor(120);
        server->releaseHeld();
        ASSERT_TRUE(
            spinUntil([&] { return invitationRule(*list, 0) < 0 && showsNotice(kAccepted); }));
        EXPECT_EQ(acceptsSent(from), 1);
        dismiss();
    }
}

TEST_F(HostNoticesTest, InvitationsAndLongNoticesShowWholeAtEveryWidth) {
    invite("ci");
    SidebarListView* list = agentsList();
    // The time-out notice is the longest sentence the list shows: the acceptance is never
    // answered.
    server->holdNext("POST", "agent/invitations/{token}/accept");
    const size_t from = server->requests().size();
    pressInvitation(0);
    ASSERT_TRUE(spinUntil([&] { return acceptsSent(from) == 1; }));
    clock.advance(std::chrono::seconds(20));
    const QString late = HostsFailure::timedOut().text();
    ASSERT_TRUE(spinUntil([&] { return showsNotice(late); }));

    const qsizetype invitation = invitationRule(*list, 0);
    ASSERT_GE(invitation, 0);
    // At the sidebar's own width the invitation wraps to three lines or more.
    const std::optional<SidebarListView::ItemText> text = list->itemText(invitation);
    ASSERT_TRUE(text);
    const QFontMetrics metrics(text->font);
    EXPECT_GE(
        metrics.boundingRect(QRect(0, 0, text->rect.width(), 100000), Qt::TextWordWrap, text->text)
            .height(),
        3 * metrics.lineSpacing() - 2);
    expectWhole(invitation);
    expectWhole(noticeRule());

    // A narrower list measures its rows again.
    const int before = list->itemRect(noticeRule()).height();
    list->resize(list->width() - 60, list->height());
    EXPECT_GT(list->itemRect(noticeRule()).height(), before);
    expectWhole(invitationRule(*list, 0));
    expectWhole(noticeRule());
    server->releaseHeld();
}

}  // namespace
}  // namespace varnu
