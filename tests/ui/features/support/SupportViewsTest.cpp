/*
 * Drives the feedback, news and status views through their widgets, with fake sessions and calls
 * on a clock that moves only when a test advances it. The usual round is to act, advance the clock
 * past the fake's delay, let the views settle, then look widgets up again by object name. Checking
 * before the clock moves catches states in between, such as loading, sending and refreshing.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "design/ui/BillingButton.h"
#include "design/ui/BillingField.h"
#include "design/ui/BillingNeedsSession.h"
#include "design/ui/BillingRule.h"
#include "design/ui/BillingSegments.h"
#include "design/ui/BillingTextArea.h"
#include "design/ui/Themed.h"
#include "features/support/FeedbackModel.h"
#include "features/support/NewsModel.h"
#include "features/support/StatusModel.h"
#include "features/support/ui/FeedbackView.h"
#include "features/support/ui/NewsView.h"
#include "features/support/ui/StatusView.h"
#include "support/FakeSupportCalls.h"
#include "support/RunTask.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""s;
using std::chrono_literals::operator""ms;

// Widgets given up with deleteLater can outlast processEvents, so their deletion is forced in each
// pass. Without it a search could still find widgets from before a redraw, and the exact counts
// below would be off.
void settleViews() {
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Hidden widgets of the same name are passed over, so null means "not on screen" and the tests use
// it as such. The root must be shown first, because a child of a hidden window is not visible
// either.
template <typename T>
T* child(QWidget* root, const char* name) {
    for (T* w : root->findChildren<T*>(QString::fromLatin1(name)))
        if (w->isVisible())
            return w;
    return nullptr;
}

class FeedbackComposerTest : public ::testing::Test {
protected:
    // The session is signed in before the model is made, and the context is filled before the view
    // gets it. Advancing the clock then lets waits begun at the start run out, so each test begins
    // with a settled composer.
    FeedbackComposerTest() : calls(std::make_shared<test::FakeSupportCalls>(clock)) {
        session.signIn("u_a");
        model = std::make_unique<FeedbackModel>(session.session(), calls, clock);
        context.workspaceId = "w1";
        context.workspaceName = "api";
        context.hostname = "devbox";
        context.cliAgent = "claude-code";
        context.workspaceStatus = "running";
        view = std::make_unique<FeedbackView>(*model, context);
        view->resize(760, 1400);
        view->show();
        clock.advance(1s);
        settleViews();
    }
    // Replaces both texts instead of adding to them, so a later call also wipes what an earlier
    // one left.
    void type(const QString& subject, const QString& details) {
        child<BillingField>(view.get(), "feedbackSubjectField")->setText(subject);
        child<BillingTextArea>(view.get(), "feedbackDetailsField")->setText(details);
        settleViews();
    }
    // Gives an empty string while the label is not on screen.
    QString metadataShown() {
        auto* box = child<QLabel>(view.get(), "feedbackMetadata");
        return box ? box->text() : QString();
    }

    // Destruction runs from the bottom up: the view goes before the model it shows, and the model
    // before the session and clock it was built on.
    test::ManualClock clock;
    test::FakeSession session;
    std::shared_ptr<test::FakeSupportCalls> calls;
    std::unique_ptr<FeedbackModel> model;
    FeedbackContext context;
    std::unique_ptr<FeedbackView> view;
};

TEST_F(FeedbackComposerTest, PreviewFollowsTheCheckboxAndTheKindDecidesThePriority) {
    auto* send = child<BillingButton>(view.get(), "feedbackSend");
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->title(), "Send request");
    // The composer opens on the feature request, the kind at segment 0, which offers no priority;
    // the choice appears once segment 1, the ticket, is picked.
    EXPECT_EQ(child<QWidget>(view.get(), "feedbackPriorityChoice"), nullptr);
    EXPECT_EQ(child<QWidget>(view.get(), "feedbackClear"), nullptr);
    EXPECT_FALSE(send->isAllowed());

    QTest::mouseClick(child<BillingButton>(view.get(), "feedbackMetadataLink"), Qt::LeftButton);
    settleViews();
    EXPECT_TRUE(metadataShown().contains("workspaceId = w1"));
    EXPECT_TRUE(metadataShown().startsWith("appVersion = "));
    QTest::mouseClick(child<QAbstractButton>(view.get(), "feedbackContextToggle"), Qt::LeftButton);
    settleViews();
    EXPECT_FALSE(metadataShown().contains("workspace"));
    EXPECT_FALSE(metadataShown().contains("host"));

    // A blank subject keeps sending off; one character shows "Clear".
    type(" ", "");
    EXPECT_FALSE(send->isAllowed());
    EXPECT_NE(child<QWidget>(view.get(), "feedbackClear"), nullptr);

    // High on a ticket, then a feature request: sent without a priority, and unticked, without
    // the workspace.
    QTest::mouseClick(child<BillingSegments>(view.get(), "feedbackKindChoice")->segment(1),
                      Qt::LeftButton);
    settleViews();
    auto* priority = child<BillingSegments>(view.get(), "feedbackPriorityChoice");
    ASSERT_NE(priority, nullptr);
    // The priority is picked and then left behind by going back to segment 0. It must not travel
    // with the request, which the check on the sent priority confirms.
    QTest::mouseClick(priority->segment(2), Qt::LeftButton);
    QTest::mouseClick(child<BillingSegments>(view.get(), "feedbackKindChoice")->segment(0),
                      Qt::LeftButton);
    type("Idea", "Do it");
    ASSERT_TRUE(send->isAllowed());
    QTest::mouseClick(send, Qt::LeftButton);
    settleViews();
    // The clock has not moved since the click, so no reply can have come and the button has to be
    // in its sending state.
    EXPECT_TRUE(send->isBusy());
    EXPECT_EQ(send->shownTitle(), "Sending…");
    // The second step leaves room for a wait that begins only during the first.
    clock.advance(1s);
    clock.advance(1s);
    settleViews();
    ASSERT_EQ(calls->sent.size(), 1u);
    EXPECT_FALSE(calls->sent[0].priority.has_value());
    EXPECT_EQ(calls->sent[0].metadata->count("workspaceId"), 0u);
    EXPECT_TRUE(child<BillingField>(view.get(), "feedbackSubjectField")->text().isEmpty());
    auto* receipt = child<BillingRule>(view.get(), "feedbackReceipt");
    ASSERT_NE(receipt, nullptr);
    EXPECT_EQ(receipt->text(),
              "Your support ticket is open — we've emailed you a copy. It's "
              "listed below as open.");

    // Back to a ticket: the priority went back to Normal once the submission was accepted.
    QTest::mouseClick(child<BillingSegments>(view.get(), "feedbackKindChoice")->segment(1),
                      Qt::LeftButton);
    settleViews();
    EXPECT_EQ(child<BillingSegments>(view.get(), "feedbackPriorityChoice")->selection().toInt(),
              int(FeedbackPriority::normal));
}

TEST_F(FeedbackComposerTest, ARefusalKeepsTheTextsAndShowsItsNotice) {
    // Queues the next reply: after 100 ms no result but a 400 error. The one-second advance below
    // goes well past that delay.
    calls->submitReplies.push_back({100ms, std::nullopt, APIError(400, "invalid_body", "long")});
    type("Subject", "Body");
    view->send();
    clock.advance(1s);
    settleViews();
    EXPECT_EQ(child<BillingField>(view.get(), "feedbackSubjectField")->text(), "Subject");
    // The notice is searched for by its opening words among the visible rules, as other rules may
    // be in the view too.
    bool refusal = false;
    for (BillingRule* rule : view->findChildren<BillingRule*>())
        refusal = refusal || (rule->isVisible() && rule->text().startsWith("Varnu refused that."));
    EXPECT_TRUE(refusal);
}

TEST_F(FeedbackComposerTest, WithoutASessionOnlyThePlaceholderShows) {
    // Launching means the session may still come, so the placeholder offers a retry. The
    // signed-out case in the news test expects none.
    session.phase = AppPhase::launching();
    test::startTask(model->reloadIdentity());  // any change redraws
    settleViews();
    EXPECT_EQ(child<QWidget>(view.get(), "feedbackComposer"), nullptr);
    auto placeholder = view->findChildren<BillingNeedsSession*>();
    // This search counts hidden widgets as well, so exactly one also shows that redrawing left no
    // second placeholder behind.
    ASSERT_EQ(placeholder.size(), 1);
    ASSERT_NE(placeholder[0]->retryButton(), nullptr);
    QTest::mouseClick(placeholder[0]->retryButton(), Qt::LeftButton);
    // One reload comes from the call on the model above and at least one more from the retry
    // button.
    EXPECT_GE(session.reloads, 2);
}

// The view is left to each test, so that the session can be given its broadcasts before anything
// is shown.
class NewsViewTest : public ::testing::Test {
protected:
    NewsViewTest()
        : settings(dir.filePath("d.ini"), QSettings::IniFormat),
          calls(std::make_shared<test::FakeSupportCalls>(clock)) {
        session.signIn("u_a");
        model = std::make_unique<NewsModel>(session.session(), calls, settings, clock);
    }

    test::ManualClock clock;
    QTemporaryDir dir;
    QSettings settings;
    test::FakeSession session;
    std::shared_ptr<test::FakeSupportCalls> calls;
    std::unique_ptr<NewsModel> model;
};

TEST_F(NewsViewTest, RightNowListsBroadcastsAsPlainTextUntilDismissed) {
    // The end is a day after the manual clock's time, so the broadcast is still current when the
    // clock moves on by a second.
    session.me->broadcasts = {
        {"b1", "x", "warning", "Read **this** at [x](https://varnu.dev)", clock.now().addDays(1)}};
    NewsView hosted(*model, NewsView::Chrome::hosted);
    hosted.resize(760, 900);
    hosted.show();
    clock.advance(1s);
    settleViews();
    // Uses a plain search instead of the visible-only helper: in hosted chrome the heading must
    // not exist at all, not even hidden.
    EXPECT_EQ(hosted.findChild<QLabel*>("newsHeading"), nullptr);
    auto* rule = child<BillingRule>(&hosted, "newsBroadcast");
    ASSERT_NE(rule, nullptr);
    // The markup comes through character for character, so asterisks and link brackets are shown
    // and not turned into formatting.
    EXPECT_EQ(rule->text(), "Read **this** at [x](https://varnu.dev)");
    EXPECT_EQ(rule->barColor(), currentPalette().warning);
    // The empty notice stands beside the broadcast, so a broadcast does not count as an entry of
    // the news list.
    EXPECT_NE(child<QWidget>(&hosted, "newsEmpty"), nullptr);
    rule->actionButtons()[0]->click();
    settleViews();
    EXPECT_EQ(child<BillingRule>(&hosted, "newsBroadcast"), nullptr);
    // The whole section goes with its last broadcast, leaving no bare heading.
    EXPECT_EQ(child<QWidget>(&hosted, "newsRightNow"), nullptr);

    session.phase = AppPhase::signedOut();
    session.me.reset();
    // The session was changed behind the model's back; attaching again makes it take in the new
    // phase.
    model->attach();
    settleViews();
    ASSERT_EQ(hosted.findChildren<BillingNeedsSession*>().size(), 1);
    EXPECT_EQ(hosted.findChildren<BillingNeedsSession*>()[0]->retryButton(), nullptr);
}

class StatusViewTest : public ::testing::Test {
protected:
    // The lambda only starts the coroutine and is not one itself. A coroutine lambda reads its
    // captures from the lambda object, which may be gone when it resumes, whereas the pointer
    // passed to serve is copied into the coroutine's own frame.
    StatusFetch fetch() {
        return [this]() -> QCoro::Task<PublicStatusResponse> { return serve(this); };
    }
    static QCoro::Task<PublicStatusResponse> serve(StatusViewTest* self) {
        QCoro::Task<> wait = self->clock.sleep(100ms);
        co_await std::move(wait);
        // Read after the wait, so what counts is the flag's value when the 100 ms are over, not
        // when the fetch began.
        if (self->failing)
            throw APIError(0, "transport");
        co_return self->answer;
    }

    test::ManualClock clock;
    bool failing = true;
    // Left as it is made, this is an answer without components or incidents, the empty case the
    // test needs.
    PublicStatusResponse answer;
};

TEST_F(StatusViewTest, UnreachableThenEmptyAnswerThenRefreshing) {
    StatusView view(fetch(), clock);
    view.resize(720, 640);
    view.show();
    settleViews();
    // The fetch is waiting on a clock that has not moved, so loading is the only state it can be
    // in.
    EXPECT_TRUE(view.model().load().isLoading());
    clock.advance(1s);
    settleViews();
    auto* failure = child<BillingRule>(&view, "statusUnreachable");
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->text(), "Can't reach Varnu. Check your connection, then try again.");

    failing = false;
    // The notice's first action tries again, this time with a fetch that succeeds.
    failure->actionButtons()[0]->click();
    clock.advance(1s);
    settleViews();
    ASSERT_TRUE(view.model().load().isLoaded());
    EXPECT_EQ(child<QLabel>(&view, "statusHeadline")->text(), "Status unavailable");
    bool noComponents = false;
    bool noIncidents = false;
    // These two labels are found by their words, so every label in the view is gone through.
    for (QLabel* label : view.findChildren<QLabel*>()) {
        noComponents = noComponents || label->text().startsWith("The control plane answered, but");
        noIncidents = noIncidents || label->text() == "No incidents reported in the last 7 days.";
    }
    EXPECT_TRUE(noComponents);
    EXPECT_TRUE(noIncidents);
    // The dash stands where the measuring time would be, as the empty answer has none, while the
    // fetch time comes from the view's own side.
    EXPECT_TRUE(
        child<QLabel>(&view, "statusFooter")->text().startsWith("Measured — · fetched just now"));

    child<BillingButton>(&view, "statusRefresh")->click();
    settleViews();
    // Looked up again after settling, because the redraw may have replaced the button that was
    // clicked.
    auto* refreshing = child<BillingButton>(&view, "statusRefresh");
    EXPECT_EQ(refreshing->title(), "Refreshing…");
    EXPECT_FALSE(refreshing->isAllowed());
    clock.advance(1s);
    settleViews();
    EXPECT_EQ(child<BillingButton>(&view, "statusRefresh")->title(), "Refresh");
}

}  // namespace
}  // namespace varnu
