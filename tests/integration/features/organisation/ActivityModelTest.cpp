// The activity model against the development control plane: the audit trail in pages merged
// by id, its actors named from the members, and pages that arrive for an organisation the
// person has left behind.
#include <gtest/gtest.h>

#include "devserver/DemoState.h"
#include "devserver/TeamArea.h"
#include "features/hosts/HostsModel.h"
#include "features/organisation/ActivityModel.h"
#include "features/organisation/OrganisationCalls.h"
#include "features/shell/OrganisationSwitcher.h"
#include "support/SignedInFixture.h"

namespace varnu {
namespace {

using dev::DemoState;

AuditEvent event(const QString& id, const char* action, int minutesAgo,
                 const char* actor = "u_ada") {
    AuditEvent e;
    e.id = id;
    e.actorType = QStringLiteral("user");
    e.actorId = QString::fromLatin1(actor);
    e.action = QString::fromLatin1(action);
    e.occurredAt = DemoState::now().addSecs(-60LL * minutesAgo);
    return e;
}

class ActivityModelTest : public test::SignedInFixture {
protected:
    void SetUp() override {
        SignedInFixture::SetUp();
        bootServices();
        auto agents = std::make_unique<HostsModel>(clock);
        agents->attach(services->model(), HostsCalls::live(services->api()));
        model = std::make_unique<ActivityModel>(ActivityCalls::live(services->api()),
                                                std::move(agents), services->model(), clock);
    }
    void TearDown() override {
        model.reset();
        SignedInFixture::TearDown();
    }
    std::vector<AuditEvent>& trail(const QString& account) {
        return dev::teamArea(*server).audit[account];
    }
    void switchTo(const QString& account) {
        ASSERT_EQ(test::runTask(OrganisationSwitcher::switchAccount(
                      &services->model(), &services->api(), &clock, account)),
                  std::nullopt);
        ASSERT_EQ(model->accountId(), account);
    }
    std::unique_ptr<ActivityModel> model;
};

TEST_F(ActivityModelTest, PagesMergeByIdAndActorsAreNamedFromTheMembers) {
    // Newest first: ten events, two of them bookkeeping the list only counts.
    std::vector<AuditEvent>& demo = trail(DemoState::kDemoAccountId);
    demo.clear();
    for (int i = 0; i < 10; ++i)
        demo.push_back(event(QStringLiteral("e%1").arg(i),
                             i % 5 == 4 ? "agent.token_registered" : "workspace.spawned", i,
                             i % 2 ? "u_ada" : DemoState::kDemoUserId));
    demo[1].actorType = QStringLiteral("agent");
    demo[2].actorId = QStringLiteral("u_gone");
    demo[3].actorType = QString();

    test::runTask(model->loadAudit(false));
    ASSERT_TRUE(model->audit().isLoaded());
    EXPECT_EQ(model->audit().value()->events.size(), 10u);
    EXPECT_EQ(model->readableEvents().size(), 8u);
    EXPECT_EQ(model->unlistedCount(), 2);
    EXPECT_FALSE(model->canLoadMore());
    const auto& shown = model->readableEvents();
    EXPECT_EQ(model->actorName(shown[0]), "You");
    EXPECT_EQ(model->actorName(shown[1]), "An agent");
    EXPECT_EQ(model->actorName(shown[2]), "Someone");  // not among the members
    EXPECT_EQ(model->actorName(shown[3]), "Varnu");
    EXPECT_NE(model->actorName(shown[4]), "Someone");  // Ada, by name or address

    // Loaded for this organisation: an unforced load sends nothing.
    const qsizetype asked = server->log().count("GET accounts/acc_demo/audit");
    test::runTask(model->loadAudit(false));
    EXPECT_EQ(server->log().count("GET accounts/acc_demo/audit"), asked);
}

TEST_F(ActivityModelTest, OlderPagesAddOnlyEventsNotListedYet) {
    // 450 events: the server answers 200 a page with the cursor of the last one.
    std::vector<AuditEvent>& demo = trail(DemoState::kDemoAccountId);
    demo.clear();
    for (int i = 0; i < 450; ++i)
        demo.push_back(event(QStringLiteral("e%1").arg(i), "workspace.spawned", i));
    test::runTask(model->loadAudit(false));
    ASSERT_TRUE(model->canLoadMore());
    // The next page repeats the last event shown and one event twice.
    AuditEvent repeated = demo[199];
    repeated.occurredAt = demo[200].occurredAt->addSecs(-1);
    demo.insert(demo.begin() + 201, repeated);
    demo.insert(demo.begin() + 203, demo[202]);
    test::runTask(model->loadMore());
    const auto& events = model->audit().value()->events;
    QSet<QString> ids;
    for (const AuditEvent& e : events)
        ids.insert(e.id);
    EXPECT_EQ(qsizetype(ids.size()), qsizetype(events.size()));  // every id once
    EXPECT_EQ(events.size(), 398u);                              // 200 + 198 new
    EXPECT_EQ(events[200].id, "e200");                           // older below newer
    EXPECT_TRUE(model->canLoadMore());

    server->failNext("GET", "accounts/{id}/audit", 503, "");
    test::runTask(model->loadMore());
    EXPECT_EQ(model->moreFailure(), "Varnu is having trouble right now. Try again in a moment.");
    EXPECT_EQ(model->audit().value()->events.size(), 398u);
    test::runTask(model->loadMore());
    EXPECT_EQ(model->moreFailure(), std::nullopt);
    EXPECT_FALSE(model->canLoadMore());  // the oldest page has no cursor
}

// A page asked for one organisation that answers after the person switched to another
// belongs to the trail it was asked for: it is dropped, never merged into the new one.
TEST_F(ActivityModelTest, APageArrivingAfterTheOrganisationChangedIsDropped) {
    std::vector<AuditEvent>& demo = trail(DemoState::kDemoAccountId);
    demo.clear();
    for (int i = 0; i < 300; ++i)
        demo.push_back(event(QStringLiteral("demo%1").arg(i), "workspace.spawned", i));
    trail(QStringLiteral("acc_side")) = {event("side0", "account.renamed", 1)};

    // An older page in flight while the organisation changes.
    test::runTask(model->loadAudit(false));
    ASSERT_TRUE(model->canLoadMore());
    server->holdNext("GET", "accounts/{id}/audit");
    auto older = test::startTask(model->loadMore());
    ASSERT_TRUE(test::spinUntil([&] { return server->heldCount() == 1; }));
    switchTo(QStringLiteral("acc_side"));
    test::runTask(model->loadAudit(false));
    ASSERT_EQ(model->audit().value()->events.size(), 1u);
    server->releaseHeld();
    ASSERT_TRUE(test::spinUntil([&] { return older->done; }));
    ASSERT_TRUE(model->audit().isLoaded());
    ASSERT_EQ(model->audit().value()->events.size(), 1u);
    EXPECT_EQ(model->audit().value()->events[0].id, "side0");
    EXPECT_FALSE(model->loadingMore());

    // A first page in flight while the organisation changes back.
    server->holdNext("GET", "accounts/{id}/audit");
    auto first = test::startTask(model->loadAudit(true));
    ASSERT_TRUE(test::spinUntil([&] { return server->heldCount() == 1; }));
    switchTo(DemoState::kDemoAccountId);
    test::runTask(model->loadAudit(false));
    ASSERT_EQ(model->audit().value()->events.front().id, "demo0");
    server->releaseHeld();
    ASSERT_TRUE(test::spinUntil([&] { return first->done; }));
    EXPECT_EQ(model->audit().value()->events.front().id, "demo0");
    EXPECT_EQ(model->audit().value()->events.size(), 200u);
}

TEST_F(ActivityModelTest, NoOrganisationAndHostOrder) {
    dev::demo(*server).user(DemoState::kDemoUserId)->currentAccountId.reset();
    test::runTask(services->model().reload());
    test::runTask(model->loadAudit(false));
    ASSERT_TRUE(model->audit().isFailed());
    EXPECT_EQ(model->audit().failure(),
              "You're not in an organisation yet, so there is no activity to show.");
    EXPECT_FALSE(model->canManage());
    EXPECT_TRUE(model->pendingRequests().isEmpty());

    auto host = [](const char* id, const char* name, std::optional<QString> nick = {}) {
        AgentHost h;
        h.id = QString::fromLatin1(id);
        h.hostname = QString::fromLatin1(name);
        h.nickname = std::move(nick);
        return h;
    };
    const QList<AgentHost> ordered = ActivityModel::ordered(
        {host("a", "build-10"), host("b", "build-9"), host("c", "zed", QString()),
         host("d", "Alpha"), host("e", "alpha")});
    QStringList ids;
    for (const AgentHost& h : ordered)
        ids << h.id;
    EXPECT_EQ(ids, (QStringList{"c", "d", "e", "b", "a"}));
}

}  // namespace
}  // namespace varnu
