#include <gtest/gtest.h>

#include "platform/WebAuthSession.h"
#include "support/RunTask.h"

namespace varnu {
namespace {

using Answer = WebAuthSession::Answer;
using test::startTask;

// The function from open() keeps a pointer to this object, so a Browser must be declared before
// its session and outlive it. It reads `works` at each call, which lets a test change the outcome
// after the session is built.
struct Browser {
    QList<QUrl> opened;
    bool works = true;
    WebAuthSession::OpenBrowser open() {
        return [this](const QUrl& url) {
            opened.append(url);
            return works;
        };
    }
};

const QUrl kStart(QStringLiteral("http://127.0.0.1:9/auth/sso/github/start?x=1"));

TEST(WebAuthSession, TakesOneCallbackOfTheAppsSchemeOnlyWhileATripWaits) {
    Browser browser;
    WebAuthSession session(browser.open());
    EXPECT_FALSE(session.deliver(QStringLiteral("varnu://sso/callback?code=early")));

    auto trip = startTask(session.run(kStart));
    EXPECT_EQ(browser.opened, QList<QUrl>{kStart});
    EXPECT_TRUE(session.pending());
    EXPECT_FALSE(session.deliver(QStringLiteral("https://evil.example/?code=x")));
    EXPECT_FALSE(session.deliver(QStringLiteral("not a url")));
    EXPECT_FALSE(trip->done);

    // The scheme matches whatever its letter case, and the answer carries the text exactly as it
    // was delivered, capitals included.
    EXPECT_TRUE(session.deliver(QStringLiteral("VARNU://sso/callback?code=c")));
    ASSERT_TRUE(trip->done);
    EXPECT_EQ(trip->get(), (Answer{Answer::Kind::url, "VARNU://sso/callback?code=c"}));
    EXPECT_FALSE(session.pending());
    EXPECT_FALSE(session.deliver(QStringLiteral("varnu://sso/callback?code=again")));
}

TEST(WebAuthSession, CancelNoBrowserAndANewerTripEndTheWait) {
    Browser browser;
    WebAuthSession session(browser.open());

    auto cancelled = startTask(session.run(kStart));
    session.cancel();
    ASSERT_TRUE(cancelled->done);
    EXPECT_EQ(cancelled->get().kind, Answer::Kind::cancelled);

    // A second run() does not queue behind the first: it ends the older trip as cancelled, and the
    // next callback goes to the newer one.
    auto older = startTask(session.run(kStart));
    auto newer = startTask(session.run(kStart));
    ASSERT_TRUE(older->done);
    EXPECT_EQ(older->get().kind, Answer::Kind::cancelled);
    EXPECT_TRUE(session.deliver(QStringLiteral("varnu://cb?code=n")));
    EXPECT_EQ(newer->get().url, QStringLiteral("varnu://cb?code=n"));

    browser.works = false;
    auto refused = startTask(session.run(kStart));
    ASSERT_TRUE(refused->done);
    EXPECT_EQ(refused->get().kind, Answer::Kind::noBrowser);
    EXPECT_FALSE(session.pending());
}

TEST(WebAuthSession, GoingAwayEndsAWaitingTripAsCancelled) {
    Browser browser;
    auto session = std::make_unique<WebAuthSession>(browser.open());
    auto trip = startTask(session->run(kStart));
    // The task outlives its session here, so the session must complete it while being destroyed or
    // its awaiter would wait forever.
    session.reset();
    ASSERT_TRUE(trip->done);
    EXPECT_EQ(trip->get().kind, Answer::Kind::cancelled);
}

}  // namespace
}  // namespace varnu
