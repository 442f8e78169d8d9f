// The account tab's operations against the development control plane: rename, leave,
// delete, create and switch, each reloading the app before it stops being busy, and a
// destructive call in flight answered once, however often it is asked for.
#include <gtest/gtest.h>

#include "devserver/DemoState.h"
#include "features/organisation/OrganisationCalls.h"
#include "features/organisation/OrganisationModel.h"
#include "support/SignedInFixture.h"

namespace varnu {
namespace {

using dev::DemoState;

class OrganisationModelTest : public test::SignedInFixture {
protected:
    void SetUp() override {
        SignedInFixture::SetUp();
        bootServices();
        model = std::make_unique<OrganisationModel>(
            OrganisationCalls::live(services->api(), services->model(), clock), services->model(),
            clock);
    }
    void TearDown() override {
        model.reset();
        SignedInFixture::TearDown();
    }
    QString currentName() {
        const auto& me = services->model().me();
        return me && me->currentAccount ? me->currentAccount->name : QString();
    }
    std::unique_ptr<OrganisationModel> model;
};

TEST_F(OrganisationModelTest, RenameSendsTheTrimmedNameAndShowsSavedForAMoment) {
    test::runTask(model->rename(QStringLiteral("  Demo Two \n")));
    EXPECT_EQ(currentName(), "Demo Two");  // reloaded before the busy flag cleared
    EXPECT_FALSE(model->renaming());
    EXPECT_TRUE(model->renamed());
    clock.advance(std::chrono::milliseconds(1500));
    QCoreApplication::processEvents();
    EXPECT_TRUE(model->renamed());
    clock.advance(std::chrono::milliseconds(200));
    ASSERT_TRUE(test::spinUntil([&] { return !model->renamed(); }));

    // The same name, or nothing, sends nothing.
    const qsizetype sent = server->log().count("PATCH accounts/acc_demo");
    test::runTask(model->rename(QStringLiteral("Demo Two ")));
    test::runTask(model->rename(QStringLiteral("   ")));
    EXPECT_EQ(server->log().count("PATCH accounts/acc_demo"), sent);
}

// The service counts a name as a person reads it: 80 characters, however many code units
// each takes, and not one more.
TEST_F(OrganisationModelTest, NamesAreLimitedToEightyCharactersAsAPersonCountsThem) {
    const QString family = QStringLiteral("👨‍👩‍👧");  // one character, eight code units
    const QString accent = QStringLiteral("e\u0301");             // one character, two code units
    struct Case {
        const char* name;
        QString typed;
        bool accepted;
    };
    const Case cases[] = {
        {"80 letters", QString(80, u'a'), true},
        {"81 letters", QString(81, u'a'), false},
        {"80 families", family.repeated(80), true},
        {"81 families", family.repeated(81), false},
        {"80 accented", accent.repeated(80), true},
        {"81 accented", accent.repeated(81), false},
        {"80 letters inside spaces", QStringLiteral("  ") + QString(80, u'b') + QStringLiteral(" "),
         true},
    };
    for (const Case& c : cases) {
        test::runTask(model->rename(c.typed));
        if (c.accepted) {
            EXPECT_EQ(model->renameError(), std::nullopt) << c.name;
            EXPECT_EQ(currentName(), c.typed.trimmed()) << c.name;
        } else {
            EXPECT_EQ(model->renameError(),
                      "That name can't be used. It has to be 1 to 80 characters.")
                << c.name;
        }
    }
}

TEST_F(OrganisationModelTest, ALeaveInFlightIsAskedForOnceAndStaysBusyUntilTheReload) {
    server->holdNext("POST", "accounts/{id}/leave");
    // The person is the organisation's only owner: make them an admin beside one.
    dev::demo(*server).memberships = {
        {DemoState::kDemoAccountId, DemoState::kDemoUserId, QStringLiteral("admin")},
        {QStringLiteral("acc_side"), DemoState::kDemoUserId, QStringLiteral("member")},
        {DemoState::kDemoAccountId, QStringLiteral("u_ada"), QStringLiteral("owner")}};
    auto first = test::startTask(model->leave());
    ASSERT_TRUE(test::spinUntil([&] { return server->heldCount() == 1; }));
    EXPECT_TRUE(model->leaving());
    test::runTask(model->leave());  // returns at once, sends nothing
    EXPECT_EQ(server->log().count("POST accounts/acc_demo/leave"), 1);
    server->releaseHeld();
    ASSERT_TRUE(test::spinUntil([&] { return first->done; }));
    EXPECT_FALSE(model->leaving());
    EXPECT_EQ(model->leaveError(), std::nullopt);
    ASSERT_TRUE(services->model().me());
    for (const AccountSummary& a : services->model().me()->accounts)
        EXPECT_NE(a.id, DemoState::kDemoAccountId);
}

TEST_F(OrganisationModelTest, TheLastOwnerCannotLeaveAndAnOrganisationWithMembersStays) {
    test::runTask(model->leave());
    EXPECT_EQ(model->leaveError(),
              "You're the only owner of Demo Organisation, so leaving would leave it with "
              "nobody in charge. Promote somebody in Team first — or delete the organisation "
              "if you mean to disband it.");

    // Deleting needs the exact name typed; the demo organisation still has Ada.
    model->openDelete();
    model->setDeleteTyped(QStringLiteral("demo organisation"));
    test::runTask(model->deleteOrganisation());
    EXPECT_EQ(server->log().count("DELETE accounts/acc_demo"), 0);
    model->setDeleteTyped(QStringLiteral(" Demo Organisation "));
    test::runTask(model->deleteOrganisation());
    EXPECT_EQ(model->deleteError(),
              "Demo Organisation still has 2 members. Remove everybody but yourself in Team, "
              "then delete it.");
    EXPECT_TRUE(model->deleteOpen());  // the confirm step stays open for another try
    EXPECT_FALSE(model->deleting());
}

TEST_F(OrganisationModelTest, CreateDeleteAndSwitchReloadTheApp) {
    test::runTask(model->create(QStringLiteral("  Fresh Co ")));
    EXPECT_EQ(model->createError(), std::nullopt);
    QString fresh;
    for (const AccountSummary& a : services->model().me()->accounts)
        if (a.name == u"Fresh Co")
            fresh = a.id;
    ASSERT_FALSE(fresh.isEmpty());

    // Switching to the current organisation sends nothing; to another one it moves.
    const qsizetype posted = server->log().count("POST me/current-account");
    test::runTask(model->switchTo(*services->model().me()->currentAccount));
    EXPECT_EQ(server->log().count("POST me/current-account"), posted);
    AccountSummary target;
    target.id = fresh;
    test::runTask(model->switchTo(target));
    EXPECT_EQ(services->model().me()->currentAccount->id, fresh);
    EXPECT_EQ(model->switcher().switchingTo(), std::nullopt);

    // The person alone in it: it goes, and the app reloads without it.
    model->openDelete();
    model->setDeleteTyped(QStringLiteral("Fresh Co"));
    test::runTask(model->deleteOrganisation());
    EXPECT_EQ(model->deleteError(), std::nullopt);
    EXPECT_FALSE(model->deleteOpen());
    EXPECT_FALSE(model->deleting());
    for (const AccountSummary& a : services->model().me()->accounts)
        EXPECT_NE(a.id, fresh);

    server->failNext("POST", "accounts", 400, "invalid_name");
    test::runTask(model->create(QStringLiteral("x")));
    EXPECT_EQ(model->createError(), "That name can't be used. It has to be 1 to 80 characters.");
}

}  // namespace
}  // namespace varnu
