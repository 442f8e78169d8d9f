// The per-workspace notification switches against the development control plane.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "../../wire/DomainFixture.h"
#include "features/native/WorkspaceNotificationSubscriptions.h"
#include "wire/WireNotifications.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""s;
using test::runTask;
using test::spinUntil;

// Most tests flip this workspace; w_fix is the second one, there to show that a change to one
// leaves the other as it was.
const QString kSubscriptionsDemo = QString::fromLatin1(dev::DemoState::kDemoWorkspaceId);
const QString kFix = QStringLiteral("w_fix");

// Each test gets a fresh subscriptions object on the fixture's clock and client, so advancing the
// clock drives its polling and its requests land in the server's log.
class SubscriptionsTest : public test::DomainFixture {
protected:
    void SetUp() override {
        DomainFixture::SetUp();
        subs = std::make_unique<WorkspaceNotificationSubscriptions>(clock);
        subs->setApi(client.get());
    }
    void TearDown() override {
        // The object was handed a bare pointer to the fixture's client, so it has to go before the
        // base class tears the fixture down.
        subs.reset();
        DomainFixture::TearDown();
    }
    // What the control plane holds for the demo user, channel web.
    QSet<QString> onServer() {
        // Asks through the client and not through subs, so it shows the stored state whatever subs
        // believes. It is a request itself: check lastRequest() before calling it.
        QSet<QString> ids;
        for (const NotificationSub& s : runTask(myNotificationSubs(*client)))
            if (s.channel == NotificationChannel::web && s.workspaceId)
                ids.insert(*s.workspaceId);
        return ids;
    }
    // Counts every list request in the log, including those made by onServer(), so the polling
    // test does not call that helper.
    int loads() const { return int(server->log().filter("GET me/notification-subs").size()); }
    // Waits until no change is in flight, whether it succeeded or failed. On a timeout the
    // assertion returns from this helper only, and the calling test carries on.
    void settled() {
        ASSERT_TRUE(spinUntil([&] { return subs->changing().isEmpty(); }));
    }

    std::unique_ptr<WorkspaceNotificationSubscriptions> subs;
};

TEST_F(SubscriptionsTest, SwitchesRoundTripWithTheControlPlane) {
    // Subscribed behind the object's back, so only the load can have put w_fix in its set.
    runTask(subscribeToWorkspaceNotifications(*client, kFix, NotificationSubRequest{}));
    runTask(subs->load());
    EXPECT_TRUE(subs->hasLoaded());
    EXPECT_EQ(subs->subscribedIDs(), QSet<QString>{kFix});

    subs->set(kSubscriptionsDemo, true);
    EXPECT_TRUE(subs->isSubscribed(kSubscriptionsDemo));  // at once
    EXPECT_TRUE(subs->isChanging(kSubscriptionsDemo));
    settled();
    EXPECT_EQ(lastRequest().object(), (QJsonObject{{"channel", "web"}}));
    EXPECT_EQ(onServer(), (QSet<QString>{kFix, kSubscriptionsDemo}));

    subs->set(kFix, false);
    settled();
    EXPECT_EQ(lastRequest().method, "DELETE");
    EXPECT_EQ(onServer(), QSet<QString>{kSubscriptionsDemo});

    // Asking for what already holds sends nothing.
    const qsizetype requests = server->log().size();
    subs->set(kSubscriptionsDemo, true);
    EXPECT_EQ(server->log().size(), requests);
    EXPECT_FALSE(subs->lastError());
}

TEST_F(SubscriptionsTest, AFailedChangeMovesTheSwitchBackWithASentence) {
    // One refused change: the status and code the server answers with, the direction asked for,
    // and how the resulting sentence begins.
    struct Case {
        int status;
        const char* code;
        bool on;
        const char* sentence;  // null: none
    };
    // The two 500 rows differ only in direction, which shows that the wording depends on what was
    // asked as well as on the error.
    const Case cases[] = {
        {404, "workspace_not_found", true,
         "That workspace isn't there any more — it was deleted, or it belongs to an account "
         "you're no longer in."},
        {409, "push_token_revoked", true,
         "This device's notification registration was revoked. Turn notifications off and on "
         "again in Settings ▸ Appearance."},
        {500, "internal", true, "Couldn't turn notifications on for that workspace: internal"},
        {500, "internal", false, "Couldn't mute notifications for that workspace: internal"},
    };
    for (const Case& c : cases) {
        // A refused PUT leaves the switch off, so after the first three rows there is nothing to
        // mute. The last row has to turn it on first, or its set would match the current state and
        // send nothing.
        if (!c.on) {
            subs->set(kSubscriptionsDemo, true);
            settled();
        }
        server->failNext(c.on ? "PUT" : "DELETE", "workspaces/{id}/notification-subs/me", c.status,
                         c.code);
        subs->set(kSubscriptionsDemo, c.on);
        // Before the answer arrives the switch already shows the requested value; once settled it
        // must be back at the opposite.
        EXPECT_EQ(subs->isSubscribed(kSubscriptionsDemo), c.on);
        settled();
        EXPECT_EQ(subs->isSubscribed(kSubscriptionsDemo), !c.on) << c.code;
        ASSERT_TRUE(subs->lastError()) << c.code;
        // The sentences hold characters outside ASCII, such as the dash, so they are decoded as
        // UTF-8. Only the beginning is compared.
        EXPECT_TRUE(subs->lastError()->startsWith(QString::fromUtf8(c.sentence)))
            << subs->lastError()->toStdString();
    }
}

TEST_F(SubscriptionsTest, UnreachableAndNotSignedInSentences) {
    // Status 0 stands for a request that got no answer. The flag passed to message() is the
    // direction asked for, so true, a failed turning on, reads "still off".
    const APIError offline(0, "network");
    EXPECT_EQ(WorkspaceNotificationSubscriptions::message(std::make_exception_ptr(offline), true),
              "Couldn't reach Varnu, so the change never left this computer. It is still off.");
    EXPECT_EQ(WorkspaceNotificationSubscriptions::message(std::make_exception_ptr(offline), false),
              "Couldn't reach Varnu, so the change never left this computer. It is still on.");

    // No setApi() here: the change is refused within set() itself, so there is nothing to wait
    // for.
    WorkspaceNotificationSubscriptions alone(clock);
    alone.set(kSubscriptionsDemo, true);
    EXPECT_FALSE(alone.isSubscribed(kSubscriptionsDemo));
    EXPECT_EQ(alone.lastError(), QStringLiteral("Varnu isn't signed in on this computer yet, so it "
                                                "can't change notification settings."));
}

TEST_F(SubscriptionsTest, ALoadDuringAChangeKeepsThePersonsChoice) {
    runTask(subscribeToWorkspaceNotifications(*client, kFix, NotificationSubRequest{}));
    server->holdNext("PUT", "workspaces/{id}/notification-subs/me");
    subs->set(kSubscriptionsDemo, true);
    subs->set(kSubscriptionsDemo, false);  // ignored while the first is on its way
    // The change itself must be held before the load: the PUT for w_fix above is in the log
    // too, and releasing before this one arrives would leave it held for good.
    ASSERT_TRUE(spinUntil([&] {
        return server->log().contains("PUT workspaces/" + kSubscriptionsDemo +
                                      "/notification-subs/me");
    }));
    runTask(subs->load());
    // The load finishes while the change is still pending, and must neither drop that choice nor
    // lose w_fix.
    EXPECT_EQ(subs->subscribedIDs(), (QSet<QString>{kFix, kSubscriptionsDemo}));
    server->releaseHeld();
    settled();
    // Had the second set been queued instead of ignored, the demo workspace would be off by now.
    EXPECT_EQ(onServer(), (QSet<QString>{kFix, kSubscriptionsDemo}));

    // Other channels and subscriptions without a workspace never count.
    answerNext("GET", "me/notification-subs",
               R"({"subs":[{"id":"1","workspaceId":"w_p","channel":"push"},
                           {"id":"2","channel":"web"},
                           {"id":"3","workspaceId":"w_x","channel":"carrier-pigeon"},
                           {"id":"4","workspaceId":"w_web","channel":"web"}]})");
    runTask(subs->load());
    // Of the four, w_p has the wrong channel, the second has no workspace and w_x has an unknown
    // channel, which must not spoil the rest. With no change pending the answer replaces the old
    // set, so w_fix and the demo workspace go too.
    EXPECT_EQ(subs->subscribedIDs(), QSet<QString>{"w_web"});

    // A failed load keeps what was known.
    server->failNext("GET", "me/notification-subs", 500, "internal");
    runTask(subs->load());
    EXPECT_EQ(subs->subscribedIDs(), QSet<QString>{"w_web"});
    EXPECT_TRUE(subs->hasLoaded());
    ASSERT_TRUE(subs->lastError());
    EXPECT_TRUE(subs->lastError()->startsWith("internal")) << subs->lastError()->toStdString();
}

TEST_F(SubscriptionsTest, PollsEveryThirtySecondsAfterTheLastLoadUntilStopped) {
    // Starting twice must give one load and one timer, hence exactly one request below.
    subs->start();
    subs->start();
    // The request is logged before its answer is handled, and the thirty seconds run from the
    // finished load, so the clock may not move until hasLoaded() holds.
    ASSERT_TRUE(spinUntil([&] { return loads() == 1 && subs->hasLoaded(); }));
    clock.advance(29s);
    QCoreApplication::processEvents();
    EXPECT_EQ(loads(), 1);
    // 29 s and 1 s make the full interval, so the second load is due now and not earlier.
    clock.advance(1s);
    ASSERT_TRUE(spinUntil([&] { return loads() == 2; }));
    subs->stop();
    subs->reset();
    EXPECT_FALSE(subs->hasLoaded());
    // Twice the interval passes, enough for a poll to show up if stop() had left one scheduled.
    clock.advance(60s);
    QCoreApplication::processEvents();
    EXPECT_EQ(loads(), 2);
}

}  // namespace
}  // namespace varnu
