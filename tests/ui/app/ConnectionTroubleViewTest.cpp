/*
 * Drives the trouble screen through its public setters and real mouse clicks, and reads the result
 * back from child widgets found by object name. The fixture supplies the three actions and counts
 * their calls. Its reload is a coroutine that stays pending on a manual clock, so a test decides
 * when a retry ends: click, check the busy state, advance the clock, check the idle state.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include "design/ui/BillingButton.h"

#include "app/ui/ConnectionTroubleView.h"
#include "support/ManualClock.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""ms;

struct Fixture {
    test::ManualClock clock;
    int reloads = 0;
    int relaunches = 0;
    int statusOpens = 0;
    // The count goes up before the coroutine suspends, so it can be checked right after a click;
    // the reload then stays unfinished until the clock has moved on by 1000 ms.
    QCoro::Task<> reload() {
        ++reloads;
        co_await clock.sleep(1000ms);
    }
    // The lambdas hold `this`, so the fixture must outlive the view; the tests declare it first
    // for that reason.
    ConnectionTroubleView::Actions actions() {
        return {[this] { return reload(); }, [this] { ++relaunches; }, [this] { ++statusOpens; }};
    }
};

TEST(ConnectionTroubleView, WordsFollowThePhaseInPlace) {
    Fixture f;
    ConnectionTroubleView view(f.actions());
    auto* headline = view.findChild<QLabel*>("troubleHeadline");
    auto* explanation = view.findChild<QLabel*>("troubleExplanation");
    view.setPhase(AppPhase::reconnecting());
    EXPECT_EQ(headline->text(), "Reconnecting…");
    EXPECT_TRUE(explanation->text().startsWith("Can't reach Varnu right now"));
    view.setPhase(AppPhase::ready());
    EXPECT_EQ(headline->text(), "Can't load your account");
    EXPECT_EQ(headline->textFormat(), Qt::PlainText);
}

TEST(ConnectionTroubleView, ShowsTheLoadErrorOnlyWhenThereIsOneAndAsPlainSelectableText) {
    Fixture f;
    ConnectionTroubleView view(f.actions());
    view.show();
    auto* error = view.findChild<QLabel*>("troubleError");
    EXPECT_FALSE(error->isVisible());
    view.setLoadError(QString("<b>HTTP 502</b>"));
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), "<b>HTTP 502</b>");
    EXPECT_EQ(error->textFormat(), Qt::PlainText);
    EXPECT_TRUE(error->textInteractionFlags() & Qt::TextSelectableByMouse);
    // No answer at all is said for a person, not in the network layer's words.
    view.setLoadError(QString("transport: Connection refused"));
    EXPECT_TRUE(error->isVisible());
    EXPECT_FALSE(error->text().contains("transport"));
    EXPECT_TRUE(error->text().startsWith("No answer from the service."));
    // A null string and nullopt both mean that there is no error, and both must hide the label.
    view.setLoadError(QString());
    EXPECT_FALSE(error->isVisible());
    view.setLoadError(std::nullopt);
    EXPECT_FALSE(error->isVisible());
}

TEST(ConnectionTroubleView, RetryNowIsBusyForOneReloadAndTheOtherButtonsStayEnabled) {
    Fixture f;
    ConnectionTroubleView view(f.actions());
    auto* retry = view.findChild<BillingButton*>("troubleRetry");
    auto* relaunch = view.findChild<BillingButton*>("troubleRelaunch");
    auto* status = view.findChild<BillingButton*>("troubleStatus");
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_EQ(f.reloads, 1);
    EXPECT_EQ(retry->shownTitle(), "Retrying…");
    EXPECT_FALSE(retry->isLive());
    EXPECT_TRUE(relaunch->isLive());
    EXPECT_TRUE(status->isLive());
    QTest::mouseClick(retry, Qt::LeftButton);  // disabled: no second reload
    EXPECT_EQ(f.reloads, 1);
    // Finishes the pending reload, which gives the button its idle title back and makes it
    // clickable again.
    f.clock.advance(1000ms);
    EXPECT_EQ(retry->shownTitle(), "Retry now");
    EXPECT_TRUE(retry->isLive());

    QTest::mouseClick(relaunch, Qt::LeftButton);
    QTest::mouseClick(status, Qt::LeftButton);
    EXPECT_EQ(f.relaunches, 1);
    EXPECT_EQ(f.statusOpens, 1);
}

TEST(ConnectionTroubleView, GoingAwayDuringARetryIsSafe) {
    Fixture f;
    auto view = std::make_unique<ConnectionTroubleView>(f.actions());
    // Leaves the reload suspended in the clock's sleep, so advancing the clock below resumes it
    // after its view is gone. The fixture is still alive then.
    QTest::mouseClick(view->findChild<BillingButton*>("troubleRetry"), Qt::LeftButton);
    view.reset();  // the reload loaded the user: the screen is replaced
    f.clock.advance(1000ms);
    EXPECT_EQ(f.reloads, 1);
}

}  // namespace
}  // namespace varnu
