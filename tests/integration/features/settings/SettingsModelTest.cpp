/*
 * Runs the settings model's calls against the development server of a signed-in app and checks
 * both ends: what the model answers and what the server received or stored. Each call is a
 * coroutine that gives nullopt when there is nothing to report, or else the sentence to show the
 * person. Refusals and delays are set up on the server before the call they are meant for. Time is
 * the fixture's clock, so the deadline test moves it by hand.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "devserver/DemoState.h"
#include "devserver/TeamArea.h"
#include "features/settings/SettingsCalls.h"
#include "features/settings/SettingsModel.h"
#include "support/SignedInFixture.h"

namespace varnu {
namespace {

using dev::DemoState;

class SettingsModelTest : public test::SignedInFixture {
protected:
    void SetUp() override {
        SignedInFixture::SetUp();
        bootServices();
        // Needs bootServices() first, since the calls go through its API client and the settings
        // model works with its app model.
        model = std::make_unique<SettingsModel>(SettingsCalls::live(services->api()),
                                                services->model(), clock);
    }
    // The model is destroyed first because it was built on the services and clock of the base
    // fixture.
    void TearDown() override {
        model.reset();
        SignedInFixture::TearDown();
    }
    // The server's own record of the person, so a check on it shows what was stored and not what
    // the model assumes.
    dev::DemoUser& me() { return *dev::demo(*server).user(DemoState::kDemoUserId); }
    // The JSON body of the last request to `line` ("PATCH me").
    QJsonObject lastBody(const QString& method, const QString& path) {
        // Kept as a local copy so both iterators belong to one list, and searched from the back
        // because a test may send the same request several times.
        const auto requests = server->requests();
        for (auto it = requests.rbegin(); it != requests.rend(); ++it)
            if (it->method == method && it->path == path)
                return QJsonDocument::fromJson(it->body).object();
        // An ASSERT can't be used in a function that returns a value, so this records the failure
        // and the empty object lets the test go on.
        ADD_FAILURE() << "no " << method.toStdString() << " " << path.toStdString();
        return {};
    }
    std::unique_ptr<SettingsModel> model;
};

TEST_F(SettingsModelTest, DisplayNameIsSentTrimmedOrClearedAndNeverCarriesTheTheme) {
    EXPECT_EQ(test::runTask(model->saveDisplayName(QStringLiteral("  Ada L. \n"))), std::nullopt);
    EXPECT_EQ(me().displayName, "Ada L.");
    EXPECT_FALSE(lastBody("PATCH", "me").contains("terminalTheme"));
    EXPECT_TRUE(model->action(SettingsAction::displayName).succeeded);

    // Trimming leaves nothing of this name, so it is sent as an explicit null, with the key
    // present, and the server clears the name.
    EXPECT_EQ(test::runTask(model->saveDisplayName(QStringLiteral(" \t "))), std::nullopt);
    const QJsonObject cleared = lastBody("PATCH", "me");
    ASSERT_TRUE(cleared.contains("displayName"));
    EXPECT_TRUE(cleared.value("displayName").isNull());
    EXPECT_FALSE(me().displayName);

    server->failNext("PATCH", "me", 400, "invalid_body");
    EXPECT_EQ(test::runTask(model->saveDisplayName(QStringLiteral("x"))),
              "That name can't be used. Try a shorter one, without leading or trailing spaces.");
    // The sentence is also kept under the action, where it can be read after the call has
    // returned.
    EXPECT_EQ(model->action(SettingsAction::displayName).failure,
              "That name can't be used. Try a shorter one, without leading or trailing spaces.");

    EXPECT_EQ(test::runTask(model->pushTerminalTheme(false)), std::nullopt);
    // The whole body is compared, so the theme travels alone and can't change the display name
    // along the way.
    EXPECT_EQ(lastBody("PATCH", "me"), (QJsonObject{{"terminalTheme", "light"}}));
    EXPECT_EQ(model->terminalThemeOnServer(), "light");
}

TEST_F(SettingsModelTest, ProfileLeavesOutBlankOptionalsAndAcceptsBothPolicies) {
    // The two blanks for the company trim to an empty string, and an empty optional is left out of
    // the body.
    EXPECT_EQ(test::runTask(model->saveProfile(" Ada ", " Lovelace", "  ", "Engineer ")),
              std::nullopt);
    const QJsonObject body = lastBody("POST", "me/profile");
    EXPECT_EQ(body.value("firstName"), "Ada");
    EXPECT_EQ(body.value("lastName"), "Lovelace");
    EXPECT_FALSE(body.contains("companyName"));
    EXPECT_EQ(body.value("jobRole"), "Engineer");
    // These three come from none of the four arguments; the call adds them itself.
    EXPECT_EQ(body.value("surface"), "macos");
    EXPECT_EQ(body.value("acceptTos"), true);
    EXPECT_EQ(body.value("acceptPrivacy"), true);
    // A blank first name is sent, and the server's refusal is worded.
    EXPECT_EQ(test::runTask(model->saveProfile(" ", "Lovelace", "", "")),
              "Varnu refused those values. First and last name are required; try again without "
              "unusual characters.");
    // Required names differ from the optional ones: " " trims to "" and the key is still sent.
    EXPECT_EQ(lastBody("POST", "me/profile").value("firstName"), "");
}

TEST_F(SettingsModelTest, PasswordChangeWordsEachRefusalOfTheServer) {
    const QString next = QStringLiteral("a-new-password-1");
    // The wrong current password is answered 401 without the session being refreshed.
    EXPECT_EQ(test::runTask(model->changePassword("not it", next)), "Current password is wrong.");
    // "short" has 5 characters, under the 12 required.
    EXPECT_EQ(test::runTask(model->changePassword(DemoState::kDemoPassword, "short")),
              "The new password must be at least 12 characters.");
    dev::Response limited = dev::Response::error(429, "rate_limited");
    // The wait in the sentence comes from this header: 30 becomes "30s". The next 429 is set up
    // without one and is worded as a minute.
    limited.headers.append(std::pair<QByteArray, QByteArray>("Retry-After", "30"));
    server->scriptNext("POST", "me/password", dev::Script{limited, 0, {}, {}});
    EXPECT_EQ(test::runTask(model->changePassword(DemoState::kDemoPassword, next)),
              "Too many attempts. Try again in 30s.");
    server->failNext("POST", "me/password", 429, "");
    EXPECT_EQ(test::runTask(model->changePassword(DemoState::kDemoPassword, next)),
              "Too many attempts. Try again in a minute.");
    server->failNext("POST", "me/password", 503, "");
    EXPECT_EQ(test::runTask(model->changePassword(DemoState::kDemoPassword, next)),
              "Varnu is having trouble right now. Try again in a moment.");
    // Sent exactly as typed, spaces and all.
    const QString spaced = QStringLiteral(" spaced out password ");
    // kDemoPassword is still the current one because every attempt so far was refused. This
    // success has to come last, as it replaces that password.
    EXPECT_EQ(test::runTask(model->changePassword(DemoState::kDemoPassword, spaced)), std::nullopt);
    EXPECT_EQ(me().password, spaced);
    EXPECT_TRUE(model->action(SettingsAction::password).succeeded);
    EXPECT_EQ(services->model().phase(), AppPhase::ready());  // still signed in
}

TEST_F(SettingsModelTest, DevicesLoadOnlyWhenNeededAndRevokingReloadsThem) {
    auto& keys = dev::teamArea(*server).deviceKeys[DemoState::kDemoUserId];
    const QDateTime then = DemoState::now().addDays(-3);
    // The last date marks a key as revoked: d1 has none, d2 has one.
    keys = {{"d1", "Laptop", "macos", QString(64, u'a'), then, then, {}},
            {"d2", "Old phone", "mobile", QString(64, u'b'), then, {}, then}};
    // False loads only when nothing is loaded yet; true, further down, asks again regardless.
    test::runTask(model->loadDevices(false));
    ASSERT_TRUE(model->devices().isLoaded());
    EXPECT_EQ(model->devices().value()->size(), 1u);  // the revoked key is left out
    const qsizetype asked = server->log().count("GET me/devices/pubkey");
    test::runTask(model->loadDevices(false));
    EXPECT_EQ(server->log().count("GET me/devices/pubkey"), asked);  // loaded: nothing sent

    model->setIncludeRevokedDevices(true);
    // The list is already loaded, so it takes a forced load to fetch it under the new setting.
    test::runTask(model->loadDevices(true));
    EXPECT_EQ(model->devices().value()->size(), 2u);
    EXPECT_EQ(server->requests().back().query.queryItemValue("includeRevoked"), "1");

    // Revoking returns once the list is read again.
    EXPECT_EQ(test::runTask(model->revokeDevice("d1")), std::nullopt);
    ASSERT_TRUE(model->devices().isLoaded());
    // Both keys are revoked by now. The list still has a front only because revoked devices are
    // included.
    EXPECT_TRUE(model->devices().value()->front().isRevoked());

    server->failNext("DELETE", "me/devices/pubkey/{id}", 500, "");
    EXPECT_EQ(test::runTask(model->revokeDevice("d2")),
              "Varnu is having trouble right now. Try again in a moment.");
    server->failNext("GET", "me/devices/pubkey", 503, "");
    test::runTask(model->loadDevices(true));
    // A failed forced load shows as a failure even though a list had been loaded before.
    EXPECT_EQ(model->devices().failure(),
              "Varnu is having trouble right now. Try again in a moment.");
}

TEST_F(SettingsModelTest, SigningOutElsewhereKeepsThisSessionAndReloadsTheKeys) {
    // Another session of the same person, from a second client.
    APIClient other(secrets, SystemClock::shared());
    test::runTask(other.logIn(DemoState::kDemoEmail, DemoState::kDemoPassword));
    // Counted after the second login, so there is another session to lose.
    const auto before = dev::demo(*server).sessions.size();
    EXPECT_EQ(test::runTask(model->revokeOtherSessions()), std::nullopt);
    EXPECT_LT(dev::demo(*server).sessions.size(), before);
    EXPECT_TRUE(model->devices().isLoaded());  // reloaded before it answered
    // This computer is still signed in.
    test::runTask(services->model().reload());
    // The reload has to ask the server, so staying ready shows that this session outlived the
    // others.
    EXPECT_EQ(services->model().phase(), AppPhase::ready());
}

// A destructive call in flight is the model's, not the pane's: a second start is refused
// however the panes came and went meanwhile.
TEST_F(SettingsModelTest, ASecondCallOfTheSameKindWaitsForTheFirst) {
    server->holdNext("POST", "me/sessions/revoke-others");
    auto first = test::startTask(model->revokeOtherSessions());
    // The task has already run up to its first wait, so the action is busy before the server has
    // seen anything.
    ASSERT_TRUE(model->isBusy(SettingsAction::revokeOthers));
    ASSERT_TRUE(
        test::spinUntil([&] { return server->log().contains("POST me/sessions/revoke-others"); }));
    auto second = test::startTask(model->revokeOtherSessions());
    ASSERT_TRUE(second->done);
    // The refused start ends at once and gives nullopt, just as a success does. Only the count of
    // 1 below shows that nothing was sent for it.
    EXPECT_EQ(second->get(), std::nullopt);
    server->releaseHeld();
    ASSERT_TRUE(test::spinUntil([&] { return first->done; }));
    EXPECT_FALSE(model->isBusy(SettingsAction::revokeOthers));
    EXPECT_EQ(server->log().count("POST me/sessions/revoke-others"), 1);
}

TEST_F(SettingsModelTest, AnAnswerLaterThanTheDeadlineIsTheDeadlines) {
    server->holdNext("POST", "me/password");
    auto change =
        test::startTask(model->changePassword(DemoState::kDemoPassword, "long-enough-pw"));
    // The request must have arrived and be held before the clock moves, so that the wait cut short
    // is the one for the answer.
    ASSERT_TRUE(test::spinUntil([&] { return server->log().contains("POST me/password"); }));
    clock.advance(std::chrono::seconds(20));
    // No spinning here: advancing the clock by 20 seconds ends the call by itself, while the
    // answer is still held.
    ASSERT_TRUE(change->done);
    EXPECT_EQ(change->get(), "Varnu didn't answer in time. Check your connection, then try again.");
    EXPECT_FALSE(model->isBusy(SettingsAction::password));
    // The real answer is let go only after the call has ended and the action is free again.
    server->releaseHeld();
}

}  // namespace
}  // namespace varnu
